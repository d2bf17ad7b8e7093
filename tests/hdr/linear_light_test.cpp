// Linear light on the Radiance side: the byte tables against the float rule applied to the sRGB
// formula written out here, the header's primaries line, and the ICC profile read from a JPEG
// split over several APP2 blocks.
#include "hdr/linear_light.h"
#include "hdr/hdr_test_support.h"
#include "hdr/jpeg_rows.h"
#include "hdr/rgbe_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string kCheetah = QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg";

float srgb(int sample) {
  const double v = sample / 255.0;
  return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

TEST(LinearLight, TablesGiveTheFloatRuleOfTheSrgbFormula) {
  for (const float ev : {0.0f, -1.0f, 3.3f}) {
    const ::LinearLight light({.linear = true, .exposure = ev}, {}, 3);
    const float scale = std::exp2(ev);
    int off = 0;
    for (int r = 0; r < 256; r += 3) {
      for (int g = 0; g < 256; g += 5) {
        for (int b = 0; b < 256; b += 7) {
          const Rgbe want = floatToRgbe(srgb(r) * scale, srgb(g) * scale, srgb(b) * scale);
          off += light.pixel(uint8_t(r), uint8_t(g), uint8_t(b)) == want ? 0 : 1;
        }
      }
    }
    EXPECT_EQ(off, 0) << ev;
  }
  // Rows in any byte order give the pixels.
  const ::LinearLight light({.linear = true}, {}, 3);
  const uint8_t bgrx[8] = {10, 200, 30, 0, 255, 0, 128, 0};
  uint8_t planes[8];
  light.rowToRgbe(bgrx, 2, 4, 2, 1, 0, {planes, planes + 2, planes + 4, planes + 6});
  const Rgbe first = light.pixel(30, 200, 10), second = light.pixel(128, 0, 255);
  EXPECT_EQ((Rgbe{planes[0], planes[2], planes[4], planes[6]}), first);
  EXPECT_EQ((Rgbe{planes[1], planes[3], planes[5], planes[7]}), second);
}

TEST(LinearLight, OffItIsTheValueOverTwoFiftyFive) {
  const ::LinearLight light({.linear = false, .exposure = 0.0f}, {}, 3);
  EXPECT_FALSE(light.statesPrimaries());
  EXPECT_FALSE(linearLightApplies({}));
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(light.pixel(uint8_t(v), uint8_t(255 - v), 7), rgbeFromBytes(uint8_t(v), uint8_t(255 - v), 7));
  }
}

TEST(LinearLight, TheHeaderStatesTheSrgbPrimaries) {
  const std::string plain = radianceHeader(4, 3);
  EXPECT_EQ(plain.find("PRIMARIES"), std::string::npos);
  const std::string linear = radianceHeader(4, 3, true);
  EXPECT_NE(
      linear.find("\nEXPOSURE=1\nPRIMARIES=0.640 0.330 0.300 0.600 0.150 0.060 0.3127 0.3290\n\n-Y 3 +X 4\n"),
      std::string::npos);
}

TEST(LinearLight, TheProfileIsReadFromItsBlocks) {
  TempDir dir;
  const std::string jpeg = readFile(kCheetah);
  std::string profile;
  for (int i = 0; i < 70000; ++i) profile += char('a' + i % 23);
  // Two APP2 blocks of 60000 and 10000 bytes, numbered 1 and 2 of 2.
  std::string blocks;
  for (int part = 0; part < 2; ++part) {
    const std::string chunk = profile.substr(part * 60000, part == 0 ? 60000 : 10000);
    const size_t length = chunk.size() + 2 + 14;
    blocks += std::string("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xff);
    blocks += std::string("ICC_PROFILE\0", 12) + char(part + 1) + char(2) + chunk;
  }
  const std::string path = dir.path("profiled.jpg");
  writeFile(path, jpeg.substr(0, 2) + blocks + jpeg.substr(2));
  const JpegProbe probe = probeJpeg(path);
  ASSERT_EQ(probe.status, JpegStatus::Ok);
  EXPECT_EQ(std::string(probe.icc.begin(), probe.icc.end()), profile);
  EXPECT_TRUE(probeJpeg(kCheetah).icc.empty());
  // lcms2 cannot read these bytes: the mapping says so and sRGB stands.
  std::string problem;
  const ::LinearLight light({.linear = true}, probe.icc, 3, &problem);
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(light.usesProfile());
  EXPECT_EQ(light.pixel(200, 100, 50), floatToRgbe(srgb(200), srgb(100), srgb(50)));
}

}  // namespace
