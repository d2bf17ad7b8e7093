// Linear light through whole conversions: every pixel read back against an independent
// reference (the sRGB formula; an Adobe RGB profile's own curve and matrix), by both roads,
// within the rounding of the Radiance format; and the plain conversion unchanged by default.
#include "convert/pipeline.h"
#include "jpeg_writer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace testing_support;
using Matrix = std::array<double, 9>;

// IEC 61966-2-1, written out here rather than taken from the program.
double srgbReference(int sample) {
  const double v = sample / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) m[3 * r + c] += a[3 * r + k] * b[3 * k + c];
  return m;
}

Matrix inverse(const Matrix& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
          (m[0] * m[4] - m[1] * m[3]) / det};
}

// RGB to XYZ of three primaries and a white point, all as xy.
Matrix rgbToXyz(const std::array<double, 6>& xy, double wx, double wy) {
  Matrix p{};
  for (int c = 0; c < 3; ++c) {
    const double x = xy[2 * c], y = xy[2 * c + 1];
    p[c] = x / y;
    p[3 + c] = 1.0;
    p[6 + c] = (1 - x - y) / y;
  }
  const Matrix inv = inverse(p);
  const double white[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  Matrix m = p;
  for (int c = 0; c < 3; ++c) {
    const double s = inv[3 * c] * white[0] + inv[3 * c + 1] * white[1] + inv[3 * c + 2] * white[2];
    for (int r = 0; r < 3; ++r) m[3 * r + c] *= s;
  }
  return m;
}

constexpr std::array<double, 6> kSrgbPrimaries = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
constexpr double kAdobeGamma = 563.0 / 256.0;

// The profile's bytes; the profile is closed.
QByteArray savedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// An Adobe RGB (1998) profile made with lcms2: its primaries, D65 white, gamma 563/256.
QByteArray adobeRgbProfile() {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, kAdobeGamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(curve);
  return savedProfile(profile);
}

// JPEG bytes with an ICC profile in one APP2 block right after SOI.
QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& icc) {
  QByteArray block("ICC_PROFILE", 12);
  block.append(char(1)).append(char(1)).append(icc);
  const int length = static_cast<int>(block.size()) + 2;
  QByteArray marker;
  marker.append(char(0xFF)).append(char(0xE2)).append(char(length >> 8)).append(char(length & 0xFF));
  return jpeg.left(2) + marker + block + jpeg.mid(2);
}

using Reference = std::function<std::array<double, 3>(int r, int g, int b)>;

