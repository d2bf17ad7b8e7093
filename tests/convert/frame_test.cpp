/*
 * Exercises the solid-frame step `frame` and the in-place `blendLayer`. `frameSettings` builds the
 * settings with each band in its own colour, `frame` runs over solid or noise bitmaps, and
 * `pixelAt` probes the result. The tests cover mitred corners, opacity, the output depth, and the
 * warning when the layer cannot be made. The bands must also match a FreeImage_Composite of the
 * whole layer built by `solidFrameLayer` and `bitmapFromLayer`. `noiseBitmap` and `samePixels`
 * make that match byte-exact, and the last tests check the resolution and metadata after a blend
 * and a null input.
 */
#include "convert/layer_bitmap.h"
#include "convert/layers.h"
#include "pixels.h"
#include "settings/choices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The grey differs from every band colour in each channel, so a probe tells band from inside at a
// tolerance of 1.
constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// Widths are in pixels; each side gets its own colour (top red, right green, bottom blue, left
// yellow) as six hex digits, so a probe shows which band covers a pixel.
Settings frameSettings(int left, int right, int top, int bottom) {
  Settings settings = defaultSettings();
  settings.frame.doFrame = stored(FrameType::Solid);
  settings.frame.solidLeft = left;
  settings.frame.solidRight = right;
  settings.frame.solidTop = top;
  settings.frame.solidBottom = bottom;
  settings.frame.solidTopColor = QStringLiteral("FF0000");
  settings.frame.solidRightColor = QStringLiteral("00FF00");
  settings.frame.solidBottomColor = QStringLiteral("0000FF");
  settings.frame.solidLeftColor = QStringLiteral("FFFF00");
  return settings;
}

// With 10-pixel bands, (7,2) lies nearer the top edge than the left one, so it takes the top's
// red, while (2,7) takes the left's yellow; (10,10) and (89,69) are the first and last inner
// pixels.
TEST(Frame, FourColoursMeetInMitredCorners) {
  const Settings settings = frameSettings(10, 10, 10, 10);
  BitmapPtr result = frame(solidBitmap(100, 80, kGrey), 100, 80, settings);
  ASSERT_TRUE(result);
  // A grey 24-bit input comes back as 24 bits at the same size.
  ASSERT_EQ(FreeImage_GetBPP(result.get()), 24u);
  ASSERT_EQ(FreeImage_GetWidth(result.get()), 100u);
  ASSERT_EQ(FreeImage_GetHeight(result.get()), 80u);

  struct Probe {
    int x, y;
    QRgb colour;
  };
  // Each corner square is split along its diagonal; the bands and the inside are plain.
  for (const Probe& p :
       {Probe{7, 2, kRed}, Probe{2, 7, kYellow},      // top-left
        Probe{92, 2, kRed}, Probe{97, 7, kGreen},     // top-right
        Probe{97, 72, kGreen}, Probe{92, 77, kBlue},  // bottom-right
        Probe{7, 77, kBlue}, Probe{2, 72, kYellow},   // bottom-left
        Probe{50, 0, kRed}, Probe{99, 40, kGreen}, Probe{50, 79, kBlue}, Probe{0, 40, kYellow},
        Probe{10, 10, kGrey}, Probe{89, 69, kGrey}, Probe{50, 40, kGrey}}) {
    // Each channel may differ by 1 from the expected colour.
    EXPECT_PIXEL_NEAR(pixelAt(result.get(), p.x, p.y), p.colour, 1) << " at " << p.x << "," << p.y;
  }
}

// Opacity 128 of 255 over black: white gives about 255 * 128 / 255 = 128 per channel and the blue
// band about 0,0,128, within 3.
TEST(Frame, OpacityBlendsAboutHalfWay) {
  Settings settings = frameSettings(10, 10, 10, 10);
  settings.frame.solidOpacity = 128;
  settings.frame.solidTopColor = QStringLiteral("FFFFFF");
  BitmapPtr result = frame(solidBitmap(60, 60, qRgb(0, 0, 0)), 60, 60, settings);
  ASSERT_TRUE(result);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 30, 4), qRgb(128, 128, 128), 3);
  // Row 55 lies in the bottom band, which covers rows 50 to 59 of a 60-row picture.
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 30, 55), qRgb(0, 0, 128), 3);
  // The inside is not blended at all, so the tolerance is 0.
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 30, 30), qRgb(0, 0, 0), 0);
}

// With only the top band set there is no corner to share: red spans every column of rows 0 to 9,
// row 10 is grey, and the other edges stay grey.
TEST(Frame, OnlyTopBandIsNotMitred) {
  const Settings settings = frameSettings(0, 0, 10, 0);
  BitmapPtr result = frame(solidBitmap(100, 80, kGrey), 100, 80, settings);
  ASSERT_TRUE(result);
  for (int x : {0, 1, 50, 98, 99}) {
    EXPECT_PIXEL_NEAR(pixelAt(result.get(), x, 0), kRed, 0) << x;
    EXPECT_PIXEL_NEAR(pixelAt(result.get(), x, 9), kRed, 0) << x;
    EXPECT_PIXEL_NEAR(pixelAt(result.get(), x, 10), kGrey, 0) << x;
  }
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 0, 79), kGrey, 0);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 99, 40), kGrey, 0);
}

