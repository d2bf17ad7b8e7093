// Placement, crop, rotation and image watermarks. Runs without a QGuiApplication on purpose:
// the console mode has none for image watermarks.
#include "convert/layer_bitmap.h"
#include "convert/layers.h"
#include "convert/watermark_parts.h"
#include "pixels.h"
#include "settings/choices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds an opaque one-colour ARGB32 layer and converts it through bitmapFromLayer, the same route
// that rendered watermark layers take.
BitmapPtr markOfSize(int width, int height, QRgb colour = qRgba(255, 0, 0, 255)) {
  QImage layer(width, height, QImage::Format_ARGB32);
  layer.fill(colour);
  return bitmapFromLayer(layer);
}

QSize sizeOf(FIBITMAP* bitmap) {
  return {static_cast<int>(FreeImage_GetWidth(bitmap)), static_cast<int>(FreeImage_GetHeight(bitmap))};
}

// Image watermark at the top-left with zero offsets, so the mark's top-left lands on the area
// origin unless a test changes it.
Settings imageWatermarkSettings(const QString& path) {
  Settings settings = defaultSettings();
  settings.watermark.doWatermark = stored(WatermarkType::Image);
  settings.watermark.image = path;
  settings.watermark.imagePosition = stored(WatermarkPosition::TopLeft);
  settings.watermark.imageXOffset = 0;
  settings.watermark.imageYOffset = 0;
  return settings;
}

// A fixture image of one colour, written with FreeImage in the given format.
QString writeSolidImage(const QTemporaryDir& dir, const QString& name, FREE_IMAGE_FORMAT format, int width,
                        int height, QRgb colour) {
  const QString path = dir.filePath(name);
  BitmapPtr bitmap = solidBitmap(width, height, colour);
  // JPEG is saved at superb quality so the solid colour survives compression closely; other
  // formats get flags 0.
  const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
  // EXPECT rather than ASSERT, since ASSERT cannot return from a function with a value; a failed
  // save is recorded and the path is still returned.
  EXPECT_TRUE(FreeImage_Save(format, bitmap.get(), path.toUtf8().constData(), flags));
  return path;
}

// Expects a 32-bit bitmap with straight alpha: the half-transparent pixel keeps its colour
// channels 10, 20, 30 and is not premultiplied. Reading back at the same x, y as the QImage shows
// the rows are placed correctly for pixelAt.
TEST(WatermarkLayer, HandsOverStraightAlphaBottomUp) {
  QImage layer(3, 2, QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  layer.setPixel(0, 0, qRgba(10, 20, 30, 40));
  layer.setPixel(2, 1, qRgba(200, 150, 100, 255));
  BitmapPtr bitmap = bitmapFromLayer(layer);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), 32u);
  EXPECT_EQ(pixelAt(bitmap.get(), 0, 0), qRgba(10, 20, 30, 40));
  EXPECT_EQ(pixelAt(bitmap.get(), 2, 1), qRgba(200, 150, 100, 255));
  EXPECT_EQ(qAlpha(pixelAt(bitmap.get(), 1, 0)), 0);
  // A null QImage gives no bitmap.
  EXPECT_FALSE(bitmapFromLayer(QImage()));
}

// Positions 0 to 8 run row by row through left, centre and right. With a 640x480 image and a
// 100x20 mark, centre x = (640 − 100) / 2 = 270 and middle y = (480 − 20) / 2 = 230. Right x = 640
// − 100 − 10 = 530 and bottom y = 480 − 20 − 10 = 450. Offsets push in from the anchored edge and
// are ignored on a centred axis. Position 9 falls back to (0, 0). A −5 offset moves outward: 640 −
// 100 + 5 = 545.
TEST(WatermarkPlacement, NinePositionsAndOffsets) {
  struct Case {
    int position;
    int xOffset, yOffset;
    QPoint expected;
  };
  // 640 x 480 image, 100 x 20 watermark.
  for (const Case& c : {Case{0, 10, 10, {10, 10}}, Case{1, 10, 10, {270, 10}}, Case{2, 10, 10, {530, 10}},
                        Case{3, 10, 10, {10, 230}}, Case{4, 10, 10, {270, 230}}, Case{5, 10, 10, {530, 230}},
                        Case{6, 10, 10, {10, 450}}, Case{7, 10, 10, {270, 450}}, Case{8, 10, 10, {530, 450}},
                        Case{9, 10, 10, {0, 0}}, Case{8, -5, 0, {545, 460}}}) {
    // The area is given as origin, size, position, and x and y offsets.
    const WatermarkArea area{0, 0, 640, 480, c.position, c.xOffset, c.yOffset};
    EXPECT_EQ(placeWatermark(area, 100, 20), c.expected) << "position " << c.position;
  }
  // Odd remainders truncate towards zero.
  EXPECT_EQ(placeWatermark({0, 0, 101, 51, 4, 0, 0}, 100, 20), QPoint(0, 15));
}

