// Linear light: 8-bit samples to RGBE of linear radiance with sRGB primaries and D65 white,
// through the sRGB curve or an embedded ICC profile, scaled by 2^exposure. Both conversion
// roads run their rows through one LinearLight, so that they write the same bytes.
#pragma once

#include "hdr/colour_profile.h"
#include "hdr/radiance_writer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinearLightOptions {
  bool linear = false;          // the sRGB curve or the profile; off: sample / 255
  float exposure = 0.0f;        // EV: every value times 2^exposure
  bool embeddedProfile = true;  // honour an embedded profile (linear only)
};

// True when the options change the plain conversion (sample / 255) at all.
bool linearLightApplies(const LinearLightOptions& options);

class LinearLight {
 public:
  // For an image of `components` channels (1 or 3) with the embedded profile `icc` (empty:
  // none). A profile that cannot be used leaves sRGB and its reason in *problem.
  LinearLight(const LinearLightOptions& options, const std::vector<uint8_t>& icc, int components,
              std::string* problem = nullptr);

  // The header states the primaries: on for linear light.
  bool statesPrimaries() const { return linear_; }
  // True when an embedded profile is in use.
  bool usesProfile() const { return usesProfile_; }

  // Rows of `step` bytes a pixel, red, green and blue at the given byte offsets.
  void rowToRgbe(const uint8_t* px, int width, int step, int red, int green, int blue, RgbePlanes out) const;
  // One grey sample a pixel (grey images: the three channels alike).
  void greyRowToRgbe(const uint8_t* grey, int width, RgbePlanes out) const;
  // One pixel.
  Rgbe pixel(uint8_t red, uint8_t green, uint8_t blue) const;
  // Linear light of one pixel (before RGBE), for tests and the frame colours.
  std::array<float, 3> linearOf(uint8_t red, uint8_t green, uint8_t blue) const;

  // A colour given in sRGB as the 8-bit samples of this image's encoding, so that it comes out
  // as the sRGB colour's linear light (within the samples' rounding).
  std::array<uint8_t, 3> fromSrgb(uint8_t red, uint8_t green, uint8_t blue) const;

 private:
  void encodeFloats(const float* rgb, int width, RgbePlanes out) const;

  bool linear_ = false;
  bool usesProfile_ = false;
  float scale_ = 1.0f;
  ProfileMapping mapping_;
  // Curves with one increasing curve: RGBE straight from the samples, as for the plain road.
  bool byteTable_ = false;
  std::vector<uint8_t> mantissa_;  // [largest sample][sample]
  std::array<uint8_t, 256> exponent_{};
};