// Every stored pixel within half a unit of its 8-bit mantissa of the reference: the file keeps
// the truncated value m * 2^k, so the reference lies in [m, m + 1) units.
int pixelsOffReference(FIBITMAP* hdr, FIBITMAP* jpeg, const Reference& reference, int skipEdge = 0) {
  const int width = static_cast<int>(FreeImage_GetWidth(hdr));
  const int height = static_cast<int>(FreeImage_GetHeight(hdr));
  int off = 0;
  for (int y = skipEdge; y < height - skipEdge; ++y) {
    for (int x = skipEdge; x < width - skipEdge; ++x) {
      const RgbF s = pixelF(hdr, x, y);
      const Rgb p = pixel(jpeg, x, y);
      const std::array<double, 3> want = reference(p.red, p.green, p.blue);
      const double largest = std::max({double(s.red), double(s.green), double(s.blue)});
      int exponent = 0;
      std::frexp(largest, &exponent);
      const double unit = largest > 0 ? std::ldexp(1.0, exponent - 8) : 1e-9;
      const double stored[3] = {s.red, s.green, s.blue};
      for (int c = 0; c < 3; ++c) {
        if (std::abs(want[c] - (stored[c] + unit / 2)) > unit / 2 + 1e-6 * std::abs(want[c]) + 1e-9) {
          if (off++ < 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << stored[c] << " for "
                          << want[c];
        }
      }
    }
  }
  return off;
}

class LinearLight : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }

  QString writeJpeg(const char* name, const QByteArray& bytes) const {
    EXPECT_TRUE(writeBytes(path(name), bytes));
    return path(name);
  }

  // One road's file and its job; the output file is taken away afterwards.
  QByteArray convert(ConversionRoad road, const QString& input, const Settings& settings,
                     ConversionJob* finished = nullptr) {
    ConversionJob job = hdrJob(input, dir_.path() + QLatin1Char('/'));
    EXPECT_TRUE(convertFileBy(road, settings, job)) << input.toStdString();
    EXPECT_EQ(job.lastStreamed, road == ConversionRoad::Automatic && streams_);
    const QByteArray bytes = readBytes(job.outputPath);
    QFile::remove(job.outputPath);
    if (finished != nullptr) *finished = job;
    return bytes;
  }

  // Both roads: the same bytes; then every pixel against the reference.
  void expectReference(const QString& input, const Reference& reference, int skipEdge = 0) {
    const QByteArray general = convert(ConversionRoad::General, input, settings_);
    const QByteArray automatic = convert(ConversionRoad::Automatic, input, settings_);
    ASSERT_FALSE(general.isEmpty());
    EXPECT_TRUE(general == automatic) << "the roads differ for " << input.toStdString();
    EXPECT_EQ(general.contains("\nPRIMARIES=0.640 0.330 0.300 0.600 0.150 0.060 0.3127 0.3290\n"),
              settings_.hdr.linear != 0);
    ASSERT_TRUE(writeBytes(path("result.hdr"), general));
    const BitmapPtr hdr = loadHdr(path("result.hdr"));
    const BitmapPtr jpeg = loadJpeg(input);
    ASSERT_TRUE(hdr && jpeg);
    EXPECT_EQ(pixelsOffReference(hdr.get(), jpeg.get(), reference, skipEdge), 0);
  }

  void SetUp() override { settings_.hdr.linear = 1; }

  QTemporaryDir dir_;
  Settings settings_ = defaultSettings();
  bool streams_ = true;
};

const Reference kSrgb = [](int r, int g, int b) {
  return std::array<double, 3>{srgbReference(r), srgbReference(g), srgbReference(b)};
};

TEST_F(LinearLight, ColourPhotoFollowsTheSrgbFormula) {
  expectReference(writeJpeg("photo.jpg", encodeJpeg(testPicture(160, 96), {})), kSrgb);
}

TEST_F(LinearLight, ExposureScalesByPowersOfTwo) {
  const QString input = writeJpeg("photo.jpg", encodeJpeg(testPicture(96, 64), {}));
  for (const float ev : {-3.5f, 1.0f, 20.0f}) {
    SCOPED_TRACE(ev);
    settings_.hdr.exposure = ev;
    const double scale = std::pow(2.0, double(ev));
    expectReference(input, [&](int r, int g, int b) {
      return std::array<double, 3>{scale * srgbReference(r), scale * srgbReference(g),
                                   scale * srgbReference(b)};
    });
  }
  // Without linear light the exposure scales the plain value/255, and no primaries are stated.
  settings_.hdr.linear = 0;
  settings_.hdr.exposure = 2.0f;
  expectReference(input, [](int r, int g, int b) {
    return std::array<double, 3>{4.0 * r / 255.0, 4.0 * g / 255.0, 4.0 * b / 255.0};
  });
}

TEST_F(LinearLight, GreyPhotoFollowsTheSrgbFormula) {
  expectReference(writeJpeg("grey.jpg", encodeJpeg(testPicture(80, 48), {.colour = JpegColour::Grey})),
                  kSrgb);
}

