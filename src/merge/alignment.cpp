/*
 * Estimates a rotation and shift between two small RGB images of equal size. Both become grey
 * planes with usability weights that fade near black and clipping, and the frame's grey is
 * histogram-matched to the reference. Each grey plane is blurred, high-passed and halved into a
 * pyramid with gradient planes. The coarsest level is searched over every integer shift, then
 * Gauss-Newton refinement runs from coarsest to finest, rescaling the shift between levels. The
 * result is accepted only if the finest refinement took a step and stays strictly inside 1.5 times
 * the limits.
 */
#include "merge/alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Row-major plane: pixel (x, y) is v[y * width + x]; at() does no bounds check, so callers clamp
// coordinates first.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> v;
  float at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
  float& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
};

// One pyramid level: the high-passed grey, the usability weights at the same size, and the grey's
// gradients, which gradients() fills after the pyramid is built.
struct Level {
  Plane grey, weight, gx, gy;
};

Plane greyOf(const SmallImage& image) {
  Plane p{image.width, image.height, std::vector<float>(static_cast<size_t>(image.width) * image.height)};
  for (size_t i = 0; i < p.v.size(); ++i) {
    const uint8_t* px = image.rgb.data() + 3 * i;
    // Green counts twice: (100, 200, 50) gives 0.25 * (100 + 400 + 50) = 137.5, always within
    // 0..255.
    p.v[i] = 0.25f * (px[0] + 2.0f * px[1] + px[2]);
  }
  return p;
}

// Weight 1 for grey levels that carry detail in both exposures, tapering to 0 near black and
// near clipping.
float usable(float grey) {
  if (grey <= 4.0f || grey >= 251.0f) return 0.0f;
  // Linear ramps at both ends: grey 8 gives 0.5, grey 245 gives 6/11, about 0.55.
  if (grey < 12.0f) return (grey - 4.0f) / 8.0f;
  if (grey > 240.0f) return (251.0f - grey) / 11.0f;
  return 1.0f;
}

// Histogram matching: each grey level of `frame` to the reference level of the same rank.
void matchHistogram(Plane& frame, const Plane& reference) {
  std::array<double, 256> hf{}, hr{};
  for (float g : frame.v) hf[std::clamp(static_cast<int>(g), 0, 255)] += 1;
  for (float g : reference.v) hr[std::clamp(static_cast<int>(g), 0, 255)] += 1;
  // One more entry than bins: cf[i] counts the frame pixels in bins below i, and cf[256] is the
  // total.
  std::array<double, 257> cf{}, cr{};
  for (int i = 0; i < 256; ++i) {
    cf[i + 1] = cf[i] + hf[i];
    cr[i + 1] = cr[i] + hr[i];
  }
  const double nf = cf[256], nr = cr[256];
  std::array<float, 257> map{};  // at the bin edges
  int j = 0;
  for (int i = 0; i <= 256; ++i) {
    // q is the frame's rank at edge i rescaled to the reference's pixel count; j only moves
    // forward to the reference bin holding that rank and t places it linearly inside, so map never
    // decreases. An empty reference bin gives t = 0.
    const double q = cf[i] / nf * nr;
    while (j < 256 && cr[j + 1] < q) ++j;
    const double span = cr[j + 1] - cr[j];
    const double t = span > 0 ? std::clamp((q - cr[j]) / span, 0.0, 1.0) : 0.0;
    map[i] = static_cast<float>(j + t);
  }
  // Each value is interpolated between its bin's edges by its fractional part: 10.25 becomes 0.75
  // * map[10] + 0.25 * map[11].
  for (float& g : frame.v) {
    const int i = std::clamp(static_cast<int>(g), 0, 255);
    const float t = g - i;
    g = map[i] * (1 - t) + map[i + 1] * t;
  }
}

// Separable [1 2 1] / 4 blur, rows then columns, repeating border pixels so the plane keeps its
// size and flat areas keep their value.
Plane blur121(const Plane& p) {
  Plane tmp = p, out = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int l = std::max(x - 1, 0), r = std::min(x + 1, p.width - 1);
      tmp.at(x, y) = 0.25f * (p.at(l, y) + 2 * p.at(x, y) + p.at(r, y));
    }
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int u = std::max(y - 1, 0), d = std::min(y + 1, p.height - 1);
      out.at(x, y) = 0.25f * (tmp.at(x, u) + 2 * tmp.at(x, y) + tmp.at(x, d));
    }
  return out;
}

