// Embedded ICC profiles through lcms2: what the 8-bit samples of an image mean in linear light
// with sRGB (Rec. 709) primaries and D65 white, in the form the linear conversion runs fastest.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An lcms2 transform kept alive as long as a mapping uses it (opaque outside the module).
class ProfileTransform;

using ChannelTable = std::array<float, 256>;

struct ProfileMapping {
  enum class Kind {
    Curves,           // linear = curve[channel][sample]
    CurvesAndMatrix,  // linear = matrix * (curve[0][r], curve[1][g], curve[2][b])
    Transform,        // lcms2 on whole rows (profiles built on lookup tables)
  };
  Kind kind = Kind::Curves;
  std::array<ChannelTable, 3> curves{};
  std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows of the 3x3 matrix
  std::shared_ptr<ProfileTransform> toLinear;              // Transform: 8-bit RGB in, float RGB out
  std::shared_ptr<ProfileTransform> fromSrgb;  // 8-bit sRGB to the profile's; null when it has no way back
  bool ok = true;
  std::string problem;  // why the profile cannot be used (ok false)
};

// The inverse sRGB transfer function (IEC 61966-2-1) of sample / 255.
double srgbToLinear(double encoded);

// The sRGB mapping: one curve, the same for the three channels.
ProfileMapping srgbMapping();

// The mapping of an embedded profile for samples of `components` channels (1 grey, 3 RGB).
// ok false, with the reason, when lcms2 cannot read the profile or it does not describe
// such samples.
ProfileMapping profileMapping(const std::vector<uint8_t>& icc, int components);

// 8-bit RGB rows (3 bytes a pixel) to float RGB rows of linear light.
void transformRow(const ProfileTransform& transform, const uint8_t* rgb, float* linear, int width);

// One 8-bit colour through a transform (for sRGB colours drawn into a profiled image).
std::array<uint8_t, 3> transformColour(const ProfileTransform& transform, uint8_t r, uint8_t g, uint8_t b);

// CMYK samples (C, M, Y, K bytes, 0 = no ink, as FreeImage's CMYK load gives them) through a
// CMYK profile to 8-bit sRGB (3 bytes a pixel); ok() false when the profile cannot be used.
class CmykToSrgb {
 public:
  explicit CmykToSrgb(const std::vector<uint8_t>& icc);
  ~CmykToSrgb();
  CmykToSrgb(const CmykToSrgb&) = delete;
  CmykToSrgb& operator=(const CmykToSrgb&) = delete;
  bool ok() const { return transform_ != nullptr; }
  const std::string& problem() const { return problem_; }
  void row(const uint8_t* cmyk, uint8_t* rgb, int width) const;

 private:
  void* transform_ = nullptr;
  std::string problem_;
};