TEST_F(LinearLight, AdobeRgbProfileFollowsItsCurveAndMatrix) {
  const QByteArray icc = adobeRgbProfile();
  const QString input = writeJpeg("adobe.jpg", withIccProfile(encodeJpeg(testPicture(160, 96), {}), icc));
  // The profile's own matrix: its colorants as stored (XYZ adapted to D50 by Bradford), taken
  // back to D65 by Bradford, then into sRGB's primaries.
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size()));
  ASSERT_NE(profile, nullptr);
  Matrix colorants{};
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
    ASSERT_NE(xyz, nullptr);
    colorants[c] = xyz->X, colorants[3 + c] = xyz->Y, colorants[6 + c] = xyz->Z;
  }
  cmsCloseProfile(profile);
  const Matrix bradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
  const Matrix srgb = rgbToXyz(kSrgbPrimaries, 0.3127, 0.3290);
  const double d65[3] = {srgb[0] + srgb[1] + srgb[2], srgb[3] + srgb[4] + srgb[5],
                         srgb[6] + srgb[7] + srgb[8]};
  const double d50[3] = {0.9642, 1.0, 0.8249};
  Matrix cone{};
  for (int r = 0; r < 3; ++r) {
    const double from =
        bradford[3 * r] * d50[0] + bradford[3 * r + 1] * d50[1] + bradford[3 * r + 2] * d50[2];
    const double to = bradford[3 * r] * d65[0] + bradford[3 * r + 1] * d65[1] + bradford[3 * r + 2] * d65[2];
    cone[4 * r] = to / from;
  }
  const Matrix toD65 = multiply(inverse(bradford), multiply(cone, bradford));
  const Matrix toSrgb = multiply(inverse(srgb), multiply(toD65, colorants));
  const Reference adobe = [&](int r, int g, int b) {
    const double v[3] = {std::pow(r / 255.0, kAdobeGamma), std::pow(g / 255.0, kAdobeGamma),
                         std::pow(b / 255.0, kAdobeGamma)};
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c)
      out[c] = std::max(0.0, toSrgb[3 * c] * v[0] + toSrgb[3 * c + 1] * v[1] + toSrgb[3 * c + 2] * v[2]);
    return out;
  };
  expectReference(input, adobe);
  // Told to ignore the profile, the same file follows the sRGB formula.
  settings_.hdr.colourProfile = static_cast<int8_t>(ColourProfileUse::Srgb);
  expectReference(input, kSrgb);
}

TEST_F(LinearLight, GreyProfileFollowsItsCurve) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray icc(static_cast<qsizetype>(size), '\0');
  cmsSaveProfileToMem(profile, icc.data(), &size);
  cmsCloseProfile(profile);
  const QString input = writeJpeg(
      "grey.jpg", withIccProfile(encodeJpeg(testPicture(80, 48), {.colour = JpegColour::Grey}), icc));
  expectReference(input, [](int r, int g, int b) {
    return std::array<double, 3>{std::pow(r / 255.0, 1.8), std::pow(g / 255.0, 1.8),
                                 std::pow(b / 255.0, 1.8)};
  });
}

// A version 2 profile of `deviceClass` whose only conversion is a lookup table from `inputs`
// channels of `space` to Lab, `points` per side, filled by `sampler`.
QByteArray lookupTableProfile(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature space, int inputs,
                              int points, cmsSAMPLER16 sampler) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, deviceClass);
  cmsSetColorSpace(profile, space);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* toLab = cmsPipelineAlloc(nullptr, static_cast<cmsUInt32Number>(inputs), 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(points),
                                           static_cast<cmsUInt32Number>(inputs), 3, nullptr);
  cmsStageSampleCLut16bit(table, sampler, nullptr, 0);
  cmsPipelineInsertStage(toLab, cmsAT_BEGIN, table);
  cmsWriteTag(profile, cmsSigAToB0Tag, toLab);
  cmsPipelineFree(toLab);
  return savedProfile(profile);
}

