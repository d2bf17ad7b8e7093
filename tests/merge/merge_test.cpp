// Exposure merging against synthetic truth: Exif exposures, response recovery, alignment,
// ghosts, sizes, and the console road (with and without --merge).
#include "bracket_support.h"

#include "convert/bracket_groups.h"
#include "hdr/vector_level.h"
#include "merge/bracket_merge.h"
#include "merge/exposures.h"
#include "merge/preview.h"
#include "merge/resampling.h"
#include "merge/response.h"
#include "metadata/exif.h"
#include "support/program_runs.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Exif blocks through the bounded reader, then the exposures.
std::optional<double> stopsOf(const std::vector<uint8_t>& block) {
  ExifData exif;
  if (!parseExifBlock(block.data(), block.size(), exif)) return std::nullopt;
  const ExposureReading r = exposuresFromExif({exif});
  if (!r.ok) return std::nullopt;
  return r.stops[0];
}

TEST(MergeExposures, FromExifTimesIsoFNumberAndBias) {
  constexpr double kNone = -2000;
  struct Case {
    double time, f;
    int iso;
    double bias;
    std::optional<double> stops;
  };
  for (const Case& c : {
           Case{1.0 / 64, kNone, -2000, kNone, -6.0},      // time only
           Case{1.0 / 64, 2.0, -2000, kNone, -8.0},        // f/2 takes 2 stops
           Case{1.0 / 64, 2.0, 400, kNone, -6.0},          // ISO 400 gives 2 back
           Case{1.0 / 64, kNone, -2000, 1.5, -6.0},        // a time wins over the bias
           Case{kNone, kNone, -2000, -1.5, -1.5},          // bias where the time is missing
           Case{kNone, 2.8, 200, kNone, std::nullopt},     // neither
           Case{0.0, kNone, -2000, kNone, std::nullopt},   // nonsense time, no bias
           Case{7200.0, kNone, -2000, 0.5, 0.5},           // two hours: nonsense, bias used
           Case{kNone, kNone, -2000, 40.0, std::nullopt},  // nonsense bias
       }) {
    const std::optional<double> s = stopsOf(exifBlock(c.time, c.f, c.iso, c.bias));
    ASSERT_EQ(s.has_value(), c.stops.has_value()) << c.time << " " << c.bias;
    if (s) {
      EXPECT_NEAR(*s, *c.stops, 1e-3) << c.time << " " << c.f << " " << c.iso << " " << c.bias;
    }
  }
  // ISO counts only when every frame has it; a frame without time or bias is named.
  ExifData a, b, none;
  a.exposureTime = 0.01, a.isoSpeed = 100;
  b.exposureTime = 0.04;
  ExposureReading r = exposuresFromExif({a, b});
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.stops[1] - r.stops[0], 2.0, 1e-9);
  r = exposuresFromExif({a, b, none});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.missing, 2);
}

// Comparagrams of frames rendered straight from the scene (no JPEG), for the response alone.
std::vector<Comparagram> pairsOf(const std::vector<std::vector<uint8_t>>& frames,
                                 const std::vector<double>& stops) {
  std::vector<Comparagram> pairs;
  for (size_t i = 0; i < frames.size(); ++i)
    for (size_t j = i + 1; j < frames.size(); ++j) {
      pairs.emplace_back();
      pairs.back().stops = stops[j] - stops[i];
      for (size_t p = 0; p < frames[i].size(); ++p)
        pairs.back().add(static_cast<int>(p % 3), frames[i][p], frames[j][p]);
    }
  return pairs;
}

TEST(MergeResponse, RecoversAnSCurveFromThreeAndFromTwoFrames) {
  Scene scene;
  scene.width = 384;
  scene.height = 256;
  for (const std::vector<double>& stops : {std::vector<double>{-2, 0, 2}, std::vector<double>{0, 2}}) {
    std::vector<std::vector<uint8_t>> frames;
    for (double s : stops) frames.push_back(renderFrame({s, {}, scene}, sCurve));
    const ResponseRecovery r = recoverInverseResponse(pairsOf(frames, stops));
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_FALSE(r.srgbExplainsBest);
    // Compare the shape (log2 of light, up to one shift) with the truth over the codes in use.
    const auto truth = [](int code) {
      double lo = 0.0, hi = 1.0;
      for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (255.0 * sCurve(mid) < code ? lo : hi) = mid;
      }
      return std::log2(0.5 * (lo + hi));
    };
    const double shift = std::log2(r.response.channel[1][128]) - truth(128);
    for (int code = 40; code <= 230; code += 10)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(std::log2(r.response.channel[c][code]) - shift, truth(code), 0.12)
            << "code " << code << " channel " << c << " frames " << stops.size();
  }
  // The sRGB curve itself is kept as sRGB.
  std::vector<std::vector<uint8_t>> frames;
  for (double s : {-2.0, 0.0, 2.0}) frames.push_back(renderFrame({s, {}, scene}, srgbCurve));
  const ResponseRecovery r = recoverInverseResponse(pairsOf(frames, {-2, 0, 2}));
  EXPECT_TRUE(r.ok && r.srgbExplainsBest);
  // Equal exposures cannot determine a curve.
  EXPECT_FALSE(recoverInverseResponse(pairsOf({frames[1], frames[1]}, {0, 0})).ok);
}

