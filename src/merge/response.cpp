#include "merge/response.h"

#include "merge/parallel_parts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCodes = 256;
constexpr int kLowCode = 2;       // pairs below are mostly noise and black clipping
constexpr int kHighCode = 251;    // pairs above may be clipped
constexpr int kAnchorCode = 128;  // the shared curve's light is fixed here
constexpr double kMinStops = 0.4;
// Uncertainty of a code, in codes squared: quantisation and JPEG compression.
constexpr double kCodeVariance = 0.6;
// Weight of the curve's squared second derivative against the data: enough to settle what the
// pairs leave open (with frames 2 stops apart, any wave of period 2 stops in log light fits
// them equally), not so much that it bends the toe and shoulder of an S-curve.
constexpr double kSmoothness = 0.01;
// How strongly each channel is held to the shared curve, per code, against its mean data weight.
constexpr double kChannelRidge = 1.0;
constexpr int kPasses = 4;            // re-weightings
constexpr double kRobustScale = 5.0;  // standard deviations where a pair's weight halves
// sRGB is kept unless the recovered curves' robust misfit is below this part of sRGB's.
constexpr double kSrgbRatio = 0.85;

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

// One cell of a comparagram: `count` points showed code i in one frame and j in the other.
struct Bin {
  int i = 0, j = 0;
  double stops = 0.0;
  double count = 0.0;
};

std::vector<Bin> binsOf(const std::vector<Comparagram>& pairs, const std::vector<int>& channels) {
  std::vector<Bin> bins;
  for (const Comparagram& p : pairs) {
    if (std::abs(p.stops) < kMinStops) continue;
    for (int c : channels) {
      const std::vector<uint32_t>& counts = p.counts[c];
      for (int i = kLowCode; i <= kHighCode; ++i)
        for (int j = kLowCode; j <= kHighCode; ++j) {
          const uint32_t n = counts[i * kCodes + j];
          if (n != 0) bins.push_back({i, j, p.stops, static_cast<double>(n)});
        }
    }
  }
  return bins;
}

// Codes near clipping are biased (noise clipped at 255, the camera's shoulder): full weight to
// 240, none above kHighCode.
double clipTaper(int code) { return std::clamp((kHighCode + 1.0 - code) / 12.0, 0.0, 1.0); }

// Where the smoothness is measured: log light against the log of the code, where a power law
// is a straight line; so the fit runs on into the shadows, where pairs are few, as a power law.
std::array<double, kCodes> smoothDomain() {
  std::array<double, kCodes> u{};
  for (int k = 1; k < kCodes; ++k) u[k] = std::log2(k);
  return u;
}

using Curve = std::array<double, kCodes>;  // log2 light per code

struct FitTerms {
  double smooth = 0.0;           // weight of the squared second derivative, relative to the data
  const Curve* prior = nullptr;  // ridge towards this curve (null: anchor at kAnchorCode)
  double ridge = 0.0;            // per code, relative to the data's mean weight per code
};

