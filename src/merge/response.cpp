#include "merge/response.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCodes = 256;
constexpr int kLowCode = 3;       // pairs below are mostly noise and black clipping
constexpr int kHighCode = 247;    // pairs above may be clipped
constexpr int kAnchorCode = 128;  // each channel is fitted with its light fixed here
constexpr double kMinStops = 0.4;

// How much a code tells about the curve's log: in the shadows a code's noise is a large part of
// its light (the weight falls with the square of the code), near clipping it is biased.
double hat(int code) {
  if (code < kLowCode || code > kHighCode) return 0.0;
  const double low = std::min(1.0, (code / 40.0) * (code / 40.0));
  const double high = std::clamp((kHighCode + 1.0 - code) / 32.0, 0.0, 1.0);
  return low * high;
}

// Solves the symmetric positive definite system a x = b in place (Cholesky); false when it is
// not positive definite.
bool solveSpd(std::vector<double>& a, std::vector<double>& b, int n) {
  for (int j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > 1e-12)) return false;
    d = std::sqrt(d);
    a[j * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / d;
    }
  }
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= a[i * n + k] * b[k];
    b[i] = s / a[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * b[k];
    b[i] = s / a[i * n + i];
  }
  return true;
}

struct ChannelFit {
  bool ok = false;
  std::array<double, kCodes> log2Response{};
  double residual = 0.0;
  std::string reason;
};

// Robust misfit of a curve (log2 light per code) to the pairs: the mean Cauchy loss at 0.1 stops.
double robustMisfit(const std::vector<Comparagram>& pairs, int channel, const std::array<double, kCodes>& g) {
  double loss = 0.0, weight = 0.0;
  for (const Comparagram& p : pairs) {
    if (std::abs(p.stops) < kMinStops) continue;
    const std::vector<uint32_t>& counts = p.counts[channel];
    for (int i = kLowCode; i <= kHighCode; ++i)
      for (int j = kLowCode; j <= kHighCode; ++j) {
        const uint32_t n = counts[i * kCodes + j];
        if (n == 0) continue;
        const double w = n * std::min(hat(i), hat(j));
        const double r = (g[j] - g[i] - p.stops) / 0.1;
        loss += w * std::log1p(r * r);
        weight += w;
      }
  }
  return weight > 0.0 ? loss / weight : 0.0;
}

ChannelFit fitChannel(const std::vector<Comparagram>& pairs, int channel) {
  ChannelFit fit;
  // Robust weights per pair bin start at one; the second pass discounts bins far off the fit.
  std::vector<std::vector<float>> robust(pairs.size());
  for (size_t p = 0; p < pairs.size(); ++p) robust[p].assign(kCodes * kCodes, 1.0f);
  std::array<double, kCodes> g{};
  double totalWeight = 0.0;
  int lowest = kCodes, highest = -1;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> a(kCodes * kCodes, 0.0), b(kCodes, 0.0);
    std::vector<double> perCode(kCodes, 0.0);
    totalWeight = 0.0;
    lowest = kCodes;
    highest = -1;
    for (size_t p = 0; p < pairs.size(); ++p) {
      const double s = pairs[p].stops;
      if (std::abs(s) < kMinStops) continue;
      const std::vector<uint32_t>& counts = pairs[p].counts[channel];
      for (int i = kLowCode; i <= kHighCode; ++i) {
        const double hi = hat(i);
        for (int j = kLowCode; j <= kHighCode; ++j) {
          const uint32_t n = counts[i * kCodes + j];
          if (n == 0) continue;
          const double w = n * std::min(hi, hat(j)) * robust[p][i * kCodes + j];
          if (w <= 0.0) continue;
          // Row: g[j] - g[i] = s.
          a[i * kCodes + i] += w;
          a[j * kCodes + j] += w;
          a[i * kCodes + j] -= w;
          a[j * kCodes + i] -= w;
          b[j] += w * s;
          b[i] -= w * s;
          totalWeight += w;
          perCode[i] += w;
          perCode[j] += w;
          lowest = std::min({lowest, i, j});
          highest = std::max({highest, i, j});
        }
      }
    }
    if (totalWeight < 200.0 || highest - lowest < 64) {
      fit.reason = "too few well-exposed points that the frames share";
      return fit;
    }
    // Smoothness: strong, since noisy pairs bend a loose curve (their errors lie in both codes).
    const double lambda = 20.0 * totalWeight / kCodes;
    for (int i = 1; i + 1 < kCodes; ++i) {
      const int idx[3] = {i - 1, i, i + 1};
      const double c[3] = {1.0, -2.0, 1.0};
      for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v) a[idx[u] * kCodes + idx[v]] += lambda * c[u] * c[v];
    }
    // The anchor code at 0 (the channels agree on grey there); a ridge keeps the system definite.
    a[kAnchorCode * kCodes + kAnchorCode] += totalWeight;
    for (int i = 0; i < kCodes; ++i) a[i * kCodes + i] += 1e-9 * totalWeight;
    std::vector<double> x = b;
    if (!solveSpd(a, x, kCodes)) {
      fit.reason = "the pairs leave the curve undetermined";
      return fit;
    }
    for (int i = 0; i < kCodes; ++i) g[i] = x[i];
    // Residuals and robust weights for the next pass (Cauchy, 0.15 stops).
    double sum = 0.0, sumW = 0.0;
    for (size_t p = 0; p < pairs.size(); ++p) {
      const double s = pairs[p].stops;
      if (std::abs(s) < kMinStops) continue;
      const std::vector<uint32_t>& counts = pairs[p].counts[channel];
      for (int i = kLowCode; i <= kHighCode; ++i) {
        for (int j = kLowCode; j <= kHighCode; ++j) {
          const uint32_t n = counts[i * kCodes + j];
          if (n == 0) continue;
          const double r = g[j] - g[i] - s;
          const double w = n * std::min(hat(i), hat(j));
          sum += w * robust[p][i * kCodes + j] * r * r;
          sumW += w * robust[p][i * kCodes + j];
          robust[p][i * kCodes + j] = static_cast<float>(1.0 / (1.0 + (r / 0.15) * (r / 0.15)));
        }
      }
    }
    fit.residual = sumW > 0.0 ? std::sqrt(sum / sumW) : 0.0;
  }
  // Increasing over the codes the data covers (small dips within the noise are evened out).
  double worstDip = 0.0;
  for (int i = std::max(lowest, 1); i <= 255; ++i) worstDip = std::max(worstDip, g[i - 1] - g[i]);
  if (worstDip > 0.05) {
    fit.reason = "the fitted curve is not increasing";
    return fit;
  }
  if (fit.residual > 0.3) {
    fit.reason = "the frames disagree with their exposures";
    return fit;
  }
  // Strictly increasing everywhere, so that every code stands for its own light.
  for (int i = 1; i <= 255; ++i) g[i] = std::max(g[i], g[i - 1] + 1e-4);
  fit.log2Response = g;
  fit.ok = true;
  return fit;
}

}  // namespace