// Curves of other shapes, from codes with noise of about a code (as JPEG leaves): the shape
// follows the formula and the three channels recover one curve, so that grey stays grey.
TEST(MergeResponse, RecoversCurvesOfOtherShapesWithTheChannelsInStep) {
  const auto logistic = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
  const struct {
    const char* name;
    Curve curve;
  } cases[] = {
      {"gamma 2.2", [](double x) { return std::pow(std::clamp(x, 0.0, 1.0), 1 / 2.2); }},
      {"log", [](double x) { return std::log2(1.0 + 64.0 * std::clamp(x, 0.0, 1.0)) / std::log2(65.0); }},
      {"S in log exposure",
       [&](double x) {
         const auto s = [&](double l) { return logistic((std::log2(l) + 3.0) / 1.4); };
         return (s(std::clamp(x, 1e-6, 1.0)) - s(1e-6)) / (s(1.0) - s(1e-6));
       }},
  };
  Scene scene;
  scene.width = 384;
  scene.height = 256;
  const std::vector<double> stops{-2, 0, 2};
  for (const auto& c : cases) {
    uint32_t seed = 12345;
    std::vector<std::vector<uint8_t>> frames;
    for (double s : stops) {
      frames.push_back(renderFrame({s, {}, scene}, c.curve));
      for (uint8_t& v : frames.back()) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 30) - 1;  // -1, 0, 1, 2: mean 1/2 around 0
        v = static_cast<uint8_t>(std::clamp(v + (noise == 2 ? 0 : noise), 0, 255));
      }
    }
    const ResponseRecovery r = recoverInverseResponse(pairsOf(frames, stops));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reason;
    ASSERT_FALSE(r.srgbExplainsBest) << c.name;
    const auto truth = [&](int code) {
      double lo = 0.0, hi = 1.0;
      for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (255.0 * c.curve(mid) < code ? lo : hi) = mid;
      }
      return std::log2(0.5 * (lo + hi));
    };
    const auto rec = [&](int channel, int code) { return std::log2(r.response.channel[channel][code]); };
    const double shift = rec(1, 128) - truth(128);
    for (int code = 30; code <= 230; code += 10) {
      EXPECT_NEAR(rec(1, code) - shift, truth(code), 0.1) << c.name << ", code " << code;
      EXPECT_NEAR(rec(0, code), rec(1, code), 0.03) << c.name << ", code " << code;
      EXPECT_NEAR(rec(2, code), rec(1, code), 0.03) << c.name << ", code " << code;
    }
  }
}

class MergeFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
  // Writes the reference, the short and the long frame of `specs` with the sRGB curve.
  bool writeThreeFrames(const FrameSpec (&specs)[3], std::vector<BracketFrame>& frames) const {
    const char* names[] = {"ref.jpg", "short.jpg", "long.jpg"};
    for (int k = 0; k < 3; ++k) {
      if (!writeFrame(path(names[k]), specs[k], srgbCurve)) return false;
      frames.push_back({path(names[k]), specs[k].stops});
    }
    return true;
  }
  QTemporaryDir dir_;
};

TEST_F(MergeFiles, MergedRadianceMatchesTheTruth) {
  Scene scene;
  for (const auto& [curve, response] : {std::pair<Curve, ResponseMode>{srgbCurve, ResponseMode::Srgb},
                                        std::pair<Curve, ResponseMode>{sCurve, ResponseMode::Auto}}) {
    std::vector<BracketFrame> frames;
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg"};
    const double stops[] = {0, -2, 2};
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(writeFrame(path(names[k]), {stops[k], {}, scene}, curve));
      frames.push_back({path(names[k]), stops[k]});
    }
    FloatSink sink;
    BracketOptions options;
    options.response = response;
    const BracketReport report = mergeBracket(frames, 0, options, sink);
    ASSERT_EQ(report.status, BracketStatus::Ok);
    ASSERT_EQ(sink.width, scene.width);
    // Frames that did not move are not resampled.
    for (const RigidTransform& t : report.transforms)
      EXPECT_TRUE(t.dx == 0.0 && t.dy == 0.0 && t.angle == 0.0) << t.dx << " " << t.dy << " " << t.angle;
    // Recordable: from a code of about 8 in the longest frame to below clipping in the shortest.
    const double err = rmsStops(sink, scene, std::exp2(-2.0) * 0.003, std::exp2(2.0) * 0.9);
    EXPECT_LT(err, response == ResponseMode::Srgb ? 0.06 : 0.15) << static_cast<int>(response);
    // The plain sRGB assumption on the S-curve bracket is clearly worse: the test can fail.
    if (response == ResponseMode::Auto) {
      options.response = ResponseMode::Srgb;
      FloatSink wrong;
      ASSERT_EQ(mergeBracket(frames, 0, options, wrong).status, BracketStatus::Ok);
      EXPECT_GT(rmsStops(wrong, scene, std::exp2(-2.0) * 0.003, std::exp2(2.0) * 0.9), err + 0.05);
    }
  }
}