// Weighted least squares for codes 1 .. 255 (code 0 is black): the pairs, the smoothness and
// either a ridge towards a prior curve or the anchor; false when the system is not definite.
bool solveCurve(const std::vector<Bin>& bins, const std::vector<double>& weight, const FitTerms& terms,
                Curve& g) {
  const int lo = 1, n = kCodes - lo;
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0), b(n, 0.0);
  double total = 0.0;
  for (size_t k = 0; k < bins.size(); ++k) {
    const double w = weight[k];
    if (w <= 0.0) continue;
    const int i = bins[k].i - lo, j = bins[k].j - lo;
    const double s = bins[k].stops;
    a[i * n + i] += w;
    a[j * n + j] += w;
    a[i * n + j] -= w;
    a[j * n + i] -= w;
    b[j] += w * s;
    b[i] -= w * s;
    total += w;
  }
  if (!(total > 0.0)) return false;
  const double perCode = total / n;
  static const std::array<double, kCodes> u = smoothDomain();
  const double span = u[kCodes - 1] - u[lo];
  // In units of the domain's span, so that the weight reads as a share of the data's.
  const double lambda = terms.smooth * perCode * span * span * span / n;
  for (int k = lo + 1; k + 1 < kCodes; ++k) {
    const double h1 = u[k] - u[k - 1], h2 = u[k + 1] - u[k];
    const double ca = 2.0 / (h1 * (h1 + h2)), cc = 2.0 / (h2 * (h1 + h2)), cb = -(ca + cc);
    const double w = lambda * 0.5 * (h1 + h2);
    const int idx[3] = {k - 1 - lo, k - lo, k + 1 - lo};
    const double c[3] = {ca, cb, cc};
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) a[idx[p] * n + idx[q]] += w * c[p] * c[q];
  }
  if (terms.prior) {
    const double r = terms.ridge * perCode;
    for (int k = lo; k < kCodes; ++k) {
      a[(k - lo) * n + (k - lo)] += r;
      b[k - lo] += r * (*terms.prior)[k];
    }
  } else {
    a[(kAnchorCode - lo) * n + (kAnchorCode - lo)] += total;
  }
  for (int k = 0; k < n; ++k) a[k * n + k] += 1e-9 * total;
  if (!solveSpd(a, b, n)) return false;
  for (int k = lo; k < kCodes; ++k) g[k] = b[k - lo];
  g[0] = g[1] - 1.0;
  return true;
}

// Inverse variance of the log light of each code, from the curve's slope: a code's noise spans
// more light where the curve is flat (the shadows of most cameras).
std::array<double, kCodes> codePrecision(const Curve& g) {
  std::array<double, kCodes> p{};
  for (int k = 1; k < kCodes; ++k) {
    const int l = std::max(k - 1, 1), r = std::min(k + 1, kCodes - 1);
    const double slope = std::max((g[r] - g[l]) / (r - l), 1e-3);
    p[k] = 1.0 / (slope * slope * kCodeVariance);
  }
  return p;
}

struct Fit {
  bool ok = false;
  Curve g{};
  double residual = 0.0;  // weighted RMS misfit, stops
  int lowest = kCodes, highest = -1;
  std::string reason;
};

// Iteratively re-weighted fit from `start`: each pair weighs by the inverse variance of its
// log-light difference (from the previous curve's slopes), and a robust (Cauchy) loss on the
// standardised misfit discounts points that moved.
Fit fitCurve(const std::vector<Bin>& bins, const Curve& start, const FitTerms& terms) {
  Fit fit;
  std::vector<double> robust(bins.size(), 1.0), weight(bins.size());
  Curve g = start;
  double total = 0.0;
  for (const Bin& bin : bins) {
    fit.lowest = std::min({fit.lowest, bin.i, bin.j});
    fit.highest = std::max({fit.highest, bin.i, bin.j});
    total += bin.count;
  }
  if (total < 200.0 || fit.highest - fit.lowest < 64) {
    fit.reason = "too few well-exposed points that the frames share";
    return fit;
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::array<double, kCodes> precision = codePrecision(g);
    for (size_t k = 0; k < bins.size(); ++k) {
      const Bin& bin = bins[k];
      const double pi = precision[bin.i], pj = precision[bin.j];
      weight[k] = bin.count * clipTaper(bin.i) * clipTaper(bin.j) * robust[k] * pi * pj / (pi + pj);
    }
    if (!solveCurve(bins, weight, terms, g)) {
      fit.reason = "the pairs leave the curve undetermined";
      return fit;
    }
    double sum = 0.0, sumW = 0.0;
    for (size_t k = 0; k < bins.size(); ++k) {
      const Bin& bin = bins[k];
      const double r = g[bin.j] - g[bin.i] - bin.stops;
      sum += weight[k] * r * r;
      sumW += weight[k];
      const double z =
          r * std::sqrt(precision[bin.i] * precision[bin.j] / (precision[bin.i] + precision[bin.j]));
      robust[k] = 1.0 / (1.0 + (z / kRobustScale) * (z / kRobustScale));
    }
    fit.residual = sumW > 0.0 ? std::sqrt(sum / sumW) : 0.0;
  }
  fit.g = g;
  fit.ok = true;
  return fit;
}