// `doFrame` is the raw stored value; 1 is the one that draws bands here, 0 draws none, and 7 is
// unknown. Only "no frame" keeps the input depth; every other case ends at 24 bits, even with zero
// widths.
TEST(Frame, DepthAfterTheStep) {
  struct Case {
    const char* name;
    int doFrame;
    int widths;
    unsigned inputBpp;
    unsigned outputBpp;
  };
  for (const Case& c :
       {Case{"no frame keeps the depth", 0, 10, 8, 8}, Case{"zero widths still give 24 bits", 1, 0, 32, 24},
        Case{"greyscale input leaves as 24 bits", 1, 5, 8, 24},
        Case{"unknown frame type converts only", 7, 5, 8, 24}}) {
    Settings settings = frameSettings(c.widths, c.widths, c.widths, c.widths);
    settings.frame.doFrame = static_cast<int8_t>(c.doFrame);
    BitmapPtr input = solidBitmap(40, 30, kGrey);
    // The argument is evaluated before `reset`, so the converted copy exists before the old bitmap
    // is released.
    if (c.inputBpp == 8) input.reset(FreeImage_ConvertToGreyscale(input.get()));
    if (c.inputBpp == 32) input.reset(FreeImage_ConvertTo32Bits(input.get()));
    ASSERT_EQ(FreeImage_GetBPP(input.get()), c.inputBpp) << c.name;
    BitmapPtr result = frame(std::move(input), 40, 30, settings);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(FreeImage_GetBPP(result.get()), c.outputBpp) << c.name;
    // Without bands even the edge is untouched.
    const bool bands = c.doFrame == 1 && c.widths > 0;
    // The centre of 40 x 30 lies inside bands of width 5 and 10, so it is grey in every case.
    EXPECT_PIXEL_NEAR(pixelAt(result.get(), 20, 15), kGrey, 1) << c.name;
    if (!bands) {
      EXPECT_PIXEL_NEAR(pixelAt(result.get(), 0, 0), kGrey, 1) << c.name;
    }
  }
}

// A layer the drawing code cannot make (here a size no image may have) leaves the image unframed
// and says so.
TEST(Frame, ALayerThatCannotBeDrawnIsNoted) {
  std::vector<ConversionWarning> warnings;
  // 600000000 x 1 is a size no layer can be drawn at. The picture still comes back, unframed and
  // with exactly one FrameNotDrawn warning.
  BitmapPtr result = frame(solidBitmap(40, 30, kGrey), 600000000, 1, frameSettings(5, 5, 5, 5), &warnings);
  ASSERT_TRUE(result);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 0, 0), kGrey, 1);
  EXPECT_EQ(warnings, std::vector<ConversionWarning>{ConversionWarning::FrameNotDrawn});
  warnings.clear();
  // After clearing, a drawable size adds no warning, so warnings are added only on failure.
  ASSERT_TRUE(frame(solidBitmap(40, 30, kGrey), 40, 30, frameSettings(5, 5, 5, 5), &warnings));
  EXPECT_TRUE(warnings.empty());
}

// A picture with every pixel different, so a blend in the wrong place shows.
BitmapPtr noiseBitmap(int width, int height, unsigned seed) {
  // A fixed seed makes every run draw the same noise.
  std::mt19937 random(seed);
  BitmapPtr bitmap(FreeImage_Allocate(width, height, 24));
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
    // Only the 3 * width colour bytes of each row are filled; the cast keeps the low byte of each
    // 32-bit draw.
    for (int i = 0; i < 3 * width; ++i) row[i] = static_cast<BYTE>(random());
  }
  return bitmap;
}

// Compares size and depth first, then only the first width * bpp / 8 bytes of each row, so row
// padding is ignored; for example 101 pixels at 24 bits compare 303 bytes of a 304-byte row.
bool samePixels(FIBITMAP* a, FIBITMAP* b) {
  if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
      FreeImage_GetBPP(a) != FreeImage_GetBPP(b))
    return false;
  const unsigned bytes = FreeImage_GetWidth(a) * FreeImage_GetBPP(a) / 8;
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    if (std::memcmp(FreeImage_GetScanLine(a, static_cast<int>(y)),
                    FreeImage_GetScanLine(b, static_cast<int>(y)), bytes) != 0)
      return false;
  }
  return true;
}