TEST_F(MergeFiles, AlignsAShiftedAndRotatedFrame) {
  Scene scene;
  const RigidTransform truth{3.4, -2.7, 0.5 * 3.14159265358979 / 180.0};
  ASSERT_TRUE(writeFrame(path("ref.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("moved.jpg"), {1.5, truth, scene}, srgbCurve));
  SmallImage ref, moved;
  ASSERT_EQ(decodePreview(path("ref.jpg"), 1, ref), JpegStatus::Ok);
  ASSERT_EQ(decodePreview(path("moved.jpg"), 1, moved), JpegStatus::Ok);
  const Alignment a = estimateAlignment(ref, moved);
  ASSERT_TRUE(a.ok);
  EXPECT_NEAR(a.transform.dx, truth.dx, 0.15);
  EXPECT_NEAR(a.transform.dy, truth.dy, 0.15);
  EXPECT_NEAR(a.transform.angle * 180 / 3.14159265358979, 0.5, 0.05);

  // Merged with and without alignment: aligned is close to the truth, unaligned is not.
  std::vector<BracketFrame> frames{{path("ref.jpg"), 0}, {path("moved.jpg"), 1.5}};
  BracketOptions options;
  options.response = ResponseMode::Srgb;
  options.deghost = false;
  FloatSink aligned, plain;
  ASSERT_EQ(mergeBracket(frames, 0, options, aligned).status, BracketStatus::Ok);
  options.align = false;
  ASSERT_EQ(mergeBracket(frames, 0, options, plain).status, BracketStatus::Ok);
  const auto inner = [](int x, int y) { return x > 12 && x < 244 && y > 12 && y < 180; };
  const double good = rmsStops(aligned, scene, 0.01, 0.9, inner);
  EXPECT_LT(good, 0.07);
  EXPECT_GT(rmsStops(plain, scene, 0.01, 0.9, inner), good + 0.05);
}

// Small bright lights in shadow, in frames that moved: resampling spreads a light into the dark
// pixels around it, where the reference shows shadow; the test against the reference keeps the
// shadow there.
TEST_F(MergeFiles, LightsBesideShadowStayInPlaceInMovedFrames) {
  Scene scene;
  scene.lamps = true;
  const FrameSpec specs[] = {{0, {}, scene}, {-2, {1.6, -0.7, 0.0}, scene}, {2, {-1.3, 2.4, 0.0}, scene}};
  std::vector<BracketFrame> frames;
  ASSERT_TRUE(writeThreeFrames(specs, frames));
  BracketOptions options;
  options.response = ResponseMode::Srgb;
  FloatSink tested, untested;
  ASSERT_EQ(mergeBracket(frames, 0, options, tested).status, BracketStatus::Ok);
  options.deghost = false;
  ASSERT_EQ(mergeBracket(frames, 0, options, untested).status, BracketStatus::Ok);
  // The shadow within three pixels of a light.
  const auto aroundLights = [&](int x, int y) {
    if (y < scene.height / 2 + 4 || x < 8 || x > scene.width / 2 || y > scene.height - 8) return false;
    const int dx = x % 16 - 8, dy = y % 16 - 8;
    const bool inside = dx >= 0 && dx < 2 && dy >= 0 && dy < 2;
    return !inside && dx >= -3 && dx < 5 && dy >= -3 && dy < 5;
  };
  const double good = rmsStops(tested, scene, 1e-4, 0.9, aroundLights);
  EXPECT_LT(good, 0.2);
  EXPECT_GT(rmsStops(untested, scene, 1e-4, 0.9, aroundLights), good + 0.2);
}

// Resampling 6 x 6 codes: a flat patch stays flat and certain; across a step the value lies
// between the two sides, and the 2 x 2 samples nearest to the point give its span.
TEST(MergeResampling, ValueAndSpanOfTheNearestSamples) {
  struct Case {
    int stepColumn;  // columns from here on hold `high`, the others `low` (6: none)
    double tx, ty;
    uint8_t loExpected, hiExpected;
  };
  const Case cases[] = {{6, 0.0, 0.0, 40, 40},  {6, 0.37, 0.81, 40, 40}, {3, 0.5, 0.5, 40, 200},
                        {3, 0.1, 0.9, 40, 200}, {4, 0.5, 0.2, 40, 40},   {2, 0.9, 0.3, 200, 200}};
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> rows(6, std::vector<uint8_t>(18));
    for (auto& r : rows)
      for (int i = 0; i < 6; ++i)
        for (int ch = 0; ch < 3; ++ch) r[3 * i + ch] = static_cast<uint8_t>(i >= c.stepColumn ? 200 : 40);
    const uint8_t* rp[6];
    for (int j = 0; j < 6; ++j) rp[j] = rows[j].data();
    const int xs[6] = {0, 3, 6, 9, 12, 15};
    ResampledPixel px;
    resampleLanczos3(rp, xs, lanczos3.at(static_cast<float>(c.tx)), lanczos3.at(static_cast<float>(c.ty)),
                     px);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(px.lo[ch], c.loExpected) << c.stepColumn << " " << c.tx;
      EXPECT_EQ(px.hi[ch], c.hiExpected) << c.stepColumn << " " << c.tx;
      if (c.stepColumn == 6) {
        EXPECT_NEAR(px.code[ch], 40.0f, 1e-3f);
      }
    }
    // The step between the two nearest columns: at its middle, half way.
    if (c.stepColumn == 3 && c.tx == 0.5) {
      EXPECT_NEAR(px.code[0], 120.0f, 1.0f);
    }
  }
  // The trust: noise / (noise + spread^2 (span^2 - kNoiseSpan^2 variance) summed over the
  // channels); spans that noise explains leave it whole.
  const float lo[3] = {0.1f, 0.2f, 0.3f}, variance[3] = {0.001f, 0.002f, 0.001f};
  const float none[3] = {0.1f, 0.2f, 0.3f}, noisy[3] = {0.19f, 0.3f, 0.39f}, edge[3] = {0.9f, 0.2f, 0.3f};
  EXPECT_FLOAT_EQ(interpolationTrust(lo, none, variance, kEdgeSpread), 1.0f);
  EXPECT_FLOAT_EQ(interpolationTrust(lo, noisy, variance, kEdgeSpread), 1.0f);
  const float excess2 = kEdgeSpread * kEdgeSpread * (0.8f * 0.8f - kNoiseSpan * kNoiseSpan * 0.001f);
  EXPECT_NEAR(interpolationTrust(lo, edge, variance, kEdgeSpread), 0.004f / (0.004f + excess2), 1e-6f);
  EXPECT_LT(interpolationTrust(lo, edge, variance, kEdgeSpread), 0.5f);
}

// A hand-held bracket: frames shifted and turned by fractions of a pixel, small lights in
// shadow. Where a moved frame's value is interpolated across an edge it is uncertain and gives
// way to the reference's: the shadow beside the lights, which the reference records, stays
// close to the truth.
TEST_F(MergeFiles, MovedFramesGiveWayToTheReferenceAtEdges) {
  Scene scene;
  scene.lamps = true;
  const double degree = 3.14159265358979 / 180.0;
  const RigidTransform moves[][2] = {{{1.6, -0.7, 0.2 * degree}, {-1.3, 2.4, -0.3 * degree}},
                                     {{-2.5, 0.4, -0.4 * degree}, {0.6, -1.8, 0.1 * degree}}};
  const double stops[] = {0, -2, 2};
  const char* names[] = {"ref.jpg", "short.jpg", "long.jpg"};
  const auto near = [&](int x, int y, int from, int to) {
    const int dx = x % 16 - 8, dy = y % 16 - 8;
    return y >= scene.height / 2 + 4 && dx >= from && dx < to && dy >= from && dy < to;
  };
  // Within three pixels of a light, and away from the lights.
  const auto shadow = [&](int x, int y) {
    return x > 8 && x < scene.width / 2 && y < scene.height - 8 && near(x, y, -3, 5) && !near(x, y, 0, 2);
  };
  const auto elsewhere = [&](int x, int y) {
    return x > 12 && x < 244 && y > 12 && y < 180 && !near(x, y, -3, 5);
  };
  double shadowSum = 0.0;
  for (const auto& move : moves) {
    std::vector<BracketFrame> frames;
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(
          writeFrame(path(names[k]), {stops[k], k == 0 ? RigidTransform{} : move[k - 1], scene}, srgbCurve));
      frames.push_back({path(names[k]), stops[k]});
    }
    BracketOptions options;
    options.response = ResponseMode::Srgb;
    FloatSink sink;
    ASSERT_EQ(mergeBracket(frames, 0, options, sink).status, BracketStatus::Ok);
    shadowSum += rmsStops(sink, scene, 1e-4, 0.9, shadow);
    EXPECT_LT(rmsStops(sink, scene, std::exp2(-2.0) * 0.003, std::exp2(2.0) * 0.9, elsewhere), 0.03);
  }
  // Steady, the same bracket gives 0.02 stops there; moved frames weighted as if their
  // interpolation were exact, 0.13.
  EXPECT_LT(shadowSum / 2, 0.11);
}

