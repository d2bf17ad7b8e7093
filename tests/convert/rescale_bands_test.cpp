#include "convert/rescale_bands.h"
#include "convert/decode_resize.h"
#include "hdr/vector_level.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace testing_support;

// Everything a later step or a save reads from the bitmap: the same as the library's whole
// rescale, or the first difference.
std::string difference(FIBITMAP* expected, FIBITMAP* actual) {
  if (expected == nullptr || actual == nullptr) return "no bitmap";
  if (FreeImage_GetImageType(expected) != FreeImage_GetImageType(actual)) return "type";
  if (FreeImage_GetBPP(expected) != FreeImage_GetBPP(actual)) return "depth";
  if (FreeImage_GetWidth(expected) != FreeImage_GetWidth(actual) ||
      FreeImage_GetHeight(expected) != FreeImage_GetHeight(actual)) {
    return "size";
  }
  if (FreeImage_GetRedMask(expected) != FreeImage_GetRedMask(actual) ||
      FreeImage_GetBlueMask(expected) != FreeImage_GetBlueMask(actual)) {
    return "masks";
  }
  if (FreeImage_GetDotsPerMeterX(expected) != FreeImage_GetDotsPerMeterX(actual) ||
      FreeImage_GetDotsPerMeterY(expected) != FreeImage_GetDotsPerMeterY(actual)) {
    return "resolution";
  }
  if (FreeImage_GetICCProfile(expected)->size != FreeImage_GetICCProfile(actual)->size) return "profile";
  for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
    const auto m = static_cast<FREE_IMAGE_MDMODEL>(model);
    if (FreeImage_GetMetadataCount(m, expected) != FreeImage_GetMetadataCount(m, actual)) {
      return "metadata model " + std::to_string(model);
    }
  }
  const unsigned line = FreeImage_GetLine(expected);
  for (unsigned y = 0; y < FreeImage_GetHeight(expected); ++y) {
    if (std::memcmp(FreeImage_GetScanLine(expected, static_cast<int>(y)),
                    FreeImage_GetScanLine(actual, static_cast<int>(y)), line) != 0) {
      return "pixels of scanline " + std::to_string(y);
    }
  }
  return "";
}

// Every filter, heights that make horizontal bands (halves, quarters, doubles), a width that
// makes vertical ones, and sides that make none (two thirds, five eighths), on 24-bit and
// 32-bit pictures: always the library's own bitmap.
TEST(RescaleBands, SameBitmapAsTheLibrarysWholeRescale) {
  const BitmapPtr photo = loadJpeg(cheetahPath());  // 1024 x 768, with the file's metadata
  ASSERT_TRUE(photo);
  const BitmapPtr withAlpha(FreeImage_ConvertTo32Bits(photo.get()));
  const BitmapPtr odd(FreeImage_Copy(photo.get(), 3, 10, 1004, 710));  // 1001 x 700
  struct Picture {
    const char* name;
    FIBITMAP* bitmap;
  };
  const Picture pictures[] = {
      {"24-bit photo", photo.get()}, {"32-bit", withAlpha.get()}, {"1001x700", odd.get()}};
  struct Target {
    int width, height;
  };
  const Target targets[] = {{512, 384}, {500, 350}, {256, 192}, {2048, 1536},
                            {512, 500}, {700, 512}, {640, 480}};
  const FREE_IMAGE_FILTER filters[] = {FILTER_BOX,     FILTER_BILINEAR,   FILTER_BSPLINE,
                                       FILTER_BICUBIC, FILTER_CATMULLROM, FILTER_LANCZOS3};
  for (const Picture& picture : pictures) {
    ASSERT_NE(picture.bitmap, nullptr) << picture.name;
    for (const Target& t : targets) {
      for (FREE_IMAGE_FILTER filter : filters) {
        const BitmapPtr expected(FreeImage_Rescale(picture.bitmap, t.width, t.height, filter));
        const BitmapPtr actual(rescaleInBands(picture.bitmap, t.width, t.height, filter));
        EXPECT_EQ(difference(expected.get(), actual.get()), "")
            << picture.name << " to " << t.width << "x" << t.height << ", filter " << filter;
      }
    }
  }
}

