/*
 * Checks the image transform steps: resize, rotate, flip, colour adjustment, greyscale with
 * threshold, and output depth. Each test starts from defaultSettings(), changes only the switches
 * under test, feeds in a solid-colour bitmap from solidBitmap, and checks size, bit depth, image
 * type or pixel values. Most steps take a BitmapPtr by value and return one. The tests move the
 * bitmap in and compare the returned raw pointer with the original to tell a bitmap passed through
 * unchanged from one that was replaced. Pixel reads go through pixel() and pixelF(), which count
 * rows from the top.
 */
#include "convert/transforms.h"
#include "settings/choices.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// A width and height pair that EXPECT_EQ can compare directly, in the unsigned type that FreeImage
// reports.
struct Size {
  unsigned width, height;
  bool operator==(const Size&) const = default;
};
// Lets gtest print a failing Size as "WxH" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }
Size sizeOf(FIBITMAP* bitmap) { return {FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)}; }

// Units are 1 for percent and 0 for pixels; unit 2 matches neither. Percent results round halves
// to even: 50 % of 1001 is 500.5, giving 500, and 50 % of 1003 is 501.5, giving 502. With the
// aspect ratio kept, the width alone decides: 25 % of 1600 is 400, and 1200 × 400 / 1600 gives
// 300, so the 10-pixel height target is ignored. The large-only switch leaves 640x480 alone under
// an 800x600 target. It still resizes 1024x480, which exceeds the target in one side, to exactly
// 800x600 because the aspect switch is off.
TEST(Resize, TargetsUnitsAndModes) {
  struct Case {
    const char* name;
    int width, height;  // image
    int targetWidth, targetHeight;
    int8_t widthUnit, heightUnit, keepAspect, largeOnly;
    Size result;
  };
  const Case cases[] = {
      {"percent rounds half to even", 1001, 600, 50, 50, 1, 1, 0, 0, {500, 300}},
      {"percent rounds 0.5 up to even", 1003, 600, 50, 50, 1, 1, 0, 0, {502, 300}},
      {"pixels", 640, 480, 320, 100, 0, 0, 0, 0, {320, 100}},
      {"keep aspect, landscape", 1600, 1200, 800, 800, 0, 0, 1, 0, {800, 600}},
      {"keep aspect, portrait", 1200, 1600, 800, 800, 0, 0, 1, 0, {600, 800}},
      {"keep aspect, landscape uses the width only", 1600, 1200, 25, 10, 1, 0, 1, 0, {400, 300}},
      {"large images: smaller in both", 640, 480, 800, 600, 0, 0, 0, 1, {640, 480}},
      {"large images: larger in one", 1024, 480, 800, 600, 0, 0, 0, 1, {800, 600}},
      {"zero target", 640, 480, 0, 300, 0, 0, 0, 0, {640, 480}},
      {"negative target", 640, 480, -5, 10, 0, 0, 0, 0, {640, 480}},
      {"unknown unit", 640, 480, 50, 50, 2, 0, 0, 0, {640, 480}},
  };
  // Each case starts from fresh defaults, so no target or unit from an earlier case carries over.
  for (const Case& c : cases) {
    Settings settings = defaultSettings();
    settings.transform.doImageResize = 1;
    settings.transform.imageWidth = c.targetWidth;
    settings.transform.imageHeight = c.targetHeight;
    settings.transform.imageWidthUnit = c.widthUnit;
    settings.transform.imageHeightUnit = c.heightUnit;
    settings.transform.keepAspectRatio = c.keepAspect;
    settings.transform.imageResizeType = c.largeOnly;
    BitmapPtr bitmap = solidBitmap(c.width, c.height, 10, 20, 30);
    // The source width and height are passed beside the bitmap; the percent cases are computed
    // from these numbers.
    bitmap = resize(std::move(bitmap), c.width, c.height, settings);
    // Stops the case before sizeOf would dereference a null bitmap.
    ASSERT_TRUE(bitmap) << c.name;
    EXPECT_EQ(sizeOf(bitmap.get()), c.result) << c.name;
  }
}