// The frame boundary narrows the area only when a frame is drawn. A 20-pixel solid frame on each
// side leaves 640 − 40 = 600 by 480 − 40 = 440, starting at (20, 20).
TEST(WatermarkPlacement, FrameBoundaryOnlyWithAFrame) {
  Settings settings = defaultSettings();
  settings.watermark.doWatermark = stored(WatermarkType::Text);
  settings.watermark.textBoundary = stored(WatermarkBoundary::Frame);
  settings.watermark.textPosition = stored(WatermarkPosition::TopLeft);
  settings.watermark.textXOffset = 0;
  settings.watermark.textYOffset = 0;
  settings.frame.solidLeft = settings.frame.solidRight = settings.frame.solidTop =
      settings.frame.solidBottom = 20;

  WatermarkArea area = watermarkArea(640, 480, settings);
  EXPECT_EQ(placeWatermark(area, 100, 20), QPoint(0, 0)) << "no frame drawn: the whole image";
  settings.frame.doFrame = stored(FrameType::Solid);
  area = watermarkArea(640, 480, settings);
  EXPECT_EQ(area.width, 600);
  EXPECT_EQ(area.height, 440);
  EXPECT_EQ(placeWatermark(area, 100, 20), QPoint(20, 20));
  // The image kind has its own boundary and anchor.
  settings.watermark.doWatermark = stored(WatermarkType::Image);
  settings.watermark.imageBoundary = stored(WatermarkBoundary::Image);
  area = watermarkArea(640, 480, settings);
  // (530, 450) is the bottom-right slot of the full image with 10-pixel offsets, so the image kind
  // uses its own default position and offsets, not the text settings changed above.
  EXPECT_EQ(placeWatermark(area, 100, 20), QPoint(530, 450));
}

// A 200x20 mark on a 100x80 image is cut to the room left after the offsets. At top-left with x
// offset 30 the width is 100 − 30 = 70. Centred with offsets 30 and 70 the mark is cut to 70 by 80
// − 70 = 10, and then centred: (100 − 70) / 2 = 15, (80 − 10) / 2 = 35.
TEST(WatermarkFit, CutsToTheAreaWithItsOffsets) {
  struct Case {
    int position;
    int xOffset, yOffset;
    QSize expectedSize;
    QPoint expectedAt;
  };
  // A 200 x 20 watermark on a 100 x 80 image.
  for (const Case& c : {Case{0, 0, 0, {100, 20}, {0, 0}}, Case{4, 0, 0, {100, 20}, {0, 30}},
                        Case{0, 30, 0, {70, 20}, {30, 0}}, Case{4, 30, 70, {70, 10}, {15, 35}}}) {
    const WatermarkArea area{0, 0, 100, 80, c.position, c.xOffset, c.yOffset};
    BitmapPtr fitted = fitWatermark(markOfSize(200, 20), area);
    ASSERT_TRUE(fitted) << "position " << c.position;
    const QSize size = sizeOf(fitted.get());
    EXPECT_EQ(size, c.expectedSize) << "position " << c.position;
    EXPECT_EQ(placeWatermark(area, size.width(), size.height()), c.expectedAt) << "position " << c.position;
  }
  // A watermark that fits is passed on as it is.
  BitmapPtr small = markOfSize(50, 20);
  FIBITMAP* raw = small.get();
  // A mark that already fits is returned as the same pointer.
  EXPECT_EQ(fitWatermark(std::move(small), {0, 0, 100, 80, 8, 10, 10}).get(), raw);
  // Offsets that leave no room where a cut is needed.
  EXPECT_FALSE(fitWatermark(markOfSize(200, 20), {0, 0, 100, 80, 0, 100, 0}));
  EXPECT_FALSE(fitWatermark(markOfSize(20, 20), {0, 0, 100, 80, 0, 0, 90}));
}

