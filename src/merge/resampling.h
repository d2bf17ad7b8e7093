// Resampling of a moved frame at a point between its pixels: Lanczos-3 over 6 x 6 codes, and
// how far the codes around the point spread, which bounds how wrong the interpolated value can
// be where an edge runs between the samples.
#pragma once

#include <array>
#include <cstdint>

// Lanczos-3 weights of the six samples around a point at fraction t past the third, tabulated
// in steps of 1/64 pixel and normalised to sum 1.
struct LanczosTable {
  static constexpr int kPhases = 64;
  std::array<std::array<float, 6>, kPhases + 1> w{};
  LanczosTable();
  const float* at(float t) const { return w[static_cast<int>(t * kPhases + 0.5f)].data(); }
};
extern const LanczosTable lanczos3;

// One resampled pixel: its codes (clamped to 0..255) and, per channel, the least and largest
// code of the 2 x 2 samples nearest to it.
struct ResampledPixel {
  float code[3];
  uint8_t lo[3];
  uint8_t hi[3];
};

// `rows`: the six rows from two above the point to three below; `xs`: byte offsets of the six
// columns from two left of it to three right; `wx`, `wy`: Lanczos weights of its fractions.
inline void resampleLanczos3(const uint8_t* const rows[6], const int xs[6], const float* wx, const float* wy,
                             ResampledPixel& out) {
  float code[3] = {0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 6; ++j) {
    const uint8_t* r = rows[j];
    for (int ch = 0; ch < 3; ++ch) {
      float v = 0.0f;
      for (int i = 0; i < 6; ++i) v += r[xs[i] + ch] * wx[i];
      code[ch] += v * wy[j];
    }
  }
  for (int ch = 0; ch < 3; ++ch) {
    out.code[ch] = code[ch] < 0.0f ? 0.0f : code[ch] > 255.0f ? 255.0f : code[ch];
    const uint8_t a = rows[2][xs[2] + ch], b = rows[2][xs[3] + ch];
    const uint8_t c = rows[3][xs[2] + ch], d = rows[3][xs[3] + ch];
    const uint8_t lo1 = a < b ? a : b, lo2 = c < d ? c : d, hi1 = a < b ? b : a, hi2 = c < d ? d : c;
    out.lo[ch] = lo1 < lo2 ? lo1 : lo2;
    out.hi[ch] = hi1 < hi2 ? hi2 : hi1;
  }
}

// Standard deviations of noise that the 2 x 2 samples may spread by without an edge.
inline constexpr float kNoiseSpan = 3.0f;

// The uncertainty of a value interpolated across an edge, as a fraction of the span of the
// samples around it: about half of what an unresolved step anywhere within the pixel would give
// (1 / sqrt(12)), as the edges a lens and the JPEG leave are about a pixel wide and Lanczos-3
// follows them in part.
inline constexpr float kEdgeSpread = 0.15f;

// The weight left to a resampled value whose samples spread from `lo` to `hi` (radiance, per
// channel) against its noise `variance`: an edge between the samples makes the value uncertain
// by about a fraction `spread` of the span beyond what noise explains.
// 1 where the samples agree; towards 0 as the span outgrows the noise. One factor for the three
// channels (their sums), so that it does not tint.
inline float interpolationTrust(const float lo[3], const float hi[3], const float variance[3], float spread) {
  float span2 = 0.0f, noise = 0.0f;
  for (int c = 0; c < 3; ++c) {
    // Noise alone spreads four samples by about two standard deviations: only the excess over
    // three (a camera noisier than modelled), in quadrature, counts as an edge.
    const float span = hi[c] - lo[c];
    const float excess2 = span * span - kNoiseSpan * kNoiseSpan * variance[c];
    if (excess2 > 0.0f) span2 += spread * spread * excess2;
    noise += variance[c];
  }
  return noise + span2 > 0.0f ? noise / (noise + span2) : 1.0f;
}