TEST(Resize, SwitchedOffOrSameSizeKeepsTheBitmapAndTooLargeFails) {
  // doImageResize is not set here, so the 10x10 target must be ignored and the very same bitmap
  // must come back.
  Settings settings = defaultSettings();
  settings.transform.imageWidth = 10;
  settings.transform.imageHeight = 10;
  BitmapPtr bitmap = solidBitmap(64, 48, 1, 2, 3);
  FIBITMAP* original = bitmap.get();
  bitmap = resize(std::move(bitmap), 64, 48, settings);
  EXPECT_EQ(bitmap.get(), original);

  // With resizing on but the target equal to the current 64x48, the test expects the same pointer,
  // not a resampled copy.
  settings.transform.doImageResize = 1;
  settings.transform.imageWidth = 64;
  settings.transform.imageHeight = 48;
  bitmap = resize(std::move(bitmap), 64, 48, settings);
  EXPECT_EQ(bitmap.get(), original);

  // 100000 percent of 64 by 48 is far beyond the pixel limit: no bitmap, nothing allocated.
  settings.transform.imageWidthUnit = settings.transform.imageHeightUnit = stored(SizeUnit::Percent);
  settings.transform.imageWidth = settings.transform.imageHeight = 100000;
  EXPECT_FALSE(resize(std::move(bitmap), 64, 48, settings));
}

TEST(Resize, FilterTable) {
  const FREE_IMAGE_FILTER expected[] = {FILTER_BOX,        FILTER_BILINEAR, FILTER_BSPLINE, FILTER_BICUBIC,
                                        FILTER_CATMULLROM, FILTER_LANCZOS3, FILTER_BICUBIC};
  // Algorithms 0 to 6 map to the FreeImage filters in the table; both index 6 and the out-of-range
  // -1 are expected to give bicubic.
  for (int algorithm = 0; algorithm < 7; ++algorithm) EXPECT_EQ(resizeFilter(algorithm), expected[algorithm]);
  EXPECT_EQ(resizeFilter(-1), FILTER_BICUBIC);
}

// Builds settings with rotation switched on; `background` is a hex colour string and `type`
// selects the rotation mode.
Settings rotation(int degrees, int8_t type, const char* background) {
  Settings settings = defaultSettings();
  settings.transform.doImageRotation = 1;
  settings.transform.imageRotation = degrees;
  settings.transform.imageRotationType = type;
  settings.transform.imageRotationBackColor = QString::fromLatin1(background);
  return settings;
}