// 2x2 box average; an odd last column or row is dropped, so 129 wide halves to 64, and a 1-pixel
// side stays 1.
Plane half(const Plane& p) {
  Plane h{std::max(1, p.width / 2), std::max(1, p.height / 2), {}};
  h.v.resize(static_cast<size_t>(h.width) * h.height);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      const int x0 = std::min(2 * x, p.width - 1), x1 = std::min(2 * x + 1, p.width - 1);
      const int y0 = std::min(2 * y, p.height - 1), y1 = std::min(2 * y + 1, p.height - 1);
      h.at(x, y) = 0.25f * (p.at(x0, y0) + p.at(x1, y0) + p.at(x0, y1) + p.at(x1, y1));
    }
  return h;
}

// The plane less its local mean (a box of 2 radius + 1 pixels, applied twice): smooth shading,
// which a shift and an exposure change alter alike, is left out; edges and texture remain.
Plane highPass(const Plane& p, int radius) {
  Plane mean = p;
  std::vector<float> tmp(p.v.size());
  // The second pass filters the first pass's means, giving a tent-shaped mean rather than a box.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < p.height; ++y) {
      double sum = 0.0;
      int n = 0;
      for (int x = -radius; x < p.width + radius; ++x) {
        // Sliding window [x - radius, x + radius]: add enters on the right, drop leaves on the
        // left, and n counts only pixels inside the row, so border means divide by fewer; with
        // radius 4, x = 0 averages 5 pixels.
        const int add = x + radius, drop = x - radius - 1;
        if (add < p.width && add >= 0) sum += mean.at(add, y), ++n;
        if (drop >= 0 && drop < p.width) sum -= mean.at(drop, y), --n;
        if (x >= 0 && x < p.width) tmp[static_cast<size_t>(y) * p.width + x] = static_cast<float>(sum / n);
      }
    }
    for (int x = 0; x < p.width; ++x) {
      double sum = 0.0;
      int n = 0;
      for (int y = -radius; y < p.height + radius; ++y) {
        const int add = y + radius, drop = y - radius - 1;
        if (add < p.height && add >= 0) sum += tmp[static_cast<size_t>(add) * p.width + x], ++n;
        if (drop >= 0 && drop < p.height) sum -= tmp[static_cast<size_t>(drop) * p.width + x], --n;
        if (y >= 0 && y < p.height) mean.at(x, y) = static_cast<float>(sum / n);
      }
    }
  }
  Plane out = p;
  for (size_t i = 0; i < out.v.size(); ++i) out.v[i] -= mean.v[i];
  return out;
}

void gradients(Level& l) {
  const Plane& g = l.grey;
  l.gx = g;
  l.gy = g;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int xl = std::max(x - 1, 0), xr = std::min(x + 1, g.width - 1);
      const int yu = std::max(y - 1, 0), yd = std::min(y + 1, g.height - 1);
      // Dividing by the distance actually spanned makes border differences one-sided, and a
      // 1-pixel-wide plane gets gradient 0.
      l.gx.at(x, y) = (g.at(xr, y) - g.at(xl, y)) / std::max(1, xr - xl);
      l.gy.at(x, y) = (g.at(x, yd) - g.at(x, yu)) / std::max(1, yd - yu);
    }
}

// A bilinear sample of several planes of one size at one point (outside the plane: none), the
// position worked out once.
struct BilinearAt {
  bool inside = false;
  size_t i00 = 0, i10 = 0, i01 = 0, i11 = 0;
  float tx = 0.0f, ty = 0.0f;
  float operator()(const Plane& p) const {
    const float a = p.v[i00] + (p.v[i10] - p.v[i00]) * tx;
    const float b = p.v[i01] + (p.v[i11] - p.v[i01]) * tx;
    return a + (b - a) * ty;
  }
};

BilinearAt bilinearAt(const Plane& p, double x, double y) {
  BilinearAt s;
  if (x < 0 || y < 0 || x > p.width - 1 || y > p.height - 1) return s;
  // x0 stops at width - 2 so that x1 = x0 + 1 stays inside: x = width - 1 uses the last cell with
  // tx = 1.
  const int x0 = std::min(static_cast<int>(x), p.width - 2 < 0 ? 0 : p.width - 2);
  const int y0 = std::min(static_cast<int>(y), p.height - 2 < 0 ? 0 : p.height - 2);
  const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const size_t w = static_cast<size_t>(p.width);
  s.inside = true;
  s.i00 = y0 * w + x0;
  s.i10 = y0 * w + x1;
  s.i01 = y1 * w + x0;
  s.i11 = y1 * w + x1;
  s.tx = static_cast<float>(x - x0);
  s.ty = static_cast<float>(y - y0);
  return s;
}

