/*
 * Builds, for each frame other than the reference, a mask of where its light disagrees with an
 * anchor frame by more than its noise and the model error explain. detectGhosts samples every
 * frame at each reference pixel through that frame's transform and scores how well exposed each
 * sample is. At each pixel it takes the first well-exposed frame in a fixed order as the anchor,
 * then sets each other frame's mask value from the worst channel's standardised log-light
 * difference. Rows are split into bands across threads; the masks are then widened and smoothed,
 * or emptied when they hold no ghost.
 */
#include "merge/ghosts.h"

#include "merge/parallel_parts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Added in quadrature to both variances; on its own it makes a light ratio of 1.5 (ln 1.5 = 0.405)
// about 5 standard deviations.
constexpr double kModelError = 0.08;  // natural-log units: response and JPEG errors
constexpr float kGhostStart = 3.0f;   // disagreement in standard deviations: 0 below
constexpr float kGhostFull = 5.0f;    // 1 above

struct Sampled {
  bool inside = false;
  float code[3] = {0, 0, 0};
};

// Bilinear sample of the frame's codes where the map sends reference pixel (x, y); a point outside
// [0, width-1] x [0, height-1] returns inside = false.
Sampled sampleFrame(const GhostInput& f, const PointMap& map, int x, int y) {
  Sampled s;
  const SmallImage& im = *f.image;
  double fx, fy;
  map(x, y, fx, fy);
  if (fx < 0 || fy < 0 || fx > im.width - 1 || fy > im.height - 1) return s;
  // Clamping x0 to width - 2 lets fx = width - 1 interpolate with tx = 1 rather than read past the
  // edge; a one-pixel-wide image uses x0 = x1 = 0.
  const int x0 = std::min(static_cast<int>(fx), std::max(im.width - 2, 0));
  const int y0 = std::min(static_cast<int>(fy), std::max(im.height - 2, 0));
  const int x1 = std::min(x0 + 1, im.width - 1), y1 = std::min(y0 + 1, im.height - 1);
  const float tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
  for (int c = 0; c < 3; ++c) {
    const float a = im.pixel(x0, y0)[c] + (im.pixel(x1, y0)[c] - im.pixel(x0, y0)[c]) * tx;
    const float b = im.pixel(x0, y1)[c] + (im.pixel(x1, y1)[c] - im.pixel(x0, y1)[c]) * tx;
    s.code[c] = a + (b - a) * ty;
  }
  s.inside = true;
  return s;
}

// How well exposed a sample is: 1 in the middle of the range, 0 near clipping or black.
float exposedness(const Sampled& s) {
  if (!s.inside) return 0.0f;
  const float hi = std::max({s.code[0], s.code[1], s.code[2]});
  const float lo = std::min({s.code[0], s.code[1], s.code[2]});
  return (1.0f - smoothStep(225.0f, 245.0f, hi)) * smoothStep(4.0f, 16.0f, lo);
}

// Maximum over a (2 radius + 1) square, done separably: along rows into tmp, then along columns of
// tmp, with windows cut at the edges.
void dilate(GhostMask& m, int radius) {
  std::vector<float> tmp(m.value.size());
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      float v = 0;
      for (int k = std::max(0, x - radius); k <= std::min(m.width - 1, x + radius); ++k)
        v = std::max(v, m.at(k, y));
      tmp[static_cast<size_t>(y) * m.width + x] = v;
    }
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      float v = 0;
      for (int k = std::max(0, y - radius); k <= std::min(m.height - 1, y + radius); ++k)
        v = std::max(v, tmp[static_cast<size_t>(k) * m.width + x]);
      m.value[static_cast<size_t>(y) * m.width + x] = v;
    }
}

// Separable mean like dilate; at the edges n counts only the samples inside, so a constant mask
// stays constant.
void boxBlur(GhostMask& m, int radius) {
  std::vector<float> tmp(m.value.size());
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      float sum = 0;
      int n = 0;
      for (int k = std::max(0, x - radius); k <= std::min(m.width - 1, x + radius); ++k, ++n)
        sum += m.at(k, y);
      tmp[static_cast<size_t>(y) * m.width + x] = sum / n;
    }
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      float sum = 0;
      int n = 0;
      for (int k = std::max(0, y - radius); k <= std::min(m.height - 1, y + radius); ++k, ++n)
        sum += tmp[static_cast<size_t>(k) * m.width + x];
      m.value[static_cast<size_t>(y) * m.width + x] = sum / n;
    }
}

}  // namespace