// Robust misfit of a curve to the pairs of one channel: the mean Cauchy loss at 0.1 stops.
double robustMisfit(const std::vector<Bin>& bins, const Curve& g,
                    const std::array<double, kCodes>& precision) {
  double loss = 0.0, weight = 0.0;
  for (const Bin& bin : bins) {
    const double pi = precision[bin.i], pj = precision[bin.j];
    const double w = bin.count * clipTaper(bin.i) * clipTaper(bin.j) * pi * pj / (pi + pj);
    const double r = (g[bin.j] - g[bin.i] - bin.stops) / 0.1;
    loss += w * std::log1p(r * r);
    weight += w;
  }
  return weight > 0.0 ? loss / weight : 0.0;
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
  const InverseResponse srgb = srgbInverseResponse();
  Curve srgbLog{};
  for (int v = 1; v < kCodes; ++v) srgbLog[v] = std::log2(srgb.channel[0][v]);
  srgbLog[0] = srgbLog[1] - 1.0;
  // One curve for all channels first: cameras apply one tone curve after white balance, and the
  // pooled points determine it best.
  const Fit shared = fitCurve(binsOf(pairs, {0, 1, 2}), srgbLog, {kSmoothness, nullptr, 0.0});
  if (!shared.ok) {
    result.reason = shared.reason;
    return result;
  }
  // Then each channel, held to the shared curve unless its own points insist.
  std::array<Fit, 3> fits;
  std::array<std::vector<Bin>, 3> bins;
  const auto fitChannel = [&](int c) {
    bins[c] = binsOf(pairs, {c});
    fits[c] = fitCurve(bins[c], shared.g, {kSmoothness, &shared.g, kChannelRidge});
  };
  runParts(3, fitChannel);  // the channels are fitted apart from each other
  double residual = 0.0;
  for (int c = 0; c < 3; ++c) {
    if (!fits[c].ok) {
      result.reason = fits[c].reason;
      return result;
    }
    // Increasing over the codes the data covers (small dips within the noise are evened out).
    double worstDip = 0.0;
    for (int i = std::max(shared.lowest, 1); i < kCodes; ++i)
      worstDip = std::max(worstDip, fits[c].g[i - 1] - fits[c].g[i]);
    if (worstDip > 0.05) {
      result.reason = "the fitted curve is not increasing";
      return result;
    }
    if (fits[c].residual > 0.3) {
      result.reason = "the frames disagree with their exposures";
      return result;
    }
    residual = std::max(residual, fits[c].residual);
  }
  // The recovered curves must explain the pairs far better than sRGB, which most cameras follow:
  // noise in both codes of a pair biases the fit a little, so a curve near sRGB is better taken
  // as sRGB itself.
  const std::array<double, kCodes> precision = codePrecision(shared.g);
  double fitted = 0.0, standard = 0.0;
  for (int c = 0; c < 3; ++c) {
    fitted += robustMisfit(bins[c], fits[c].g, precision);
    standard += robustMisfit(bins[c], srgbLog, precision);
  }
  result.misfitRecovered = fitted;
  result.misfitSrgb = standard;
  result.residualStops = residual;
  if (!(fitted < kSrgbRatio * standard)) {
    result.response = srgb;
    result.ok = true;
    result.srgbExplainsBest = true;
    return result;
  }
  // Strictly increasing, so that every code stands for its own light; one shift for all
  // channels (a grey code stays grey): code 255 of the shared curve at 1.
  for (int c = 0; c < 3; ++c) {
    Curve g = fits[c].g;
    for (int v = 1; v < kCodes; ++v) g[v] = std::max(g[v], g[v - 1] + 1e-4);
    result.response.channel[c][0] = 0.0f;
    for (int v = 1; v < kCodes; ++v)
      result.response.channel[c][v] = static_cast<float>(std::exp2(g[v] - shared.g[255]));
  }
  result.ok = true;
  return result;
}