// Mean squared difference of an integer shift (coarse search), over usable overlap.
double shiftCost(const Level& ref, const Level& frm, int sx, int sy, double& overlap) {
  double sum = 0.0, wsum = 0.0;
  for (int y = 0; y < ref.grey.height; ++y) {
    const int fy = y + sy;
    if (fy < 0 || fy >= frm.grey.height) continue;
    for (int x = 0; x < ref.grey.width; ++x) {
      const int fx = x + sx;
      if (fx < 0 || fx >= frm.grey.width) continue;
      const float w = ref.weight.at(x, y) * frm.weight.at(fx, fy);
      const float d = frm.grey.at(fx, fy) - ref.grey.at(x, y);
      // Capping each squared difference at 900 (30 grey levels) keeps moving objects from
      // dominating; each pixel is weighted by both images' usability.
      sum += w * std::min(d * d, 900.0f);
      wsum += w;
    }
  }
  overlap = wsum;
  // 1e30 when nothing usable overlaps; the caller's overlap test rejects such shifts anyway.
  return wsum > 0 ? sum / wsum : 1e30;
}

// Gauss-Newton steps on one level; returns the final RMS residual.
double refine(const Level& ref, const Level& frm, RigidTransform& t, int iterations, int stride,
              const AlignmentLimits& limits, bool& ok) {
  const int w = ref.grey.width, h = ref.grey.height;
  // Rotation about the level's centre, as in PointMap, so the centre pixel moves only by the
  // shift.
  const double cx = 0.5 * (w - 1), cy = 0.5 * (h - 1);
  double rms = 0.0;
  ok = false;
  for (int it = 0; it < iterations; ++it) {
    double H[3][3] = {}, b[3] = {};
    double sum = 0.0, wsum = 0.0;
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    for (int y = 0; y < h; y += stride) {
      for (int x = 0; x < w; x += stride) {
        const float wr = ref.weight.at(x, y);
        if (wr <= 0.0f) continue;
        const double px = x - cx, py = y - cy;
        const double fx = cx + c * px - s * py + t.dx;
        const double fy = cy + s * px + c * py + t.dy;
        // The four planes share one size: one position for all.
        const BilinearAt at = bilinearAt(frm.grey, fx, fy);
        if (!at.inside) continue;
        const float v = at(frm.grey), wf = at(frm.weight), gx = at(frm.gx), gy = at(frm.gy);
        const double r = v - ref.grey.at(x, y);
        // Cauchy weight: moving objects and leftover exposure differences count less.
        const double robust = 1.0 / (1.0 + (r / 12.0) * (r / 12.0));
        const double weight = wr * wf * robust;
        if (weight <= 0.0) continue;
        // dxa and dya are the derivatives of fx and fy by the angle, so j is the gradient of the
        // frame's grey with respect to dx, dy and angle.
        const double dxa = -s * px - c * py, dya = c * px - s * py;
        const double j[3] = {gx, gy, gx * dxa + gy * dya};
        for (int u = 0; u < 3; ++u) {
          b[u] += weight * j[u] * r;
          for (int v2 = 0; v2 < 3; ++v2) H[u][v2] += weight * j[u] * j[v2];
        }
        // The reported RMS leaves out the Cauchy factor, so outliers still raise it.
        sum += wr * wf * r * r;
        wsum += wr * wf;
      }
    }
    // Too little usable weight: t is left as it is, and ok stays false if this was the first step.
    if (wsum < 50.0) return rms;
    rms = std::sqrt(sum / wsum);
    // Solve H d = -b (3x3, Cramer) with a little damping.
    for (int u = 0; u < 3; ++u) H[u][u] *= 1.0 + 1e-6;
    const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
                       H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) +
                       H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
    // The negated comparison also stops on a NaN determinant.
    if (!(std::abs(det) > 1e-12)) return rms;
    double d[3];
    // Cramer's rule: d[k] is the determinant of H with column k replaced by -b, divided by det.
    for (int k = 0; k < 3; ++k) {
      double m[3][3];
      for (int u = 0; u < 3; ++u)
        for (int v2 = 0; v2 < 3; ++v2) m[u][v2] = v2 == k ? -b[u] : H[u][v2];
      d[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
              m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
             det;
    }
    // On a 64-wide level with maxShift 0.02 the clamp is 0.02 * 64 * 1.5 + 2 = 3.92 pixels.
    const double maxShift = limits.maxShift * w * 1.5 + 2.0;
    t.dx = std::clamp(t.dx + d[0], -maxShift, maxShift);
    t.dy = std::clamp(t.dy + d[1], -maxShift, maxShift);
    t.angle = std::clamp(t.angle + d[2], -1.5 * limits.maxAngle, 1.5 * limits.maxAngle);
    ok = true;
    // Stops once the shift steps are under a thousandth of a pixel and the angle step times the
    // width is under 1e-3.
    if (std::abs(d[0]) < 1e-3 && std::abs(d[1]) < 1e-3 && std::abs(d[2]) * w < 1e-3) break;
  }
  return rms;
}

}  // namespace