// Type 0 is expected to grow the canvas around a 45-degree turn and paint the uncovered corners
// with the background colour. The three-digit "FFF" is expected to give black corners rather than
// white. Type 1 keeps the 200x100 size, and its top-left corner still shows the image's grey 200.
TEST(Rotate, SimpleEnlargesWithBackgroundAdvancedKeepsSize) {
  struct Case {
    int8_t type;
    const char* background;
    bool enlarged;
    Rgb corner;
  };
  for (const Case& c : {Case{0, "FF8000", true, {255, 128, 0}}, Case{0, "FFF", true, {0, 0, 0}},
                        Case{1, "FF8000", false, {200, 200, 200}}}) {
    BitmapPtr bitmap = rotate(solidBitmap(200, 100, 200, 200, 200), rotation(45, c.type, c.background));
    ASSERT_TRUE(bitmap);
    const Size size = sizeOf(bitmap.get());
    if (c.enlarged) {
      EXPECT_GT(size.width, 200u);
      EXPECT_GT(size.height, 100u);
    } else {
      EXPECT_EQ(size, (Size{200, 100}));
    }
    // Row 0 is the top row, so this reads the top-left corner, which lies outside the turned
    // rectangle whenever the canvas grew.
    const Rgb corner = pixel(bitmap.get(), 0, 0);
    EXPECT_EQ(corner.red, c.corner.red) << c.background;
    EXPECT_EQ(corner.green, c.corner.green) << c.background;
    EXPECT_EQ(corner.blue, c.corner.blue) << c.background;
    // The centre stays inside the turned image in every case, so its red is always the fill value
    // 200.
    const Rgb centre =
        pixel(bitmap.get(), static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
    EXPECT_EQ(centre.red, 200);
  }
}

TEST(Rotate, QuarterTurnSwapsSize) {
  // A 90-degree turn in mode 0 swaps 200x100 into exactly 100x200, with no background border
  // added.
  BitmapPtr bitmap = rotate(solidBitmap(200, 100, 9, 9, 9), rotation(90, 0, "000000"));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(sizeOf(bitmap.get()), (Size{100, 200}));
}

TEST(Rotate, NoTurnLeavesTheBitmapUntouched) {
  Settings off = rotation(45, 0, "000000");
  off.transform.doImageRotation = 0;
  // A zero turn, a full 360-degree turn, and rotation switched off are each expected to return the
  // same pointer.
  for (const Settings& settings : {rotation(0, 0, "000000"), rotation(360, 1, "000000"), off}) {
    // FreeImage_ConvertToGreyscale makes a new bitmap; the temporary 24-bit source is freed at the
    // end of this statement and `grey` owns the copy.
    BitmapPtr grey(FreeImage_ConvertToGreyscale(solidBitmap(20, 10, 1, 2, 3).get()));
    FIBITMAP* original = grey.get();
    grey = rotate(std::move(grey), settings);
    EXPECT_EQ(grey.get(), original);
    // Still 8 bits, so an untouched bitmap is not widened to 24 bits on the way through.
    EXPECT_EQ(FreeImage_GetBPP(grey.get()), 8u);
  }
}

TEST(Flip, MirrorsInPlace) {
  Settings settings = defaultSettings();
  settings.transform.doImageFlipHorizontal = 1;
  settings.transform.doImageFlipVertical = 1;
  BitmapPtr bitmap = solidBitmap(4, 3, 0, 0, 0);
  const RGBQUAD white{255, 255, 255, 0};
  // FreeImage rows start at the bottom, so y = 2 in a 3-row bitmap is the top row.
  FreeImage_SetPixelColor(bitmap.get(), 0, 2, const_cast<RGBQUAD*>(&white));  // top-left
  // Works in place on the raw pointer. Flipping both ways moves the top-left pixel to column 3 of
  // the top-counted row 2, the bottom-right corner.
  flip(bitmap.get(), settings);
  EXPECT_EQ(pixel(bitmap.get(), 3, 2).red, 255);  // now bottom-right
  EXPECT_EQ(pixel(bitmap.get(), 0, 0).red, 0);
}

TEST(Colour, InversionNeedsTheCorrectionSwitch) {
  Settings settings = defaultSettings();
  settings.adjustment.imageInvert = 1;
  // Invert alone is ignored: without doImageColorCorrection the red channel stays at 10.
  BitmapPtr bitmap = adjustColours(solidBitmap(8, 8, 10, 100, 250), settings);
  EXPECT_EQ(pixel(bitmap.get(), 1, 1).red, 10);

  settings.adjustment.doImageColorCorrection = 1;
  bitmap = adjustColours(std::move(bitmap), settings);
  const Rgb inverted = pixel(bitmap.get(), 1, 1);
  // With the correction switch on, each channel becomes 255 minus its value: 10 → 245, 100 → 155,
  // 250 → 5.
  EXPECT_EQ(inverted.red, 245);
  EXPECT_EQ(inverted.green, 155);
  EXPECT_EQ(inverted.blue, 5);
}

TEST(Colour, GreyscaleThenThresholdGivesOneBitThenFloat) {
  Settings settings = defaultSettings();
  settings.adjustment.doImageGreyscale = 1;
  settings.adjustment.doImageThreshold = 1;
  settings.adjustment.imageThreshold = 128;
  // Grey 200 is above threshold 128, so after thresholding every pixel is expected to be on.
  BitmapPtr bitmap = greyscale(solidBitmap(16, 8, 200, 200, 200), settings);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), 8u);
  bitmap = threshold(std::move(bitmap), settings);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), 1u);

  // The empty paths are unused here; the job only supplies the hdr extension and the automatic
  // depth.
  ConversionJob job = hdrJob(QString(), QString());
  job.inputBpp = 24;
  bitmap = outputDepth(std::move(bitmap), job);
  ASSERT_TRUE(bitmap);
  // Although inputBpp is 24, an hdr job is expected to end at 96 bits and FIT_RGBF. The pixel that
  // was on becomes 1.0.
  EXPECT_EQ(job.outputBpp, 96);
  EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGBF);
  EXPECT_FLOAT_EQ(pixelF(bitmap.get(), 3, 3).red, 1.0f);
}

