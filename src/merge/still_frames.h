// The merge of the frames that need no resampling (the reference and every frame that did not
// move), one row at a time: each pixel's codes look up the frame's tables at the integer codes.
// With AVX2 (chosen at run time, see hdr/vector_level.h) eight pixels go at once through the
// same operations in the same order as the plain code, so every level gives the same bytes.
#pragma once

#include "merge/weights.h"

#include <algorithm>
#include <array>
#include <cstdint>

// A frame whose radiance at a pixel differs from the reference's by more than kAgreeFull
// standard deviations (noise of both, plus kAgreeModel of the light for the response, JPEG and
// resampling) counts less there, nothing from kAgreeNone: what the reference records well stays
// where the reference has it (a fine edge that resampling spread, a light that moved).
inline constexpr float kAgreeFull = 4.0f;
inline constexpr float kAgreeNone = 8.0f;
inline constexpr float kAgreeModel = 0.1f;
inline constexpr int kClippedCode = 250;  // a reference code from here may be clipped: no test

// Every weight keeps a tiny floor, so that a point no frame records well (clipped in one, black
// in the other) still gets the frames' noise-weighted mean, continuously.
inline constexpr float kFloor = 1e-5f;

// A frame's tables at the integer codes, one entry a code, small enough to stay in the nearest
// cache.
struct CodeTables {
  std::array<std::array<float, 256>, 3> radiance{}, variance{};
  std::array<std::array<float, 256>, 3> weight{};       // noise weight times the black taper
  std::array<std::array<float, 256>, 3> floorWeight{};  // noise weight times kFloor
  std::array<float, 256> highTaper{};
  // The same four per channel and code side by side (radiance, variance, weight, floor
  // weight), for the vector code to load in one go.
  struct alignas(16) Entry {
    float radiance, variance, weight, floorWeight;
  };
  std::array<std::array<Entry, 256>, 3> entry{};
};

CodeTables codeTables(const FrameTables& t);

// 1 up to kAgreeFull standard deviations (given squared), 0 from kAgreeNone, smooth between.
inline float agreementOf(float z2) {
  constexpr float a = kAgreeFull * kAgreeFull, b = kAgreeNone * kAgreeNone;
  if (z2 <= a) return 1.0f;
  if (z2 >= b) return 0.0f;
  const float t = (z2 - a) / (b - a);
  return 1.0f - t * t * (3.0f - 2.0f * t);
}

// How far a frame's radiance lies from the reference's, in standard deviations squared: the
// largest over the channels where the reference is not clipped (its variance negative).
inline float disagreement(const float refLight[3], const float refVar[3], const float light[3],
                          const float variance[3]) {
  float d2[3], limit[3];
  bool within = true;
  for (int c = 0; c < 3; ++c) {
    const float m = kAgreeModel * std::max(light[c], refLight[c]);
    d2[c] = refVar[c] < 0.0f ? 0.0f : (light[c] - refLight[c]) * (light[c] - refLight[c]);
    limit[c] = refVar[c] + variance[c] + m * m;
    within = within && d2[c] <= kAgreeFull * kAgreeFull * limit[c];
  }
  if (within) return 0.0f;  // the usual case, without dividing
  return std::max({d2[0] / limit[0], d2[1] / limit[1], d2[2] / limit[2]});
}

// One row of the still frames, the reference first.
struct StillRow {
  int width = 0;
  int frames = 0;
  const uint8_t* const* rows = nullptr;       // per frame: width RGB pixels
  const CodeTables* const* tables = nullptr;  // per frame
  const float* const* ghosts = nullptr;       // per frame: factors per pixel, or null for none
  bool testAgreement = true;                  // frames other than the reference must agree with it
};

// Merges the row. With `out`: out = sum / weight, 3 floats a pixel. Otherwise the sums and
// weights go to num and den, and the reference's radiance and variance (negative: clipped) to
// refLight and refVar, for the moved frames to add to.
void mergeStillRow(const StillRow& row, float* out, float* num, float* den, float* refLight, float* refVar);