TEST(WatermarkRotation, TurnsOnlyBetweenZeroAndFullCircle) {
  // A 90-degree turn swaps 100x20 into 20x100, keeps 32 bits, and leaves the inside opaque.
  BitmapPtr turned = rotateWatermark(markOfSize(100, 20), 90);
  ASSERT_TRUE(turned);
  EXPECT_EQ(sizeOf(turned.get()), QSize(20, 100));
  EXPECT_EQ(FreeImage_GetBPP(turned.get()), 32u);
  EXPECT_EQ(qAlpha(pixelAt(turned.get(), 10, 50)), 255);

  // 0, 360 and −90 leave the size unchanged: only angles strictly between 0 and 360 turn the mark.
  for (int angle : {0, 360, -90})
    EXPECT_EQ(sizeOf(rotateWatermark(markOfSize(100, 20), angle).get()), QSize(100, 20));

  // An odd angle grows the canvas and leaves the new corners transparent.
  BitmapPtr tilted = rotateWatermark(markOfSize(100, 20), 45);
  ASSERT_TRUE(tilted);
  EXPECT_GT(FreeImage_GetWidth(tilted.get()), 80u);
  EXPECT_GT(FreeImage_GetHeight(tilted.get()), 80u);
  EXPECT_EQ(qAlpha(pixelAt(tilted.get(), 0, 0)), 0);
  const QSize size = sizeOf(tilted.get());
  EXPECT_EQ(qAlpha(pixelAt(tilted.get(), size.width() / 2, size.height() / 2)), 255);
}

// A red 20x10 mark at opacity 128 on white gives green and blue near 255 − 255 × 128 / 255 ≈ 127.
// With offsets 10 and 10 it covers x 10 to 29 and y 10 to 19. The pixels just outside (9, 10),
// (30, 19) and (10, 20) must stay exactly white, and the result must be 24 bits at the original
// size.
TEST(WatermarkImage, JpegAtHalfOpacityBlendsHalfWay) {
  QTemporaryDir dir;
  const QString path = writeSolidImage(dir, QStringLiteral("mark.jpg"), FIF_JPEG, 20, 10, qRgb(255, 0, 0));
  Settings settings = imageWatermarkSettings(path);
  settings.watermark.imageXOffset = 10;
  settings.watermark.imageYOffset = 10;
  settings.watermark.imageOpacity = 128;
  BitmapPtr result = watermark(solidBitmap(100, 80, qRgb(255, 255, 255)), 100, 80, settings, ConversionJob{});
  ASSERT_TRUE(result);
  EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
  EXPECT_EQ(sizeOf(result.get()), QSize(100, 80));
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 10, 10), qRgb(255, 127, 127), 4);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 29, 19), qRgb(255, 127, 127), 4);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 9, 10), qRgb(255, 255, 255), 0);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 30, 19), qRgb(255, 255, 255), 0);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 10, 20), qRgb(255, 255, 255), 0);
}

// The logo is placed at (0, 0), so logo pixel (x, y) maps to result pixel (x, y). Each result
// pixel is compared with a straight-alpha blend over blue, computed here with integer division,
// within 3 levels.
TEST(WatermarkImage, PngKeepsItsTransparency) {
  const QString path = QStringLiteral(QUILLET_SAMPLES_DIR "/logo_rgba_256.png");
  const QImage logo = QImage(path).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(logo.isNull());
  const QRgb back = qRgb(0, 0, 255);
  BitmapPtr result =
      watermark(solidBitmap(300, 280, back), 300, 280, imageWatermarkSettings(path), ConversionJob{});
  ASSERT_TRUE(result);

  // The counts confirm the sample has both fully transparent and fully opaque pixels, so the
  // comparison covers both ends of the blend.
  int transparent = 0, opaque = 0, worst = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      const QRgb source = logo.pixel(x, y);
      const int a = qAlpha(source);
      transparent += a == 0;
      opaque += a == 255;
      const auto blend = [&](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
      const QRgb expected = qRgb(blend(qRed(source), 0), blend(qGreen(source), 0), blend(qBlue(source), 255));
      const QRgb actual = pixelAt(result.get(), x, y);
      for (int d : {qRed(actual) - qRed(expected), qGreen(actual) - qGreen(expected),
                    qBlue(actual) - qBlue(expected)})
        worst = std::max(worst, std::abs(d));
    }
  }
  EXPECT_GT(transparent, 1000) << "the sample has a transparent surround";
  EXPECT_GT(opaque, 1000);
  EXPECT_LE(worst, 3);
  // The far corner lies beyond the logo and must keep the background blue exactly.
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 299, 279), back, 0);
}

TEST(WatermarkImage, GreyscaleTurnsRedIntoGrey76) {
  // Each primary maps to its own grey level, and alpha passes through unchanged: 255, 17 and 0.
  EXPECT_EQ(greyFilter(qRgba(255, 0, 0, 255)), qRgba(76, 76, 76, 255));
  EXPECT_EQ(greyFilter(qRgba(0, 255, 0, 17)), qRgba(149, 149, 149, 17));
  EXPECT_EQ(greyFilter(qRgba(0, 0, 255, 0)), qRgba(28, 28, 28, 0));

  QTemporaryDir dir;
  const QString path = writeSolidImage(dir, QStringLiteral("red.png"), FIF_PNG, 10, 10, qRgb(255, 0, 0));
  Settings settings = imageWatermarkSettings(path);
  settings.watermark.imageGreyscale = 1;
  settings.watermark.imagePosition = stored(WatermarkPosition::MiddleCenter);
  // A 10x10 mark centred on 50x50 covers 20 to 29, so (25, 25) shows the grey and (5, 5) stays
  // black.
  BitmapPtr result = watermark(solidBitmap(50, 50, qRgb(0, 0, 0)), 50, 50, settings, ConversionJob{});
  ASSERT_TRUE(result);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 25, 25), qRgb(76, 76, 76), 1);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 5, 5), qRgb(0, 0, 0), 0);
}