// Small red lights whose red the reference clips, in frames that moved: only the short frame
// records the red, soft where it was interpolated; the reference's green and blue, which it
// records, keep the lights' brightness in place.
TEST_F(MergeFiles, TheReferencesUnclippedChannelsHoldLightsItClips) {
  Scene scene;
  scene.lamps = true;
  scene.lampRgb[0] = 3.0, scene.lampRgb[1] = 0.5, scene.lampRgb[2] = 0.2;
  const double degree = 3.14159265358979 / 180.0;
  const FrameSpec specs[] = {
      {0, {}, scene}, {-2, {1.6, -0.7, 0.2 * degree}, scene}, {2, {-1.3, 2.4, -0.3 * degree}, scene}};
  std::vector<BracketFrame> frames;
  ASSERT_TRUE(writeThreeFrames(specs, frames));
  BracketOptions options;
  options.response = ResponseMode::Srgb;
  FloatSink sink;
  ASSERT_EQ(mergeBracket(frames, 0, options, sink).status, BracketStatus::Ok);
  const auto lights = [&](int x, int y) {
    return y >= scene.height / 2 + 4 && x > 8 && x < scene.width / 2 && y < scene.height - 8 && x % 16 >= 8 &&
           x % 16 < 10 && y % 16 >= 8 && y % 16 < 10;
  };
  // 0.22 stops; from the short frame alone, 0.41.
  EXPECT_LT(rmsStops(sink, scene, 0.1, 10.0, lights), 0.3);
}

TEST_F(MergeFiles, AGhostTakesTheReferenceRadiance) {
  Scene there, moved;
  there.objectX = 60, there.objectY = 60, there.objectSize = 40;
  moved = there;
  moved.objectX = 150;
  ASSERT_TRUE(writeFrame(path("ref.jpg"), {0, {}, there}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("short.jpg"), {-1.5, {}, there}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("long.jpg"), {1.5, {}, moved}, srgbCurve));
  std::vector<BracketFrame> frames{{path("ref.jpg"), 0}, {path("short.jpg"), -1.5}, {path("long.jpg"), 1.5}};
  BracketOptions options;
  options.response = ResponseMode::Srgb;
  options.align = false;
  FloatSink clean, ghosted;
  ASSERT_EQ(mergeBracket(frames, 0, options, clean).status, BracketStatus::Ok);
  options.deghost = false;
  ASSERT_EQ(mergeBracket(frames, 0, options, ghosted).status, BracketStatus::Ok);
  // Where the long frame shows the object but the reference does not, and where the reference
  // shows it: the reference's scene.
  const auto objectAreas = [](int x, int y) {
    return y > 64 && y < 96 && ((x > 154 && x < 186) || (x > 64 && x < 96));
  };
  const double deghosted = rmsStops(clean, there, 0.003, 0.9, objectAreas);
  EXPECT_LT(deghosted, 0.1);
  EXPECT_GT(rmsStops(ghosted, there, 0.003, 0.9, objectAreas), deghosted + 0.2);
  // Elsewhere the two merges agree.
  EXPECT_LT(rmsStops(clean, there, 0.003, 0.9, [](int, int y) { return y > 120; }), 0.06);
}

// The rows and the ghost test are shared among threads and the still frames go eight pixels at
// once where the processor can: the result is the same to the bit whatever the number of
// threads and the vector level, with a ghost, a moved frame and a width that is no multiple of 8.
TEST_F(MergeFiles, TheSameResultWhateverTheThreadsAndTheVectorLevel) {
  Scene there, moved;
  there.width = 203;
  there.height = 131;
  there.objectX = 40, there.objectY = 40, there.objectSize = 30;
  there.lamps = true;
  moved = there;
  moved.objectX = 120;
  ASSERT_TRUE(writeFrame(path("ref.jpg"), {0, {}, there}, sCurve));
  ASSERT_TRUE(writeFrame(path("short.jpg"), {-2, {}, there}, sCurve));
  ASSERT_TRUE(writeFrame(path("long.jpg"), {2, {}, moved}, sCurve));
  ASSERT_TRUE(writeFrame(path("shifted.jpg"), {1, {2.6, -1.3, 0.0}, there}, sCurve));
  const std::vector<BracketFrame> still{{path("ref.jpg"), 0}, {path("short.jpg"), -2}, {path("long.jpg"), 2}};
  std::vector<BracketFrame> withMoved = still;
  withMoved.push_back({path("shifted.jpg"), 1});
  struct LevelBack {
    ~LevelBack() { setVectorLevel(bestVectorLevel()); }
  } levelBack;
  const std::vector<BracketFrame>* cases[] = {&still, &withMoved};
  for (const std::vector<BracketFrame>* frames : cases) {
    std::optional<std::vector<float>> first;
    for (const VectorLevel level : {VectorLevel::Scalar, bestVectorLevel()})
      for (const int threads : {1, 2, 3}) {
        ASSERT_TRUE(setVectorLevel(level));
        BracketOptions options;
        options.threads = threads;
        FloatSink sink;
        const BracketReport report = mergeBracket(*frames, 0, options, sink);
        ASSERT_EQ(report.status, BracketStatus::Ok);
        if (!first) {
          first = sink.rgb;
          continue;
        }
        ASSERT_EQ(sink.rgb.size(), first->size());
        EXPECT_TRUE(std::equal(sink.rgb.begin(), sink.rgb.end(), first->begin()))
            << frames->size() << " frames, level " << static_cast<int>(level) << ", " << threads
            << " threads";
      }
  }
}