Alignment estimateAlignment(const SmallImage& reference, const SmallImage& frame,
                            const AlignmentLimits& limits) {
  Alignment result;
  // Mismatched sizes or a side under 16 pixels return ok false and the identity.
  if (reference.width != frame.width || reference.height != frame.height || reference.width < 16 ||
      reference.height < 16)
    return result;
  Plane r = greyOf(reference), f = greyOf(frame);
  Plane rw = r, fw = f;
  // Weights come from the unmatched grey, so each image's own clipping and black decide its
  // weight.
  for (float& g : rw.v) g = usable(g);
  for (float& g : fw.v) g = usable(g);
  matchHistogram(f, r);
  // Pyramid from the small images down to about 64 pixels wide.
  std::vector<Level> refs, frms;
  // Radius 4 below width 320, 10 at width 640.
  const int radius = std::max(4, reference.width / 64);
  refs.push_back({highPass(blur121(r), radius), rw, {}, {}});
  frms.push_back({highPass(blur121(f), radius), fw, {}, {}});
  // A 1000-wide image gives levels 1000, 500, 250 and 125; a height under 32 stops halving early.
  while (refs.back().grey.width >= 128 && refs.back().grey.height >= 32) {
    refs.push_back({half(refs.back().grey), half(refs.back().weight), {}, {}});
    frms.push_back({half(frms.back().grey), half(frms.back().weight), {}, {}});
  }
  for (Level& l : refs) gradients(l);
  for (Level& l : frms) gradients(l);
  // Coarsest level: every integer shift within the limit.
  const Level& top = refs.back();
  // On a 125-wide top with maxShift 0.02, range = ceil(2.5) + 2 = 5, so 11 x 11 shifts are tried.
  const int range = static_cast<int>(std::ceil(limits.maxShift * top.grey.width)) + 2;
  double best = 1e30;
  int bx = 0, by = 0;
  for (int sy = -range; sy <= range; ++sy)
    for (int sx = -range; sx <= range; ++sx) {
      double overlap = 0.0;
      const double cost = shiftCost(top, frms.back(), sx, sy, overlap);
      // Shifts need usable overlap of at least a sixteenth of the level's pixels; if none
      // qualifies, the search starts from zero shift.
      if (overlap < 0.25 * top.grey.width * top.grey.height * 0.25) continue;
      if (cost < best) {
        best = cost;
        bx = sx;
        by = sy;
      }
    }
  RigidTransform t{static_cast<double>(bx), static_cast<double>(by), 0.0};
  bool ok = false;
  for (int level = static_cast<int>(refs.size()) - 1; level >= 0; --level) {
    const Level& lr = refs[level];
    const int pixels = lr.grey.width * lr.grey.height;
    // Levels over 400000 pixels sample every second row and column.
    const int stride = pixels > 400000 ? 2 : 1;
    // refine resets ok on each call, so only the finest level decides ok and the residual.
    result.residual = refine(lr, frms[level], t, level == 0 ? 8 : 12, stride, limits, ok);
    if (level > 0) {
      // The shift is rescaled by the width and height ratios to the next finer level, 125 to 250
      // doubling it; the angle carries over unchanged.
      t.dx *= static_cast<double>(refs[level - 1].grey.width) / lr.grey.width;
      t.dy *= static_cast<double>(refs[level - 1].grey.height) / lr.grey.height;
    }
  }
  const double maxShift = limits.maxShift * reference.width * 1.5 + 2.0;
  // Strict comparisons reject a transform that refine clamped onto its bounds.
  result.ok = ok && std::abs(t.dx) < maxShift && std::abs(t.dy) < maxShift &&
              std::abs(t.angle) < 1.5 * limits.maxAngle;
  // On failure the returned transform stays the identity, whatever refinement reached.
  if (result.ok) result.transform = t;
  return result;
}