// Maps an output extension and target depth to the resulting bit depth and image type. For 16 bits
// it also checks the red mask: tga and ico use 555 and bmp uses 565.
TEST(OutputDepth, DepthTable) {
  struct Case {
    const char* extension;
    int32_t target;
    unsigned bpp;
    FREE_IMAGE_TYPE type;
    unsigned redMask;  // 0: not checked
  };
  const Case cases[] = {
      {"tga", 16, 16, FIT_BITMAP, FI16_555_RED_MASK},
      {"ico", 16, 16, FIT_BITMAP, FI16_555_RED_MASK},
      {"bmp", 16, 16, FIT_BITMAP, FI16_565_RED_MASK},
      {"png", 1, 1, FIT_BITMAP, 0},
      {"bmp", 4, 4, FIT_BITMAP, 0},
      {"jpg", 8, 8, FIT_BITMAP, 0},
      {"gif", 8, 8, FIT_BITMAP, 0},
      {"png", 32, 32, FIT_BITMAP, 0},
      {"png", 48, 48, FIT_RGB16, 0},
      {"hdr", 96, 96, FIT_RGBF, 0},
  };
  for (const Case& c : cases) {
    ConversionJob job;
    job.outputExtension = QString::fromLatin1(c.extension);
    job.outputBpp = c.target;
    // A fresh job and a fresh 16x16 red bitmap per case, converted from 24 bits to the target
    // depth.
    BitmapPtr bitmap = outputDepth(solidBitmap(16, 16, 255, 0, 0), job);
    ASSERT_TRUE(bitmap) << c.extension << " " << c.target;
    EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), c.bpp) << c.extension << " " << c.target;
    EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), c.type) << c.extension << " " << c.target;
    if (c.redMask != 0) {
      EXPECT_EQ(FreeImage_GetRedMask(bitmap.get()), c.redMask) << c.extension;
    }
  }

  // Same depth: the bitmap passes; an unknown depth yields none.
  ConversionJob job;
  job.outputExtension = QStringLiteral("bmp");
  job.outputBpp = 24;
  BitmapPtr bitmap = solidBitmap(4, 4, 1, 2, 3);
  FIBITMAP* original = bitmap.get();
  bitmap = outputDepth(std::move(bitmap), job);
  EXPECT_EQ(bitmap.get(), original);
  // 7 bits is not a depth in the table, so no bitmap comes back; a null input also yields null.
  job.outputBpp = 7;
  EXPECT_FALSE(outputDepth(std::move(bitmap), job));
  EXPECT_FALSE(outputDepth(nullptr, job));
}

// With automaticDepth set, outputDepth writes job.outputBpp from job.inputBpp: 8 stays 8 for a
// greyscale bitmap, and 24 gives 24.
TEST(OutputDepth, AutomaticDepthFollowsTheInput) {
  ConversionJob job;
  job.outputExtension = QStringLiteral("png");
  job.automaticDepth = 1;
  job.inputBpp = 8;
  BitmapPtr grey(FreeImage_ConvertToGreyscale(solidBitmap(4, 4, 1, 2, 3).get()));
  grey = outputDepth(std::move(grey), job);
  EXPECT_EQ(job.outputBpp, 8);
  EXPECT_EQ(FreeImage_GetBPP(grey.get()), 8u);
  job.inputBpp = 24;
  BitmapPtr colour = outputDepth(solidBitmap(4, 4, 1, 2, 3), job);
  EXPECT_EQ(job.outputBpp, 24);
}

}  // namespace