// An RGB profile built on a lookup table (no curves and matrix), made with lcms2: a 17-point
// table of the Lab colours of sRGB with red and blue swapped, written out here from the sRGB
// formula and CIE Lab. The swap shows that the profile, not sRGB, was followed.
QByteArray srgbTableProfile() {
  return lookupTableProfile(
      cmsSigInputClass, cmsSigRgbData, 3, 17,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        // sRGB to XYZ adapted to D50 (the Bradford-adapted sRGB matrix), then Lab.
        static const double m[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                                    0.0606169, 0.0139322, 0.0971045, 0.7141733};
        double lin[3];
        for (int c = 0; c < 3; ++c) {
          const double v = in[2 - c] / 65535.0;
          lin[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        const double white[3] = {0.9642, 1.0, 0.8249};
        double f[3];
        for (int r = 0; r < 3; ++r) {
          const double t = (m[3 * r] * lin[0] + m[3 * r + 1] * lin[1] + m[3 * r + 2] * lin[2]) / white[r];
          f[r] = t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
        }
        const cmsCIELab lab{116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
        cmsFloat2LabEncodedV2(out, &lab);
        return TRUE;
      });
}

TEST_F(LinearLight, TableProfileGoesThroughLcmsOnBothRoads) {
  const QString input =
      writeJpeg("table.jpg", withIccProfile(encodeJpeg(testPicture(96, 64), {}), srgbTableProfile()));
  ConversionJob job;
  const QByteArray general = convert(ConversionRoad::General, input, settings_, &job);
  EXPECT_EQ(job.lastProfileProblem, "");
  EXPECT_TRUE(general == convert(ConversionRoad::Automatic, input, settings_));
  ASSERT_TRUE(writeBytes(path("result.hdr"), general));
  const BitmapPtr hdr = loadHdr(path("result.hdr"));
  const BitmapPtr jpeg = loadJpeg(input);
  ASSERT_TRUE(hdr && jpeg);
  // The table's interpolation and 16-bit Lab leave about a percent of the largest channel.
  double worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      const RgbF s = pixelF(hdr.get(), x, y);
      const Rgb p = pixel(jpeg.get(), x, y);
      const double want[3] = {srgbReference(p.blue), srgbReference(p.green), srgbReference(p.red)};
      const double got[3] = {s.red, s.green, s.blue};
      const double largest = std::max({want[0], want[1], want[2], 0.05});
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - want[c]) / largest);
    }
  }
  EXPECT_LT(worst, 0.02);
}

TEST_F(LinearLight, AnUnusableProfileIsReportedAndSrgbUsed) {
  const QString input =
      writeJpeg("broken.jpg", withIccProfile(encodeJpeg(testPicture(64, 48), {}), QByteArray(300, 'x')));
  expectReference(input, kSrgb);
  for (const ConversionRoad road : {ConversionRoad::General, ConversionRoad::Automatic}) {
    ConversionJob job;
    convert(road, input, settings_, &job);
    EXPECT_FALSE(job.lastProfileProblem.empty());
  }
  // A grey JPEG with a colour profile is as unusable.
  const QString grey = writeJpeg(
      "grey.jpg",
      withIccProfile(encodeJpeg(testPicture(64, 48), {.colour = JpegColour::Grey}), adobeRgbProfile()));
  expectReference(grey, kSrgb);
}

TEST_F(LinearLight, CmykPhotosBecomeLinearFromTheirRgb) {
  streams_ = false;  // CMYK always goes through the whole image
  for (const JpegColour colour : {JpegColour::Cmyk, JpegColour::Ycck}) {
    const QString input = writeJpeg("cmyk.jpg", encodeJpeg(testPicture(64, 48), {.colour = colour}));
    expectReference(input, kSrgb);
    // An RGB profile does not fit CMYK samples: reported, and the RGB of the decoder used.
    const QString withRgbProfile =
        writeJpeg("cmyk_rgb_profile.jpg",
                  withIccProfile(encodeJpeg(testPicture(64, 48), {.colour = colour}), adobeRgbProfile()));
    expectReference(withRgbProfile, kSrgb);
    ConversionJob job;
    convert(ConversionRoad::General, withRgbProfile, settings_, &job);
    EXPECT_FALSE(job.lastProfileProblem.empty());
  }
}