// These cases must return the image with no mark pasted: unreadable or missing image files, text
// with no font in the job, and a negative offset. Type 2 is the image kind and 1 is the text kind
// here.
TEST(WatermarkStep, LeavesTheImageAloneWithoutAWatermark) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image");
  file.close();
  const QString red = writeSolidImage(dir, QStringLiteral("red.png"), FIF_PNG, 10, 10, qRgb(255, 0, 0));

  struct Case {
    const char* name;
    int type;
    QString image;
    int xOffset;
  };
  for (const Case& c :
       {Case{"unreadable image", 2, broken, 0}, Case{"missing image", 2, dir.filePath("none.png"), 0},
        Case{"text without a loaded font", 1, QString(), 0},
        Case{"negative offset pastes nothing", 2, red, -1}}) {
    Settings settings = imageWatermarkSettings(c.image);
    settings.watermark.doWatermark = static_cast<int8_t>(c.type);
    settings.watermark.imageXOffset = c.xOffset;
    settings.watermark.textPosition = stored(WatermarkPosition::TopLeft);
    BitmapPtr input = solidBitmap(40, 30, qRgb(0, 128, 0));
    // The input is made 32-bit so the 24-bit check shows the step converts depth even when it
    // pastes nothing.
    input.reset(FreeImage_ConvertTo32Bits(input.get()));
    BitmapPtr result = watermark(std::move(input), 40, 30, settings, ConversionJob{});
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u) << c.name;
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(39, 29)})
      EXPECT_PIXEL_NEAR(pixelAt(result.get(), p.x(), p.y()), qRgb(0, 128, 0), 0) << c.name;
  }
}

// A 60-wide mark at x offset 50 on a 50-wide image has no room, and the whole step returns null
// instead of a bitmap.
TEST(WatermarkStep, NoRoomFailsTheFile) {
  QTemporaryDir dir;
  const QString path = writeSolidImage(dir, QStringLiteral("wide.png"), FIF_PNG, 60, 10, qRgb(255, 0, 0));
  Settings settings = imageWatermarkSettings(path);
  settings.watermark.imageXOffset = 50;
  EXPECT_FALSE(watermark(solidBitmap(50, 50, qRgb(0, 0, 0)), 50, 50, settings, ConversionJob{}));
  // Inside a frame the room is smaller still.
  settings.watermark.imageXOffset = 0;
  settings.watermark.imageBoundary = stored(WatermarkBoundary::Frame);
  settings.frame.doFrame = stored(FrameType::Solid);
  settings.frame.solidLeft = 30;
  settings.frame.solidRight = 20;
  // Inside the frame, 30 + 20 pixels of border leave 50 − 50 = 0 width for the mark.
  EXPECT_FALSE(watermark(solidBitmap(50, 50, qRgb(0, 0, 0)), 50, 50, settings, ConversionJob{}));
}

// With a 20-pixel frame on each side, the 10x10 mark lands at 20 to 29. The pixels at (19, 19) and
// (30, 30) just outside must stay black.
TEST(WatermarkStep, FrameBoundaryMovesTheImage) {
  QTemporaryDir dir;
  const QString path = writeSolidImage(dir, QStringLiteral("red.png"), FIF_PNG, 10, 10, qRgb(255, 0, 0));
  Settings settings = imageWatermarkSettings(path);
  settings.watermark.imageBoundary = stored(WatermarkBoundary::Frame);
  settings.frame.doFrame = stored(FrameType::Solid);
  settings.frame.solidLeft = settings.frame.solidTop = settings.frame.solidRight =
      settings.frame.solidBottom = 20;
  BitmapPtr result = watermark(solidBitmap(100, 80, qRgb(0, 0, 0)), 100, 80, settings, ConversionJob{});
  ASSERT_TRUE(result);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 20, 20), qRgb(255, 0, 0), 1);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 29, 29), qRgb(255, 0, 0), 1);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 19, 19), qRgb(0, 0, 0), 0);
  EXPECT_PIXEL_NEAR(pixelAt(result.get(), 30, 30), qRgb(0, 0, 0), 0);
}

}  // namespace
