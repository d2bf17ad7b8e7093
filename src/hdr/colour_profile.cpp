/*
 * Builds, from an embedded ICC profile, what turns 8-bit grey or RGB samples into linear light
 * with sRGB primaries and D65 white, and turns CMYK rows into 8-bit sRGB. profileMapping opens the
 * profile and picks the cheapest form it can: shared curves for grey, curves plus a 3x3 matrix for
 * matrix/curve RGB profiles, or a whole lcms2 transform otherwise. Transforms live in
 * ProfileTransform objects held by shared_ptr, so a mapping keeps them alive after the profiles
 * are closed. Temporary profiles are closed by ProfilePtr when each function returns, and every
 * transform is created with kFlags.
 */
#include "hdr/colour_profile.h"

#include <lcms2.h>

#include <cmath>

// Sole owner of one lcms2 transform, deleted on destruction; copying is deleted so the handle is
// freed once, and sharing goes through shared_ptr instead.
class ProfileTransform {
 public:
  explicit ProfileTransform(cmsHTRANSFORM t) : transform(t) {}
  ~ProfileTransform() { cmsDeleteTransform(transform); }
  ProfileTransform(const ProfileTransform&) = delete;
  ProfileTransform& operator=(const ProfileTransform&) = delete;
  cmsHTRANSFORM transform;
};

namespace {

struct ProfileCloser {
  void operator()(void* profile) const {
    if (profile != nullptr) cmsCloseProfile(profile);
  }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Transforms here are shared between threads: without the one-pixel cache lcms2 keeps none of
// its own state in them.
constexpr cmsUInt32Number kFlags = cmsFLAGS_NOCACHE;

// Linear light with sRGB primaries and D65 white: the sRGB profile with straight-line curves.
ProfilePtr linearSrgbProfile() {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}};
  // One straight (gamma 1.0) curve serves all three channels; it is freed once the profile has
  // been built.
  cmsToneCurve* straight = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {straight, straight, straight};
  ProfilePtr profile(cmsCreateRGBProfile(&d65, &primaries, curves));
  cmsFreeToneCurve(straight);
  return profile;
}

std::shared_ptr<ProfileTransform> makeTransform(void* from, cmsUInt32Number fromFormat, void* to,
                                                cmsUInt32Number toFormat, cmsUInt32Number intent) {
  cmsHTRANSFORM t = cmsCreateTransform(from, fromFormat, to, toFormat, intent, kFlags);
  // Null when lcms2 cannot link the two profiles in these formats; callers turn that into an
  // unusable mapping, or for fromSrgb into "no way back".
  if (t == nullptr) return nullptr;
  return std::make_shared<ProfileTransform>(t);
}

// Only ok and problem are set; every other field keeps its default.
ProfileMapping unusable(std::string why) {
  ProfileMapping m;
  m.ok = false;
  m.problem = std::move(why);
  return m;
}

// A matrix/curve profile: its three curves, and the matrix from its colorants (profile
// connection space, D50) to linear sRGB, found by lcms2 itself.
bool matrixShaper(void* profile, void* linear, ProfileMapping& m) {
  const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const cmsTagSignature colorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                           cmsSigBlueColorantTag};
  // Each colorant is an XYZ value in the connection space, so an XYZ-to-linear-sRGB transform
  // turns it into one column of the matrix.
  ProfilePtr xyz(cmsCreateXYZProfile());
  if (!xyz) return false;
  const auto toLinear =
      makeTransform(xyz.get(), TYPE_XYZ_DBL, linear, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC);
  if (!toLinear) return false;
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curveTags[c]));
    const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorantTags[c]));
    // A missing tag makes the caller fall back to a full transform; curves already filled are left
    // in m but kind stays unset here.
    if (curve == nullptr || colorant == nullptr) return false;
    // 256 entries at v / 255, so v = 255 evaluates the curve at 1.0.
    for (int v = 0; v < 256; ++v)
      m.curves[c][v] = cmsEvalToneCurveFloat(curve, static_cast<float>(v) / 255.0f);
    double column[3];
    cmsDoTransform(toLinear->transform, colorant, column, 1);
    // The matrix is stored by rows, so colorant c fills column c: green (c = 1) writes entries 1,
    // 4 and 7.
    for (int row = 0; row < 3; ++row) m.matrix[3 * row + c] = static_cast<float>(column[row]);
  }
  m.kind = ProfileMapping::Kind::CurvesAndMatrix;
  return true;
}

}  // namespace