std::vector<GhostMask> detectGhosts(const std::vector<GhostInput>& frames, int reference, int threads) {
  const int n = static_cast<int>(frames.size());
  std::vector<GhostMask> masks(frames.size());
  if (n < 2) return masks;
  const int w = frames[reference].image->width, h = frames[reference].image->height;
  // Candidate anchors: the reference first, then by distance in exposure.
  std::vector<int> order(frames.size());
  std::iota(order.begin(), order.end(), 0);
  // Example: exposures 0.25, 1, 4, 2 with reference 1 give |log2| of 2, 0, 2, 1 and order 1, 3, 0,
  // 2; ties keep index order, and the partition puts the reference first whatever its exposure.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::abs(std::log2(frames[a].relativeExposure)) < std::abs(std::log2(frames[b].relativeExposure));
  });
  std::stable_partition(order.begin(), order.end(), [&](int i) { return i == reference; });
  for (int k = 0; k < n; ++k) {
    if (k == reference) continue;
    masks[k].width = w;
    masks[k].height = h;
    masks[k].value.assign(static_cast<size_t>(w) * h, 0.0f);
  }
  // Rows in bands, one a thread: every point is its own, so the masks are the same whatever
  // the bands.
  const auto rowsOf = [&](int y0, int y1) {
    std::vector<Sampled> s(frames.size());
    std::vector<float> e(frames.size());
    std::vector<PointMap> maps;
    for (const GhostInput& f : frames) maps.emplace_back(f.transform, f.image->width, f.image->height);
    bool any = false;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < n; ++k) {
          s[k] = sampleFrame(frames[k], maps[k], x, y);
          e[k] = exposedness(s[k]);
        }
        // The first frame in order that is at least half exposed; where there is none, every mask
        // stays 0 at this point.
        int anchor = -1;
        for (int k : order) {
          if (e[k] >= 0.5f) {
            anchor = k;
            break;
          }
        }
        if (anchor < 0) continue;
        const FrameTables& ta = *frames[anchor].tables;
        for (int k = 0; k < n; ++k) {
          // The reference, the anchor and frames below 0.2 exposedness are never masked at this
          // point.
          if (k == reference || k == anchor || e[k] < 0.2f) continue;
          const FrameTables& tk = *frames[k].tables;
          float worst = 0.0f;
          for (int c = 0; c < 3; ++c) {
            const int ia = codeIndex(s[anchor].code[c]), ik = codeIndex(s[k].code[c]);
            const double ra = ta.radiance[c][ia], rk = tk.radiance[c][ik];
            // A channel whose radiance is not positive in either table gives no log ratio and is
            // left out of the worst case.
            if (ra <= 0.0 || rk <= 0.0) continue;
            const double va = ta.relativeVariance[c][ia], vk = tk.relativeVariance[c][ik];
            const double d = std::abs(std::log(rk / ra));
            // z = |ln(rk / ra)| / sqrt(va + vk + kModelError²); the largest z over the channels
            // decides the mask.
            const double z = d / std::sqrt(va + vk + kModelError * kModelError);
            worst = std::max(worst, static_cast<float>(z));
          }
          const float m = smoothStep(kGhostStart, kGhostFull, worst);
          if (m > 0.0f) {
            masks[k].value[static_cast<size_t>(y) * w + x] = m;
            any = true;
          }
        }
      }
    }
    return any;
  };
  // Band b covers rows h·b/bands up to h·(b+1)/bands; h = 5 with 2 bands gives rows 0..2 and 2..5.
  const int bands = std::clamp(threads, 1, std::max(1, h));
  // One char per band, so each band writes only its own element.
  std::vector<char> anyIn(static_cast<size_t>(bands), 0);
  runParts(bands, [&](int b) { anyIn[b] = rowsOf(h * b / bands, h * (b + 1) / bands); });
  const bool any = std::find(anyIn.begin(), anyIn.end(), 1) != anyIn.end();
  // Each mask widened and smoothed on its own thread (the first on this one).
  const auto finish = [&](int k) {
    // No ghost in any band empties every mask, and a mask without a nonzero value is emptied too,
    // which reads as ghost-free.
    if (!any ||
        std::all_of(masks[k].value.begin(), masks[k].value.end(), [](float v) { return v == 0.0f; })) {
      masks[k].value.clear();
      return;
    }
    // Dilating by 2 and blurring twice by 2 spreads an isolated nonzero point over 13 x 13 pixels.
    dilate(masks[k], 2);
    boxBlur(masks[k], 2);
    boxBlur(masks[k], 2);
  };
  std::vector<int> others;
  for (int k = 0; k < n; ++k)
    if (k != reference) others.push_back(k);
  // Part p finishes others[p], others[p + parts], and so on, so each mask belongs to exactly one
  // part.
  const auto parts = static_cast<int>(std::min(others.size(), static_cast<size_t>(std::max(1, threads))));
  runParts(parts, [&](int p) {
    for (size_t i = static_cast<size_t>(p); i < others.size(); i += static_cast<size_t>(parts))
      finish(others[i]);
  });
  return masks;
}
