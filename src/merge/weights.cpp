#include "merge/weights.h"

#include <algorithm>
#include <cmath>

namespace {

// Clipping: full weight up to code 200 of the largest channel, none from 245 (a camera's
// shoulder, its noise clipped at 255 and JPEG ringing make the top codes unreliable).
constexpr float kHighFull = 200.0f;
constexpr float kHighZero = 245.0f;
// Black: none up to code 1, full from code 8.
constexpr float kLowZero = 1.0f;
constexpr float kLowFull = 8.0f;

// The inverse response at a fractional code, linearly between the table's entries.
double responseAt(const std::array<float, 256>& table, double code) {
  const int i = std::clamp(static_cast<int>(code), 0, 254);
  const double t = code - i;
  return table[i] * (1.0 - t) + table[i + 1] * t;
}

}  // namespace

float smoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

FrameTables buildFrameTables(const InverseResponse& response, double relativeExposure, FrameRole role,
                             double scale, const NoiseModel& noise) {
  FrameTables t;
  t.highTaper.resize(kTableSize);
  t.lowTaper.resize(kTableSize);
  for (int i = 0; i < kTableSize; ++i) {
    const float code = static_cast<float>(i) / kCodeSteps;
    t.highTaper[i] = role.shortest ? 1.0f : 1.0f - smoothStep(kHighFull, kHighZero, code);
    t.lowTaper[i] = role.longest ? 1.0f : smoothStep(kLowZero, kLowFull, code);
  }
  for (int c = 0; c < 3; ++c) {
    const auto& table = response.channel[c];
    t.radiance[c].resize(kTableSize);
    t.noiseWeight[c].resize(kTableSize);
    t.relativeVariance[c].resize(kTableSize);
    t.variance[c].resize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
      const double code = static_cast<double>(i) / kCodeSteps;
      const double light = responseAt(table, code);
      // Slope over one code around this one (one-sided at the ends).
      const double lo = std::max(0.0, code - 0.5), hi = std::min(255.0, code + 0.5);
      const double slope = (responseAt(table, hi) - responseAt(table, lo)) / (hi - lo);
      const double variance = noise.shot * light + noise.read + slope * slope * noise.codeVariance;
      t.relativeVariance[c][i] = static_cast<float>(variance / std::max(light * light, 1e-12));
      t.radiance[c][i] = static_cast<float>(light / relativeExposure * scale);
      t.noiseWeight[c][i] = static_cast<float>(relativeExposure * relativeExposure / variance);
      t.variance[c][i] =
          static_cast<float>(variance * (scale / relativeExposure) * (scale / relativeExposure));
    }
  }
  return t;
}