double srgbToLinear(double encoded) {
  // Example: 0.04 is on the straight segment, 0.04 / 12.92 ≈ 0.0031; 0.5 gives ((0.5 + 0.055) /
  // 1.055)^2.4 ≈ 0.214.
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

ProfileMapping srgbMapping() {
  ProfileMapping m;
  // kind stays Curves and the matrix identity, so the three channels share this one table.
  for (int v = 0; v < 256; ++v) m.curves[0][v] = static_cast<float>(srgbToLinear(v / 255.0));
  m.curves[1] = m.curves[0];
  m.curves[2] = m.curves[0];
  return m;
}

ProfileMapping profileMapping(const std::vector<uint8_t>& icc, int components) {
  ProfilePtr profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!profile) return unusable("the embedded colour profile cannot be read");
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
  ProfilePtr linear = linearSrgbProfile();
  if (!linear) return unusable("no linear sRGB profile");
  ProfileMapping m;
  // The profile's own header intent drives the transforms to linear; fromSrgb below always uses
  // relative colorimetric.
  const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(profile.get());
  if (components == 1) {
    if (space != cmsSigGrayData) return unusable("the embedded colour profile is not a grey profile");
    // The transform is made even when a grey curve tag exists, so a profile lcms2 cannot use is
    // still reported unusable.
    const auto grey = makeTransform(profile.get(), TYPE_GRAY_8, linear.get(), TYPE_RGB_FLT, intent);
    if (!grey) return unusable("the embedded grey profile cannot be used");
    // Grey stays grey: the luminance of each level, the same in the three channels.
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigGrayTRCTag));
    for (int v = 0; v < 256; ++v) {
      if (curve != nullptr) {
        m.curves[0][v] = cmsEvalToneCurveFloat(curve, static_cast<float>(v) / 255.0f);
      } else {
        const uint8_t in = static_cast<uint8_t>(v);
        float out[3];
        cmsDoTransform(grey->transform, &in, out, 1);
        // The green channel of the linear RGB result is stored as the level.
        m.curves[0][v] = out[1];
      }
    }
    m.curves[1] = m.curves[0];
    m.curves[2] = m.curves[0];
    return m;
  }
  // Grey has already returned, so only three-channel samples with an RGB profile go on.
  if (components != 3 || space != cmsSigRgbData)
    return unusable("the embedded colour profile is not an RGB profile");
  // Input-only profiles (no table back from the connection space) leave sRGB colours as given.
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  // A null fromSrgb is not an error; it is kept on both the matrix and the transform paths.
  m.fromSrgb = makeTransform(srgb.get(), TYPE_RGB_8, profile.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC);
  // If matrixShaper fails, kind becomes Transform, and any curves or matrix it had written go
  // unused.
  if (cmsIsMatrixShaper(profile.get()) && matrixShaper(profile.get(), linear.get(), m)) return m;
  m.kind = ProfileMapping::Kind::Transform;
  m.toLinear = makeTransform(profile.get(), TYPE_RGB_8, linear.get(), TYPE_RGB_FLT, intent);
  if (!m.toLinear) return unusable("lcms2 cannot make a transform from the embedded colour profile");
  return m;
}

// Reads 3 × width bytes and writes 3 × width floats.
void transformRow(const ProfileTransform& transform, const uint8_t* rgb, float* linear, int width) {
  cmsDoTransform(transform.transform, rgb, linear, static_cast<cmsUInt32Number>(width));
}

std::array<uint8_t, 3> transformColour(const ProfileTransform& transform, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t in[3] = {r, g, b};
  std::array<uint8_t, 3> out{};
  cmsDoTransform(transform.transform, in, out.data(), 1);
  return out;
}

// Each failure sets problem_ and leaves transform_ null, which is what ok() reports.
CmykToSrgb::CmykToSrgb(const std::vector<uint8_t>& icc) {
  ProfilePtr profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!profile) {
    problem_ = "the embedded colour profile cannot be read";
    return;
  }
  if (cmsGetColorSpace(profile.get()) != cmsSigCmykData) {
    problem_ = "the embedded colour profile is not a CMYK profile";
    return;
  }
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  transform_ = cmsCreateTransform(profile.get(), TYPE_CMYK_8, srgb.get(), TYPE_RGB_8,
                                  cmsGetHeaderRenderingIntent(profile.get()), kFlags);
  if (transform_ == nullptr) problem_ = "lcms2 cannot make a transform from the embedded colour profile";
}

CmykToSrgb::~CmykToSrgb() {
  if (transform_ != nullptr) cmsDeleteTransform(transform_);
}

// Without a transform the rgb row is left unwritten.
void CmykToSrgb::row(const uint8_t* cmyk, uint8_t* rgb, int width) const {
  if (transform_ != nullptr) cmsDoTransform(transform_, cmyk, rgb, static_cast<cmsUInt32Number>(width));
}