TEST_F(MergeFiles, FramesOfAnotherSizeOrASingleFrameAreRefused) {
  Scene scene, small;
  small.width = 200;
  ASSERT_TRUE(writeFrame(path("a.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("b.jpg"), {2, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("small.jpg"), {-2, {}, small}, srgbCurve));
  FloatSink sink;
  BracketReport r =
      mergeBracket({{path("a.jpg"), 0}, {path("b.jpg"), 2}, {path("small.jpg"), -2}}, 0, {}, sink);
  EXPECT_EQ(r.status, BracketStatus::SizeMismatch);
  EXPECT_EQ(r.frame, 2);
  r = mergeBracket({{path("a.jpg"), 0}}, 0, {}, sink);
  EXPECT_EQ(r.status, BracketStatus::TooFewFrames);
  r = mergeBracket({{path("a.jpg"), 0}, {path("missing.jpg"), 2}}, 0, {}, sink);
  EXPECT_EQ(r.status, BracketStatus::CannotOpen);
  EXPECT_EQ(r.frame, 1);
}

// The sink takes the rows on its own thread while the next ones merge: a sink that refuses
// some rows stops the merge with SinkFailed, and it never sees rows after that.
TEST_F(MergeFiles, ASinkThatRefusesRowsStopsTheMerge) {
  class Refusing : public FloatSink {
   public:
    int calls = 0, refuseAt = 0;
    bool rows(const float* data, int count) override {
      ++calls;
      return calls < refuseAt && FloatSink::rows(data, count);
    }
  };
  Scene scene;
  ASSERT_TRUE(writeFrame(path("a.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("b.jpg"), {2, {}, scene}, srgbCurve));
  for (int refuseAt : {1, 3}) {
    Refusing sink;
    sink.refuseAt = refuseAt;
    const BracketReport r = mergeBracket({{path("a.jpg"), 0}, {path("b.jpg"), 2}}, 0, {}, sink);
    EXPECT_EQ(r.status, BracketStatus::SinkFailed) << refuseAt;
    EXPECT_EQ(sink.calls, refuseAt) << refuseAt;
  }
}

// The console road.
class MergeConsole : public MergeFiles {
 protected:
  struct Result {
    QString out, err;
    int status = -1;
  };
  Result run(QStringList arguments) const {
    QDir(dir_.path()).mkpath(QStringLiteral("run"));
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    QDir(dir_.path()).mkpath(QStringLiteral("out"));
    QFile::setPermissions(dir_.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUILLET_EXECUTABLE), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000)) return {};
    return {QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()), process.exitCode()};
  }
  QByteArray read(const QString& relative) const {
    QFile f(dir_.filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(MergeConsole, MergesByExifOrByMergeEvAndNamesProblemFiles) {
  Scene scene;
  // Exposure times in Exif, frames given out of order.
  ASSERT_TRUE(writeFrame(path("mid.jpg"), {0, {}, scene}, srgbCurve, exifBlock(1.0 / 8, 4.0, 100, 0)));
  ASSERT_TRUE(writeFrame(path("dark.jpg"), {-2, {}, scene}, srgbCurve, exifBlock(1.0 / 32, 4.0, 100, -2)));
  ASSERT_TRUE(writeFrame(path("bright.jpg"), {2, {}, scene}, srgbCurve, exifBlock(1.0 / 2, 4.0, 100, 2)));
  ASSERT_TRUE(writeFrame(path("noexif.jpg"), {2, {}, scene}, srgbCurve));
  Result r = run({"-i", "mid.jpg", "--merge=bright.jpg", "--merge=dark.jpg", "-o", "out", "-d"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("Merge exposures (EV): -7.00, -5.00, -9.00")))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("Merge Align: on\nMerge Deghost: on"))) << r.out.toStdString();
  const QByteArray byExif = read(QStringLiteral("out/mid.hdr"));
  ASSERT_FALSE(byExif.isEmpty());
  EXPECT_TRUE(byExif.contains("PRIMARIES=0.640 0.330 0.300 0.600 0.150 0.060 0.3127 0.3290\n"));

  // The same exposures by --merge-ev give the same file.
  r = run(
      {"-q", "-i", "mid.jpg", "--merge=noexif.jpg", "--merge=dark.jpg", "-o", "out", "--merge-ev=0,2,-2"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(read(QStringLiteral("out/mid.hdr")), byExif);

  // A frame without any exposure, a wrong count, another size.
  r = run({"-q", "-i", "mid.jpg", "--merge=noexif.jpg", "-o", "out"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("noexif.jpg"))) << (r.out + r.err).toStdString();
  r = run({"-q", "-i", "mid.jpg", "--merge=dark.jpg", "-o", "out", "--merge-ev=0,-2,2"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("merge-ev"))) << (r.out + r.err).toStdString();
  Scene narrow;
  narrow.width = 200;
  ASSERT_TRUE(writeFrame(path("narrow.jpg"), {2, {}, narrow}, srgbCurve, exifBlock(1.0 / 15, 4.0, 100, 2)));
  r = run({"-q", "-i", "mid.jpg", "--merge=narrow.jpg", "-o", "out"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.err.contains(QStringLiteral("narrow.jpg"))) << r.err.toStdString();
  // A step of the chain is refused, not ignored.
  r = run({"-q", "-i", "mid.jpg", "--merge=dark.jpg", "-o", "out", "--gamma=2.2"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("colour correction"))) << r.out.toStdString();
}

// The system gives no thread beyond the run's worker (each new thread asks for a stack as large
// as the stack limit, which the address-space limit refuses): the merge runs on that one thread
// and writes the same file, where it used to end on an uncaught exception.
TEST_F(MergeConsole, WithoutSpareThreadsTheMergeRunsOnOneAndWritesTheSameFile) {
  if (kSanitized) GTEST_SKIP() << "needs an address-space limit";
  Scene scene;
  ASSERT_TRUE(writeFrame(path("m.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("d.jpg"), {-2, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("b.jpg"), {2, {}, scene}, srgbCurve));
  const QStringList arguments{"-q", "-i", "m.jpg", "--merge=d.jpg", "--merge=b.jpg", "--merge-ev=0,-2,2",
                              "-o", "out"};
  ASSERT_EQ(run(arguments).status, 0);
  const QByteArray threaded = read(QStringLiteral("out/m.hdr"));
  ASSERT_FALSE(threaded.isEmpty());
  ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("out/m.hdr"))));

  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("logs")));
  std::vector<QByteArray> raw;
  for (const QString& a : arguments) raw.push_back(a.toUtf8());
  const rlim_t gigabyte = rlim_t{1} << 30;
  const ProgramResult limited = runChild(
      QUILLET_EXECUTABLE, raw, dir_.path(),
      ChildLimits{
          .fileSize = {}, .fileSizeSignal = false, .stack = 4 * gigabyte, .addressSpace = 6 * gigabyte});
  EXPECT_EQ(limited.status, 0) << limited.err.toStdString();
  EXPECT_EQ(read(QStringLiteral("out/m.hdr")), threaded);
}

// Radiance pixels of a file, top row first.
std::vector<float> readRadiance(const QString& file, int& width, int& height) {
  FIBITMAP* b = FreeImage_Load(FIF_HDR, QFile::encodeName(file).constData(), 0);
  std::vector<float> v;
  if (b == nullptr) return v;
  width = static_cast<int>(FreeImage_GetWidth(b));
  height = static_cast<int>(FreeImage_GetHeight(b));
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(b, height - 1 - y));
    for (int x = 0; x < width; ++x) v.insert(v.end(), {line[x].red, line[x].green, line[x].blue});
  }
  FreeImage_Unload(b);
  return v;
}

TEST_F(MergeConsole, FlipsAndResizingApplyToTheMergedImage) {
  Scene scene;
  ASSERT_TRUE(writeFrame(path("m.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("d.jpg"), {-2, {}, scene}, srgbCurve));
  const QStringList base{"-q", "-i", "m.jpg", "--merge=d.jpg", "--merge-ev=0,-2", "-o", "out"};
  ASSERT_EQ(run(base).status, 0);
  int w = 0, h = 0, fw = 0, fh = 0;
  const std::vector<float> plain = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), w, h);
  ASSERT_EQ(w, scene.width);
  Result r = run(base + QStringList{"--flip-horizontal"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::vector<float> flipped = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), fw, fh);
  ASSERT_EQ(fw, w);
  ASSERT_EQ(fh, h);
  double worst = 0.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const float a = plain[(static_cast<size_t>(y) * w + x) * 3 + c];
        const float b = flipped[(static_cast<size_t>(y) * w + (w - 1 - x)) * 3 + c];
        worst = std::max(worst, static_cast<double>(std::abs(a - b) / std::max(a, 1e-6f)));
      }
  EXPECT_LT(worst, 0.01);  // within the RGBE rounding
  r = run(base + QStringList{"--width=128", "--height=96"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString();
  readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), fw, fh);
  EXPECT_EQ(fw, 128);
  EXPECT_EQ(fh, 96);
  // The advanced rotation by 90 degrees keeps the size and turns about the centre (128, 96),
  // counter-clockwise as FreeImage turns with the bottom row first: pixel (x, y), counted from
  // the bottom, shows (128 + y - 96, 96 - x + 128) where that lies inside.
  r = run(base + QStringList{"--rotation=90", "--rotation-type=advanced"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::vector<float> turned = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), fw, fh);
  ASSERT_EQ(fw, w);
  ASSERT_EQ(fh, h);
  const auto bottomUp = [&](const std::vector<float>& v, int x, int y, int c) {
    return v[(static_cast<size_t>(h - 1 - y) * w + x) * 3 + c];
  };
  worst = 0.0;
  int compared = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = 128 + y - 96, sy = 96 - x + 128;
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
      ++compared;
      for (int c = 0; c < 3; ++c) {
        const float a = bottomUp(turned, x, y, c), b = bottomUp(plain, sx, sy, c);
        worst = std::max(worst, static_cast<double>(std::abs(a - b) / std::max(b, 1e-6f)));
      }
    }
  EXPECT_GT(compared, w * h / 2);
  EXPECT_LT(worst, 0.01);
}

// A frame stored turned by 90 degrees counter-clockwise's undoing (orientation 8): the pixels of
// `from` turned a quarter clockwise, written at the best quality with that Exif orientation.
bool writeStoredTurned(const std::string& from, const std::string& to) {
  FIBITMAP* picture = FreeImage_Load(FIF_JPEG, from.c_str(), JPEG_ACCURATE);
  if (picture == nullptr) return false;
  FIBITMAP* turned = FreeImage_Rotate(picture, -90);
  FreeImage_Unload(picture);
  if (turned == nullptr) return false;
  const bool saved =
      FreeImage_Save(FIF_JPEG, turned, to.c_str(), JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444) != 0;
  FreeImage_Unload(turned);
  QFile file(QString::fromStdString(to));
  if (!saved || !file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  file.close();
  const std::vector<uint8_t> tiff = exifBlock(-1000, -1000, -1000, -1000, {}, 8);
  QByteArray app1("Exif\0\0", 6);
  app1.append(reinterpret_cast<const char*>(tiff.data()), static_cast<qsizetype>(tiff.size()));
  const int length = static_cast<int>(app1.size()) + 2;
  app1.prepend(static_cast<char>(length & 0xFF));
  app1.prepend(static_cast<char>(length >> 8));
  app1.prepend("\xFF\xE1", 2);
  bytes.insert(2, app1);  // right after SOI
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bracket that the camera turned alike (portrait) merges as stored and the result turns
// upright; a frame stored turned unlike the reference is turned like it first, and one whose
// upright size differs is refused by name.
TEST_F(MergeConsole, FramesTurnedAlikeMergeAndTheResultStandsUpright) {
  Scene scene;
  ASSERT_TRUE(writeFrame(path("m.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("d.jpg"), {-2, {}, scene}, srgbCurve));
  ASSERT_TRUE(
      writeFrame(path("m6.jpg"), {0, {}, scene}, srgbCurve, exifBlock(-1000, -1000, -1000, -1000, {}, 6)));
  ASSERT_TRUE(
      writeFrame(path("d6.jpg"), {-2, {}, scene}, srgbCurve, exifBlock(-1000, -1000, -1000, -1000, {}, 6)));
  ASSERT_EQ(run({"-q", "-i", "m.jpg", "--merge=d.jpg", "--merge-ev=0,-2", "-o", "out"}).status, 0);
  int w = 0, h = 0, tw = 0, th = 0;
  const std::vector<float> plain = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), w, h);
  const Result r = run({"-q", "-i", "m6.jpg", "--merge=d6.jpg", "--merge-ev=0,-2", "-o", "out"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::vector<float> turned = readRadiance(dir_.filePath(QStringLiteral("out/m6.hdr")), tw, th);
  ASSERT_EQ(tw, h);
  ASSERT_EQ(th, w);
  // Orientation 6: the stored picture turned 90 degrees clockwise.
  double worst = 0.0;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      for (int c = 0; c < 3; ++c) {
        const float a = turned[(static_cast<size_t>(y) * tw + x) * 3 + c];
        const float b = plain[(static_cast<size_t>(h - 1 - x) * w + y) * 3 + c];
        worst = std::max(worst, static_cast<double>(std::abs(a - b) / std::max(b, 1e-6f)));
      }
  EXPECT_LT(worst, 0.01);
  const Result mixed = run({"-q", "-i", "m.jpg", "--merge=d6.jpg", "--merge-ev=0,-2", "-o", "out"});
  EXPECT_NE(mixed.status, 0);
  EXPECT_TRUE(mixed.err.contains(QStringLiteral("d6.jpg"))) << mixed.err.toStdString();

  // d8.jpg stands upright as d.jpg does, stored a quarter turn away: the merge with it is the
  // merge with d.jpg, within the rewritten frames' rounding.
  ASSERT_TRUE(writeStoredTurned(path("d.jpg"), path("d8.jpg")));
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("out8")));
  const Result unlike = run({"-q", "-i", "m.jpg", "--merge=d8.jpg", "--merge-ev=0,-2", "-o", "out8"});
  ASSERT_EQ(unlike.status, 0) << unlike.out.toStdString() << unlike.err.toStdString();
  int uw = 0, uh = 0;
  const std::vector<float> fromTurned = readRadiance(dir_.filePath(QStringLiteral("out8/m.hdr")), uw, uh);
  ASSERT_EQ(uw, w);
  ASSERT_EQ(uh, h);
  double sum = 0.0;
  worst = 0.0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const double e = std::abs(fromTurned[i] - plain[i]) / std::max(plain[i], 1e-3f);
    sum += e;
    worst = std::max(worst, e);
  }
  EXPECT_LT(sum / static_cast<double>(plain.size()), 0.01);
  EXPECT_LT(worst, 0.1);
}

// A frame and a watermark over the merged image: covered pixels take the layer's sRGB colour in
// linear light, every other pixel stays as merged.
TEST_F(MergeConsole, FrameAndWatermarkBlendInLinearLight) {
  Scene scene;
  ASSERT_TRUE(writeFrame(path("m.jpg"), {0, {}, scene}, srgbCurve));
  ASSERT_TRUE(writeFrame(path("d.jpg"), {-2, {}, scene}, srgbCurve));
  const QStringList base{"-q", "-i", "m.jpg", "--merge=d.jpg", "--merge-ev=0,-2", "-o", "out"};
  ASSERT_EQ(run(base).status, 0);
  int w = 0, h = 0, fw = 0, fh = 0;
  const std::vector<float> plain = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), w, h);
  ASSERT_EQ(w, scene.width);

  Result r = run(base + QStringList{"--fr-solid-left=9", "--fr-solid-left-color=FF8000"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::vector<float> framed = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), fw, fh);
  ASSERT_EQ(fw, w);
  ASSERT_EQ(fh, h);
  const float orange[3] = {1.0f, static_cast<float>(std::pow((128 / 255.0 + 0.055) / 1.055, 2.4)), 0.0f};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3 + c;
        if (x < 9)
          // RGBE keeps steps of 1/256 of the largest channel.
          ASSERT_NEAR(framed[i], orange[c], 0.01) << x << ',' << y << ',' << c;
        else
          ASSERT_EQ(framed[i], plain[i]) << x << ',' << y << ',' << c;
      }

  r = run(base + QStringList{"--wm-text=HDR", "--wm-text-position=center", "--wm-font-size=40"});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::vector<float> marked = readRadiance(dir_.filePath(QStringLiteral("out/m.hdr")), fw, fh);
  ASSERT_EQ(marked.size(), plain.size());
  size_t changed = 0;
  for (size_t i = 0; i < plain.size(); ++i) changed += marked[i] != plain[i] ? 1 : 0;
  EXPECT_GT(changed, 30u);
  EXPECT_LT(changed, plain.size() / 4);
}

TEST_F(MergeConsole, WithoutMergeNothingChanges) {
  Scene scene;
  ASSERT_TRUE(writeFrame(path("one.jpg"), {0, {}, scene}, srgbCurve, exifBlock(1.0 / 60, 4.0, 100, 0)));
  Result r = run({"-q", "-i", "one.jpg", "-o", "out"});
  ASSERT_EQ(r.status, 0);
  const QByteArray plain = read(QStringLiteral("out/one.hdr"));
  ASSERT_FALSE(plain.isEmpty());
  EXPECT_FALSE(plain.contains("PRIMARIES"));
  // A single frame with merge settings but no --merge: the plain conversion, byte for byte.
  QFile::remove(dir_.filePath(QStringLiteral("out/one.hdr")));
  r = run(
      {"-q", "-i", "one.jpg", "-o", "out", "--merge-ev=0", "--merge-response=linear", "--merge-align=off"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(read(QStringLiteral("out/one.hdr")), plain);
}

}  // namespace

// Grouping a batch into brackets: by capture time and differing exposures, or by a fixed size.
TEST(BracketGroups, ByCaptureTimeAndDifferingExposureOrBySize) {
  const auto shot = [](double stops, double seconds) { return Shot{stops, seconds}; };
  const std::vector<Shot> shots = {
      shot(-2, 100.0),
      shot(0, 100.5),
      shot(2, 101.0),  // one bracket
      shot(-2, 104.0),
      shot(0, 105.0),             // a pause of 3 s starts another
      shot(0, 105.5),             // a repeated exposure starts another
      Shot{std::nullopt, 106.0},  // no exposure: alone
      shot(1, 200.0),
      Shot{1.0, std::nullopt},  // no capture time: alone
  };
  EXPECT_EQ(bracketsByCapture(shots), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}, {5}, {6}, {7}, {8}}));
  std::vector<Shot> long_run;
  for (int i = 0; i < 12; ++i) long_run.push_back(shot(i, 10.0 + i));
  EXPECT_EQ(bracketsByCapture(long_run, 2.0, 9).front().size(), 9u);
  EXPECT_EQ(bracketsOfSize(7, 3), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {6}}));
}