Comparagram::Comparagram() {
  for (auto& c : counts) c.assign(256 * 256, 0);
}

InverseResponse srgbInverseResponse() {
  InverseResponse r;
  for (int v = 0; v < 256; ++v) {
    const double c = v / 255.0;
    const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    for (auto& ch : r.channel) ch[v] = static_cast<float>(l);
  }
  return r;
}

InverseResponse linearInverseResponse() {
  InverseResponse r;
  for (int v = 0; v < 256; ++v)
    for (auto& ch : r.channel) ch[v] = static_cast<float>(v / 255.0);
  return r;
}

ResponseRecovery recoverInverseResponse(const std::vector<Comparagram>& pairs) {
  ResponseRecovery result;
  bool anyApart = false;
  for (const Comparagram& p : pairs) anyApart = anyApart || std::abs(p.stops) >= kMinStops;
  if (!anyApart) {
    result.reason = "the exposures are too close together";
    return result;
  }
  double residual = 0.0;
  std::array<ChannelFit, 3> fits;
  for (int c = 0; c < 3; ++c) {
    fits[c] = fitChannel(pairs, c);
    if (!fits[c].ok) {
      result.reason = fits[c].reason;
      return result;
    }
    residual = std::max(residual, fits[c].residual);
  }
  // The recovered curves must explain the pairs far better than sRGB, which most cameras follow:
  // noise in both codes of a pair biases the fit a little, so a curve near sRGB is better taken
  // as sRGB itself.
  const InverseResponse srgb = srgbInverseResponse();
  double fitted = 0.0, standard = 0.0;
  for (int c = 0; c < 3; ++c) {
    std::array<double, kCodes> gs{};
    for (int v = 0; v < kCodes; ++v) gs[v] = std::log2(std::max(srgb.channel[c][v], 1e-9f));
    fitted += robustMisfit(pairs, c, fits[c].log2Response);
    standard += robustMisfit(pairs, c, gs);
  }
  result.misfitRecovered = fitted;
  result.misfitSrgb = standard;
  if (!(fitted < 0.12 * standard)) {
    result.response = srgb;
    result.residualStops = residual;
    result.ok = true;
    result.srgbExplainsBest = true;
    return result;
  }
  // One shift for all channels (a grey code stays grey): code 255 of the channels' mean at 1.
  const double top =
      (fits[0].log2Response[255] + fits[1].log2Response[255] + fits[2].log2Response[255]) / 3.0;
  for (int c = 0; c < 3; ++c) {
    result.response.channel[c][0] = 0.0f;
    for (int v = 1; v < 256; ++v)
      result.response.channel[c][v] = static_cast<float>(std::exp2(fits[c].log2Response[v] - top));
  }
  result.residualStops = residual;
  result.ok = true;
  return result;
}