// Decoding straight into the new size gives the bitmap of the whole load then the library's
// rescale: every filter; narrower and as wide, lower, as high and higher; baseline and
// progressive, odd sides; at every vector level the processor has.
TEST(DecodeResize, SameBitmapAsTheLibrarysRescaleOfTheDecodedPicture) {
  const QString photos[] = {
      QStringLiteral(QUILLET_TEST_DATA_DIR "/images/kleiber_crop_1001x601.jpg"),
      QStringLiteral(QUILLET_TEST_DATA_DIR "/images/life_crop_1001x605_progressive.jpg")};
  struct Target {
    int width, height;
  };
  const Target targets[] = {{500, 300}, {501, 601}, {1001, 300}, {333, 200}, {250, 700}, {64, 37}, {1, 1}};
  const FREE_IMAGE_FILTER filters[] = {FILTER_BOX,     FILTER_BILINEAR,   FILTER_BSPLINE,
                                       FILTER_BICUBIC, FILTER_CATMULLROM, FILTER_LANCZOS3};
  std::vector<VectorLevel> levels = {VectorLevel::Scalar};
  if (bestVectorLevel() == VectorLevel::Avx2) levels.push_back(VectorLevel::Avx2);
  for (const QString& photo : photos) {
    const BitmapPtr loaded = loadJpeg(photo);
    ASSERT_TRUE(loaded);
    const JpegProbe probe = probeJpeg(photo.toStdString());
    for (const Target& t : targets) {
      ASSERT_TRUE(canDecodeResized(probe.header, t.width, t.height));
      for (FREE_IMAGE_FILTER filter : filters) {
        const BitmapPtr expected(FreeImage_Rescale(loaded.get(), t.width, t.height, filter));
        for (VectorLevel level : levels) {
          ASSERT_TRUE(setVectorLevel(level));
          const DecodedResize actual =
              decodeResized(photo.toStdString(), t.width, t.height, filter, kMaxImagePixels);
          EXPECT_EQ(actual.status, JpegStatus::Ok);
          EXPECT_FALSE(actual.decodeWarning);
          EXPECT_EQ(difference(expected.get(), actual.bitmap.get()), "")
              << photo.toStdString() << " to " << t.width << "x" << t.height << ", filter " << filter
              << ", level " << static_cast<int>(level);
        }
        setVectorLevel(bestVectorLevel());
      }
    }
  }
}

// Pictures it does not take (wider, the same size, grey, turned by Exif), and files it cannot
// decode: a truncated file is decoded as the library decodes it (the missing rows grey) with a
// warning, a file cut inside its header is no picture at all.
TEST(DecodeResize, TakesWhatItCanAndFailsLikeTheLoad) {
  const QString photo = QStringLiteral(QUILLET_TEST_DATA_DIR "/images/kleiber_crop_1001x601.jpg");
  const JpegHeader header = probeJpeg(photo.toStdString()).header;
  EXPECT_FALSE(canDecodeResized(header, 1002, 300));
  EXPECT_FALSE(canDecodeResized(header, 1001, 601));
  EXPECT_FALSE(canDecodeResized(header, 0, 300));
  JpegHeader grey = header;
  grey.components = 1;
  EXPECT_FALSE(canDecodeResized(grey, 500, 300));
  JpegHeader turned = header;
  turned.orientation = 6;
  EXPECT_FALSE(canDecodeResized(turned, 500, 300));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray bytes = readBytes(photo);
  const QString truncated = dir.filePath(QStringLiteral("truncated.jpg"));
  ASSERT_TRUE(writeBytes(truncated, bytes.left(bytes.size() / 2)));
  const BitmapPtr loaded = loadJpeg(truncated);
  ASSERT_TRUE(loaded);
  const BitmapPtr expected(FreeImage_Rescale(loaded.get(), 500, 300, FILTER_BICUBIC));
  const DecodedResize actual =
      decodeResized(truncated.toStdString(), 500, 300, FILTER_BICUBIC, kMaxImagePixels);
  EXPECT_TRUE(actual.decodeWarning);
  EXPECT_EQ(difference(expected.get(), actual.bitmap.get()), "");

  const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
  ASSERT_TRUE(writeBytes(cut, bytes.left(300)));
  const DecodedResize none = decodeResized(cut.toStdString(), 500, 300, FILTER_BICUBIC, kMaxImagePixels);
  EXPECT_FALSE(none.bitmap);
  EXPECT_NE(none.status, JpegStatus::Ok);
  EXPECT_EQ(decodeResized(photo.toStdString(), 500, 300, FILTER_BICUBIC, 1000).status, JpegStatus::TooLarge);
}

}  // namespace