TEST_F(MergeConsole, BatchBracketsAreMergedAsSingleMergesWouldBe) {
  Scene scene;
  struct Frame {
    const char* name;
    double stops;
    double time;
    const char* captured;
  };
  const Frame frames[] = {
      {"1a.jpg", 0, 1.0 / 8, "2026:05:01 12:00:00"}, {"1b.jpg", -2, 1.0 / 32, "2026:05:01 12:00:01"},
      {"1c.jpg", 2, 1.0 / 2, "2026:05:01 12:00:01"}, {"2a.jpg", -2, 1.0 / 32, "2026:05:01 12:03:00"},
      {"2b.jpg", 0, 1.0 / 8, "2026:05:01 12:03:01"}, {"2c.jpg", 2, 1.0 / 2, "2026:05:01 12:03:02"},
      {"3.jpg", 0, 1.0 / 8, "2026:05:01 13:00:00"},
  };
  QDir(dir_.path()).mkpath(QStringLiteral("in"));
  QDir(dir_.path()).mkpath(QStringLiteral("single"));
  for (const Frame& f : frames)
    ASSERT_TRUE(writeFrame(path((std::string("in/") + f.name).c_str()), {f.stops, {}, scene}, srgbCurve,
                           exifBlock(f.time, 4.0, 100, -1000, f.captured)));
  // What single merges write, each named after its middle exposure.
  ASSERT_EQ(run({"-q", "-i", "in/1a.jpg", "--merge=in/1b.jpg", "--merge=in/1c.jpg", "-o", "single"}).status,
            0);
  ASSERT_EQ(run({"-q", "-i", "in/2b.jpg", "--merge=in/2a.jpg", "--merge=in/2c.jpg", "-o", "single"}).status,
            0);
  const QString in = QDir(dir_.path()).filePath(QStringLiteral("in"));
  const QString out = QDir(dir_.path()).filePath(QStringLiteral("out"));
  for (const char* grouping : {"--bracket=auto", "--bracket=3"}) {
    QDir(out).removeRecursively();
    const Result r = run({"--batch", grouping, "-o", out, in});
    EXPECT_EQ(r.status, 1) << grouping;  // the lone shot fails
    EXPECT_TRUE(r.out.contains("OK " + in + "/1a.jpg + " + in + "/1b.jpg + " + in + "/1c.jpg -> " + out +
                               "/1a.hdr\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("OK " + in + "/2a.jpg + " + in + "/2b.jpg + " + in + "/2c.jpg -> " + out +
                               "/2b.hdr\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("FAILED " + in + "/3.jpg: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("Conversion complete\nFiles converted: 2 of 3\n")) << r.out.toStdString();
    for (const char* name : {"1a.hdr", "2b.hdr"}) {
      const QByteArray single = read(QStringLiteral("single/") + name);
      ASSERT_FALSE(single.isEmpty());
      EXPECT_EQ(read(QStringLiteral("out/") + name), single) << grouping << ' ' << name;
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"1a.hdr", "2b.hdr"}));
  }
  // Numbered in bracket order; a name an earlier bracket has fails the later one.
  QDir(out).removeRecursively();
  Result r = run({"--batch", "-q", "--bracket=3", "--filename-mask=%n%.%ext%", "-o", "out", "in"});
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"00001.hdr", "00002.hdr"}));
  EXPECT_EQ(read(QStringLiteral("out/00002.hdr")), read(QStringLiteral("single/2b.hdr")));
  r = run({"--batch", "-q", "--bracket=3", "--filename-mask=same.%ext%", "-o", "out", "in/1a.jpg",
           "in/1b.jpg", "in/1c.jpg", "in/2a.jpg", "in/2b.jpg", "in/2c.jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("is already taken by an earlier bracket")) << r.err.toStdString();
  EXPECT_EQ(read(QStringLiteral("out/same.hdr")), read(QStringLiteral("single/1a.hdr")));
  // Without --batch, --bracket names what it needs.
  r = run({"-i", "in/1a.jpg", "--bracket=3", "-o", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.endsWith("Error: --bracket merges the inputs of a batch; add --batch\n"))
      << r.out.toStdString();
  // Wrong values are command-line errors.
  for (const char* bad : {"--bracket=1", "--bracket=10", "--bracket=many"}) {
    r = run({"--batch", bad, "-o", "out", "in"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, QStringLiteral("Error: Invalid bracket value\n")) << bad;
  }
}