TEST_F(LinearLight, FrameColoursAreSrgbInLinearLight) {
  settings_.frame.doFrame = 1;
  settings_.frame.solidLeft = settings_.frame.solidRight = settings_.frame.solidTop =
      settings_.frame.solidBottom = 8;
  settings_.frame.solidLeftColor = settings_.frame.solidRightColor = QStringLiteral("C86432");
  settings_.frame.solidTopColor = settings_.frame.solidBottomColor = QStringLiteral("C86432");
  settings_.frame.solidOpacity = 255;
  streams_ = false;
  const QByteArray plain = encodeJpeg(testPicture(64, 48), {});
  const std::array<double, 3> want = {srgbReference(0xC8), srgbReference(0x64), srgbReference(0x32)};
  for (const bool profiled : {false, true}) {
    SCOPED_TRACE(profiled);
    const QString input =
        writeJpeg("framed.jpg", profiled ? withIccProfile(plain, adobeRgbProfile()) : plain);
    ASSERT_TRUE(writeBytes(path("result.hdr"), convert(ConversionRoad::General, input, settings_)));
    const BitmapPtr hdr = loadHdr(path("result.hdr"));
    ASSERT_TRUE(hdr);
    const RgbF corner = pixelF(hdr.get(), 2, 2);
    // Exact without a profile; within the rounding of the photo's 8-bit samples with one.
    const double tolerance = profiled ? 0.02 : 0.004;
    EXPECT_NEAR(corner.red, want[0], tolerance * want[0] + 0.002);
    EXPECT_NEAR(corner.green, want[1], tolerance * want[1] + 0.002);
    EXPECT_NEAR(corner.blue, want[2], tolerance * want[2] + 0.002);
  }
}

TEST_F(LinearLight, OffByDefaultTheFileIsThePlainOne) {
  settings_ = defaultSettings();
  const QString input =
      writeJpeg("adobe.jpg", withIccProfile(encodeJpeg(testPicture(96, 64), {}), adobeRgbProfile()));
  const Reference plain = [](int r, int g, int b) {
    return std::array<double, 3>{r / 255.0, g / 255.0, b / 255.0};
  };
  expectReference(input, plain);
  // Only linear light uses the profile; the file is the one of a profile-less JPEG.
  const QString bare = writeJpeg("bare.jpg", encodeJpeg(testPicture(96, 64), {}));
  EXPECT_TRUE(convert(ConversionRoad::Automatic, input, settings_) ==
              convert(ConversionRoad::Automatic, bare, settings_));
}

}  // namespace

namespace {

// A CMYK output profile made with lcms2 whose table ignores the coloured inks: lightness
// L* = 100 (1 - K), no colour. Cyan ink reads as white, which no profile-less conversion gives.
QByteArray blackInkOnlyCmykProfile() {
  return lookupTableProfile(cmsSigOutputClass, cmsSigCmykData, 4, 2,
                            [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
                              cmsCIELab lab{100.0 * (1.0 - in[3] / 65535.0), 0.0, 0.0};
                              cmsFloat2LabEncodedV2(out, &lab);
                              return TRUE;
                            });
}

TEST_F(LinearLight, CmykProfileGivesItsColours) {
  streams_ = false;
  QImage cyan(32, 32, QImage::Format_RGB32);
  cyan.fill(QColor(0, 255, 255));
  const QString input = writeJpeg(
      "cyan.jpg", withIccProfile(encodeJpeg(cyan, {.colour = JpegColour::Cmyk}), blackInkOnlyCmykProfile()));
  ConversionJob job;
  ASSERT_TRUE(writeBytes(path("result.hdr"), convert(ConversionRoad::General, input, settings_, &job)));
  EXPECT_TRUE(job.lastProfileProblem.empty()) << job.lastProfileProblem;
  const BitmapPtr hdr = loadHdr(path("result.hdr"));
  ASSERT_TRUE(hdr);
  // No black ink: white, within the rounding of the 8-bit sRGB samples the profile gives first.
  const double y = 1.0;
  const RgbF p = pixelF(hdr.get(), 16, 16);
  EXPECT_NEAR(p.red, y, 0.02 * y);
  EXPECT_NEAR(p.green, y, 0.02 * y);
  EXPECT_NEAR(p.blue, y, 0.02 * y);
}

}  // namespace
