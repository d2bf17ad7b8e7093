// Per-frame lookup tables of the merge: the radiance a code stands for and the weight it gets,
// over codes in steps of 1/16 (bilinear sampling gives codes between the integers).
#pragma once

#include "merge/response.h"

#include <array>
#include <vector>

inline constexpr int kCodeSteps = 16;                    // table entries per code
inline constexpr int kTableSize = 255 * kCodeSteps + 1;  // codes 0 to 255 inclusive

// Noise of a code, in the units of the inverse response (1 = code 255): shot noise grows with
// the light, read noise is constant, and the code's own uncertainty (quantisation and JPEG
// compression, in codes squared) passes through the response's slope.
struct NoiseModel {
  double shot = 2e-4;
  double read = 2e-6;
  double codeVariance = 0.5;
};

// Where a frame stands in the bracket: the shortest frame keeps its highlights (nothing records
// them better), the longest keeps its shadows.
struct FrameRole {
  bool shortest = false;
  bool longest = false;
};

struct FrameTables {
  // Linear radiance of a code, already divided by the frame's exposure relative to the
  // reference frame.
  std::array<std::vector<float>, 3> radiance;
  // Inverse variance of that radiance: exposure^2 / variance (more weight to longer exposures).
  std::array<std::vector<float>, 3> noiseWeight;
  // Smooth tapers to zero: near clipping (indexed by the pixel's largest code) and near black
  // (indexed by the channel's code). Continuous, so that no transition shows a band.
  std::vector<float> highTaper;
  std::vector<float> lowTaper;
  // Variance of the radiance divided by its square (the squared relative error), for the
  // ghost test.
  std::array<std::vector<float>, 3> relativeVariance;
  // Variance of the radiance, in its units, for the test against the reference.
  std::array<std::vector<float>, 3> variance;
};

// Table index of a code in [0, 255].
inline int codeIndex(float code) { return static_cast<int>(code * kCodeSteps + 0.5f); }

// Smooth step: 0 at or below `edge0`, 1 at or above `edge1` (edge0 < edge1), C1 in between.
float smoothStep(float edge0, float edge1, float x);

// `relativeExposure` is 2^(frame stops - reference stops); `scale` multiplies every radiance
// (2^EV of the output's exposure).
FrameTables buildFrameTables(const InverseResponse& response, double relativeExposure, FrameRole role,
                             double scale, const NoiseModel& noise = {});
