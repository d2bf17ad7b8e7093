// The camera's inverse response: from an 8-bit code to relative linear light, per channel.
// Given (sRGB, linear) or recovered from the frames of a bracket whose exposure ratios are known.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Code 0..255 to linear light, 1 at code 255, increasing.
struct InverseResponse {
  std::array<std::array<float, 256>, 3> channel{};
};

// The inverse sRGB transfer function (IEC 61966-2-1) of code / 255.
InverseResponse srgbInverseResponse();
// code / 255.
InverseResponse linearInverseResponse();

// Joint histograms of the codes of two frames at the same scene points (a comparagram), per
// channel, for a pair whose exposures differ by `stops` (second frame minus first).
struct Comparagram {
  double stops = 0.0;
  std::array<std::vector<uint32_t>, 3> counts;  // 256 * 256 each, index first * 256 + second
  Comparagram();
  void add(int channel, uint8_t first, uint8_t second) { ++counts[channel][first * 256u + second]; }
};

struct ResponseRecovery {
  bool ok = false;
  InverseResponse response;       // the recovered curves when ok
  double residualStops = 0.0;     // weighted RMS misfit of the pairs, in stops
  std::string reason;             // why the frames could not determine it, when not ok
  bool srgbExplainsBest = false;  // ok, and the sRGB curve fits the pairs about as well
  double misfitRecovered = 0.0;   // robust misfit of the recovered and of the sRGB curve
  double misfitSrgb = 0.0;
};

// Fits a smooth increasing curve log2 f^-1(code) to the pairs: for every pair of codes (a, b)
// seen at one point, log2 f^-1(b) - log2 f^-1(a) = stops, each pair weighted by the inverse
// variance the curve's slope gives its codes. A second-difference penalty against the log of the
// code keeps it smooth and runs it on as a power law where pairs are few; robust re-weighting
// discounts pairs that moved. One curve is fitted to all channels, then each channel is held to
// it unless its own pairs insist, so a grey stays grey. Not ok when the pairs are too few or
// span too few codes, the exposures are too close, the fit is not increasing or its residual is
// too large. Unless the fitted curves explain the pairs clearly better than the sRGB curve (a
// robust misfit below 85% of sRGB's), the response is sRGB.
ResponseRecovery recoverInverseResponse(const std::vector<Comparagram>& pairs);