// The frame is drawn band by band and blended where it covers: the pixels are those of one layer
// of the whole picture composited by FreeImage, for thin, thick, uneven, overlapping and
// translucent frames.
TEST(Frame, BandsGiveThePixelsOfOneWholeLayer) {
  struct Case {
    int width, height, left, right, top, bottom, opacity;
  };
  // The cases are thick equal bands and uneven bands with a zero right band at half opacity. They
  // also include no bands at all, bands wider than the picture (30 + 40 > 57, 20 + 25 > 33), a
  // zero top band, and a 7-row picture under 9-row bands.
  const Case cases[] = {
      {101, 67, 20, 20, 20, 20, 255}, {101, 67, 1, 0, 3, 7, 128}, {64, 48, 0, 0, 0, 0, 255},
      {57, 33, 30, 40, 20, 25, 200},  {40, 90, 5, 11, 0, 9, 77},  {300, 7, 2, 2, 9, 9, 255},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    Settings settings = frameSettings(c.left, c.right, c.top, c.bottom);
    settings.frame.solidOpacity = c.opacity;
    BitmapPtr picture = noiseBitmap(c.width, c.height, seed++);
    // The expected pixels come from one full-size layer composited over the picture as background.
    // The temporary from `bitmapFromLayer` lives until the end of the full expression, so its
    // `get()` stays valid inside the call.
    BitmapPtr expected(FreeImage_Composite(
        bitmapFromLayer(solidFrameLayer(c.width, c.height, settings.frame, QRect(0, 0, c.width, c.height)))
            .get(),
        FALSE, nullptr, picture.get()));
    // `frame` takes ownership of its bitmap, so it gets a clone and `picture` stays intact.
    BitmapPtr framed = frame(BitmapPtr(FreeImage_Clone(picture.get())), c.width, c.height, settings);
    ASSERT_TRUE(expected && framed);
    EXPECT_TRUE(samePixels(framed.get(), expected.get()))
        << c.width << "x" << c.height << " frame " << c.left << "," << c.right << "," << c.top << ","
        << c.bottom;
  }
}

// Blending in place gives FreeImage_Composite's pixels for every alpha, where the layer lies;
// the rest of the picture keeps its own.
TEST(Frame, BlendInPlaceIsFreeImagesComposite) {
  std::mt19937 random(7);
  // A 23 x 17 layer whose pixels are each transparent, opaque or in between, so every branch of
  // the blend is met.
  BitmapPtr layer(FreeImage_Allocate(23, 17, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  for (int y = 0; y < 17; ++y) {
    BYTE* row = FreeImage_GetScanLine(layer.get(), y);
    for (int x = 0; x < 23; ++x) {
      BYTE* pixel = row + 4 * x;
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<BYTE>(random());
      const unsigned kind = random() % 3;  // transparent, opaque or in between
      pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254);
    }
  }
  BitmapPtr picture = noiseBitmap(60, 40, 3);
  // The test relies on the fresh canvas being fully transparent, so Composite keeps the picture's
  // own pixels outside the pasted layer.
  BitmapPtr canvas(FreeImage_Allocate(60, 40, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  // An alpha above 255 makes FreeImage_Paste copy the layer without blending. At (30,12) the layer
  // ends at column 53 and row 29, inside 60 x 40.
  ASSERT_TRUE(FreeImage_Paste(canvas.get(), layer.get(), 30, 12, 256));
  BitmapPtr expected(FreeImage_Composite(canvas.get(), FALSE, nullptr, picture.get()));
  // Blends the layer into `picture` itself, with its top-left at (30,12).
  blendLayer(picture.get(), layer.get(), 30, 12);
  EXPECT_TRUE(samePixels(picture.get(), expected.get()));
}

// After blending in place the picture carries what FreeImage_Composite's new bitmap carries: its
// pixels, the resolution of a new bitmap, no metadata.
TEST(Frame, ABlendedPictureCarriesWhatACompositeWould) {
  BitmapPtr picture = noiseBitmap(20, 10, 5);
  // A resolution is set so the test can show whether the framed picture keeps it or takes a new
  // bitmap's.
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 11811);
  // `expected` is built before the comment is attached, so the composite starts from a picture
  // without metadata.
  BitmapPtr expected(FreeImage_Composite(
      bitmapFromLayer(solidFrameLayer(20, 10, frameSettings(2, 2, 2, 2).frame, QRect(0, 0, 20, 10))).get(),
      FALSE, nullptr, picture.get()));
  ASSERT_TRUE(FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, picture.get(), "Comment", "kept?"));
  BitmapPtr framed = frame(std::move(picture), 20, 10, frameSettings(2, 2, 2, 2));
  ASSERT_TRUE(framed && expected);
  EXPECT_TRUE(samePixels(framed.get(), expected.get()));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(framed.get()), FreeImage_GetDotsPerMeterX(expected.get()));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(framed.get()), FreeImage_GetDotsPerMeterY(expected.get()));
  EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_COMMENTS, framed.get()), 0u);
}

// A null bitmap gives a null result rather than a frame on nothing.
TEST(Frame, NoBitmapStaysNone) { EXPECT_FALSE(frame(nullptr, 10, 10, frameSettings(1, 1, 1, 1))); }

}  // namespace
