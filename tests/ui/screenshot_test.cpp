/*
 * Tests screenshot mode: smallScreenshotSize scales a window size to a 180-pixel-wide small copy,
 * and screenshotMode writes a large and a small JPEG of the sample window into a folder. readJpeg
 * loads a written file with FreeImage and reports its size, bit depth and a count of dark pixels
 * in a box near the lower right corner; for a missing or non-JPEG file it returns a zeroed
 * Picture, so a failed write shows as width 0. The fixture's context, folder, temp and writeFile
 * come from WindowTest.
 */
#include "window_fixture.h"

#include "ui/screenshot.h"

#include <FreeImage.h>

#include <QDir>
#include <QFileInfo>

namespace {

using ScreenshotTest = WindowTest;

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  unsigned bpp = 0;
  int darkInCorner = 0;  // dark pixels where the web address is drawn
};

Picture readJpeg(const QString& path) {
  Picture picture;
  const QByteArray name = path.toUtf8();
  if (FreeImage_GetFileType(name.constData(), 0) != FIF_JPEG) return picture;
  FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, name.constData(), 0);
  if (bitmap == nullptr) return picture;
  picture.width = FreeImage_GetWidth(bitmap);
  picture.height = FreeImage_GetHeight(bitmap);
  picture.bpp = FreeImage_GetBPP(bitmap);
  // The text's box: ends 35 pixels from the right, starts 26 pixels above the bottom.
  for (unsigned y = 14; y < 26 && y < picture.height; ++y) {
    for (unsigned x = picture.width > 135 ? picture.width - 135 : 0; x + 35 < picture.width; ++x) {
      RGBQUAD colour;
      // FreeImage rows run bottom-up.
      FreeImage_GetPixelColor(bitmap, x, y, &colour);
      if (colour.rgbRed + colour.rgbGreen + colour.rgbBlue < 200) ++picture.darkInCorner;
    }
  }
  FreeImage_Unload(bitmap);
  return picture;
}

TEST(SmallScreenshot, IsAHundredAndEightyWideWithTheHeightRounded) {
  // The height keeps the aspect ratio and is rounded: 300 × 180 / 520 = 103.8 gives 104 and 282 ×
  // 180 / 510 = 99.5 gives 100; a zero width gives an invalid QSize.
  EXPECT_EQ(smallScreenshotSize(QSize(520, 300)), QSize(180, 104));
  EXPECT_EQ(smallScreenshotSize(QSize(510, 282)), QSize(180, 100));
  EXPECT_EQ(smallScreenshotSize(QSize(900, 100)), QSize(180, 20));
  EXPECT_EQ(smallScreenshotSize(QSize(0, 100)), QSize());
}

TEST_F(ScreenshotTest, SavesBothPicturesOfTheSampleWindow) {
  const QString target = folder(QStringLiteral("shots")).chopped(1);  // without the final "/"
  screenshotMode(*context, target);
  const Picture large = readJpeg(target + QStringLiteral("/quillet1.jpg"));
  const Picture small = readJpeg(target + QStringLiteral("/quillet1x.jpg"));
  ASSERT_GT(large.width, 0u);
  EXPECT_GE(large.width, 510u);
  EXPECT_GE(large.height, 260u);
  EXPECT_EQ(large.bpp, 24u);
  EXPECT_GT(large.darkInCorner, 10);
  // The expected small size is derived from the large picture's actual size, as the window's size
  // is only bounded from below.
  const QSize expectedSmall = smallScreenshotSize(QSize(int(large.width), int(large.height)));
  EXPECT_EQ(small.width, unsigned(expectedSmall.width()));
  EXPECT_EQ(small.height, unsigned(expectedSmall.height()));
  EXPECT_EQ(small.width, 180u);
}

TEST_F(ScreenshotTest, WithoutAFolderWritesIntoTheCurrentFolder) {
  const QString here = folder(QStringLiteral("here")).chopped(1);
  const QString before = QDir::currentPath();
  // The current folder is restored right after the call, before any check that could end the test.
  ASSERT_TRUE(QDir::setCurrent(here));
  screenshotMode(*context, QString());
  QDir::setCurrent(before);
  EXPECT_GT(readJpeg(here + QStringLiteral("/quillet1.jpg")).width, 0u);
  EXPECT_EQ(readJpeg(here + QStringLiteral("/quillet1x.jpg")).width, 180u);
}

// A missing folder is not created, and a path naming a plain file gets no pictures beside it: only
// "plain" remains in the temporary folder.
TEST_F(ScreenshotTest, MissingFolderWritesNothing) {
  const QString missing = temp.filePath(QStringLiteral("missing"));
  screenshotMode(*context, missing);
  EXPECT_FALSE(QFileInfo::exists(missing));
  const QString file = writeFile(QStringLiteral("plain"), "x");
  screenshotMode(*context, file);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("plain")});
}

}  // namespace
