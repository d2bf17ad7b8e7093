// The whole-image load: the program's own decoder gives FreeImage's bitmap, turned by the
// program's own Exif reader, and hostile files neither crash it nor load wrongly.
#include "convert/jpeg_load.h"
#include "convert/pipeline.h"
#include "hdr/jpeg_rows.h"
#include "jpeg_writer.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace testing_support;

QByteArray segment(uint8_t marker, const QByteArray& payload) {
  const int length = static_cast<int>(payload.size()) + 2;
  QByteArray s;
  s.append('\xff').append(static_cast<char>(marker));
  s.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
  return s + payload;
}

QByteArray afterSoi(const QByteArray& jpeg, const QByteArray& segments) {
  return jpeg.left(2) + segments + jpeg.mid(2);
}

// The damaged blocks that crashed FreeImage's Exif reader: IFD0 claims `count` entries and holds
// one entry's worth of zero bytes.
QByteArray tooManyEntries(uint16_t count) {
  const char header[] = {'E',
                         'x',
                         'i',
                         'f',
                         0,
                         0,
                         'I',
                         'I',
                         '*',
                         0,
                         8,
                         0,
                         0,
                         0,
                         static_cast<char>(count & 0xff),
                         static_cast<char>(count >> 8)};
  return segment(0xE1, QByteArray(header, sizeof header) + QByteArray(12, '\0'));
}

bool samePixels(FIBITMAP* a, FIBITMAP* b) {
  if (!a || !b) return false;
  if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
      FreeImage_GetBPP(a) != FreeImage_GetBPP(b))
    return false;
  const unsigned line = FreeImage_GetLine(a);
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    if (std::memcmp(FreeImage_GetScanLine(a, static_cast<int>(y)),
                    FreeImage_GetScanLine(b, static_cast<int>(y)), line) != 0)
      return false;
  }
  return true;
}

// The pixels and everything else the chain reads from a loaded bitmap.
bool sameBitmap(FIBITMAP* a, FIBITMAP* b) {
  return samePixels(a, b) && FreeImage_GetColorType(a) == FreeImage_GetColorType(b) &&
         FreeImage_GetDotsPerMeterX(a) == FreeImage_GetDotsPerMeterX(b) &&
         FreeImage_GetDotsPerMeterY(a) == FreeImage_GetDotsPerMeterY(b) &&
         FreeImage_GetRedMask(a) == FreeImage_GetRedMask(b) &&
         FreeImage_GetBlueMask(a) == FreeImage_GetBlueMask(b) &&
         (FreeImage_GetICCProfile(a)->flags & FIICC_COLOR_IS_CMYK) ==
             (FreeImage_GetICCProfile(b)->flags & FIICC_COLOR_IS_CMYK) &&
         FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, a) == 0 &&
         FreeImage_GetMetadataCount(FIMD_COMMENTS, a) == 0;
}

// `jpeg` with a JFIF segment of the given density in place of its own (or added after the SOI).
QByteArray withDensity(const QByteArray& jpeg, uint8_t unit, uint16_t x, uint16_t y) {
  QByteArray jfif("JFIF\0\x01\x01", 7);
  jfif.append(static_cast<char>(unit));
  for (const uint16_t v : {x, y}) jfif.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xff));
  jfif.append(QByteArray(2, '\0'));
  const bool hasJfif =
      jpeg.mid(2, 2) == QByteArray("\xff\xe0", 2) && jpeg.mid(6, 5) == QByteArray("JFIF\0", 5);
  return afterSoi(hasJfif ? jpeg.left(2) + jpeg.mid(20) : jpeg, segment(0xE0, jfif));
}

class DamagedExif : public testing::Test {
 protected:
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir_.path() + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(writeBytes(path, bytes));
    return path;
  }
  static std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }
  QTemporaryDir dir_;
};

// Sound files: every orientation of colour, grey, CMYK and YCCK files, files with metadata
// segments of every kind and every kind of JFIF density give FreeImage's own Exif-rotated
// bitmap: pixels, depth, resolution, masks, and no metadata.
TEST_F(DamagedExif, SoundFilesLoadAsFreeImageLoadsThem) {
  const QImage picture = testPicture(57, 31);
  const QByteArray metadata = segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(128, 'p')) +
                              segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33)) +
                              segment(0xED, QByteArray("Photoshop 3.0\0", 14)) + segment(0xFE, "a comment");
  struct Base {
    QByteArray jpeg;
    bool cmyk;
  };
  const Base bases[] = {
      {encodeJpeg(picture, {}), false},
      {encodeJpeg(testPicture(40, 23), {.colour = JpegColour::Grey}), false},
      {encodeJpeg(picture, {.colour = JpegColour::Cmyk}), true},
      {encodeJpeg(picture, {.colour = JpegColour::Ycck, .progressive = true}), true},
      {withDensity(encodeJpeg(picture, {.progressive = true}), 1, 299, 7), false},
      {withDensity(encodeJpeg(picture, {}), 2, 118, 65535), false},
      {withDensity(encodeJpeg(picture, {}), 0, 4, 3), false},
      {withDensity(encodeJpeg(picture, {}), 3, 300, 300), false},
      {readBytes(cheetahPath()), false},
  };
  int n = 0;
  for (const auto& [base, cmyk] : bases) {
    ASSERT_FALSE(base.isEmpty()) << n;
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      const QString path = write("turned.jpg", withExifOrientation(afterSoi(base, metadata), orientation));
      for (const bool keepCmyk : {false, true}) {
        if (keepCmyk && !cmyk) continue;
        const BitmapPtr expected(
            FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(),
                           JPEG_ACCURATE | JPEG_EXIFROTATE | (keepCmyk ? JPEG_CMYK : 0)));
        const JpegLoad load = loadJpegUpright(native(path), keepCmyk);
        EXPECT_EQ(load.orientation, orientation);
        EXPECT_FALSE(load.decodeWarning);
        EXPECT_TRUE(sameBitmap(load.bitmap.get(), expected.get())) << n << ", orientation " << orientation;
      }
    }
    ++n;
  }
}

// Damaged Exif blocks: the file converts upright, by both roads, as if it had no Exif.
TEST_F(DamagedExif, DamagedBlocksConvertUpright) {
  const QByteArray cheetah = readBytes(cheetahPath());
  const BitmapPtr plain = loadJpeg(cheetahPath());
  struct Case {
    QByteArray exif;
    int orientation;  // what the sound part of the block says
  };
  const Case cases[] = {
      {tooManyEntries(5000), 1},
      {tooManyEntries(0xffff), 1},
      {segment(0xE1, QByteArray("Exif\0\0MM\0*\xff\xff\xff\xf0", 14)), 1},  // IFD0 far outside
      // Orientation 6, then an Exif pointer whose directory claims 65535 entries.
      {segment(0xE1, QByteArray("Exif\0\0II*\0\x08\0\0\0\x02\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                                "\x69\x87\x04\0\x01\0\0\0\x26\0\0\0\0\0\0\0\xff\xff",
                                46)),
       6},
  };
  int n = 0;
  for (const auto& [exif, orientation] : cases) {
    const QString path = write("damaged.jpg", afterSoi(cheetah, exif));
    const JpegLoad load = loadJpegUpright(native(path));
    EXPECT_TRUE(load.bitmap) << n;
    EXPECT_EQ(load.orientation, orientation) << n;
    if (orientation == 1) {
      EXPECT_TRUE(samePixels(load.bitmap.get(), plain.get())) << n;
    }
    for (const ConversionRoad road : {ConversionRoad::General, ConversionRoad::Automatic}) {
      ConversionJob job = hdrJob(path, dir_.path() + QLatin1Char('/'));
      EXPECT_TRUE(convertFileBy(road, defaultSettings(), job)) << n;
      EXPECT_EQ(job.resultWidth, orientation == 1 ? 1024 : 768) << n;
      EXPECT_TRUE(QFile::remove(job.outputPath)) << n;
    }
    ++n;
  }
}

// Damaged and hostile files. A truncated file loads as FreeImage loads it (the missing rows
// grey) with a warning; a file of two components is unreadable. A damaged Exif block before the EOI leaves
// the pixels of the sound file. Files the fuzzer found crashing FreeImage's reader (Exif and comments between
// and after the scans, a marker libjpeg does not know before an Exif block, a second SOI and Exif inside a
// progressive file) load at their probed size, or not at all, and the chain fails or converts
// them cleanly.
TEST_F(DamagedExif, HostileFilesLoadCleanly) {
  const QByteArray cheetah = readBytes(cheetahPath());
  const BitmapPtr plain = loadJpeg(cheetahPath());
  const QString truncated = write("truncated.jpg", cheetah.left(cheetah.size() / 2));
  const JpegLoad cut = loadJpegUpright(native(truncated));
  EXPECT_TRUE(cut.decodeWarning);
  EXPECT_TRUE(sameBitmap(cut.bitmap.get(), loadJpeg(truncated).get()));

  const QByteArray damaged = segment(0xE1, QByteArray("Exif\0\0MM\0*\xff\xff\xff\xf0", 14));
  const QString path =
      write("late_exif.jpg", cheetah.left(cheetah.size() - 2) + damaged + QByteArray("\xff\xd9", 2));
  const JpegLoad load = loadJpegUpright(native(path));
  ASSERT_TRUE(load.bitmap);
  EXPECT_TRUE(samePixels(load.bitmap.get(), plain.get()));

  // Two components, no colour space: FreeImage made a 16-bit bitmap of it; it is unreadable.
  const QString two = write("two.jpg", encodeJpeg(testPicture(20, 10), {.colour = JpegColour::TwoChannels}));
  ASSERT_EQ(probeJpeg(native(two)).header.components, 2);
  EXPECT_FALSE(loadJpegUpright(native(two)).bitmap);
  for (const ConversionRoad road : {ConversionRoad::General, ConversionRoad::Automatic}) {
    ConversionJob job = hdrJob(two, dir_.path() + QLatin1Char('/'));
    EXPECT_FALSE(convertFileBy(road, defaultSettings(), job));
    EXPECT_EQ(job.lastFailure, ConversionFailure::CannotOpen);
  }

  Settings turned = defaultSettings();
  turned.transform.doImageRotation = 1;
  turned.transform.imageRotation = 90;
  for (const char* name :
       {"metadata_after_scans.jpg", "unknown_marker_then_exif.jpg", "second_soi_then_exif.jpg"}) {
    const QString found = QStringLiteral(QUILLET_TEST_DATA_DIR "/images/") + QLatin1String(name);
    const JpegProbe probe = probeJpeg(native(found));
    ASSERT_EQ(probe.status, JpegStatus::Ok) << name;
    const JpegLoad hostile = loadJpegUpright(native(found));
    if (hostile.bitmap) {
      EXPECT_EQ(FreeImage_GetWidth(hostile.bitmap.get()), static_cast<unsigned>(probe.header.width)) << name;
      EXPECT_EQ(FreeImage_GetHeight(hostile.bitmap.get()), static_cast<unsigned>(probe.header.height))
          << name;
    }
    ConversionJob job = hdrJob(found, dir_.path() + QLatin1Char('/'));
    const bool converted = convertFileBy(ConversionRoad::General, turned, job);
    EXPECT_EQ(converted, hostile.bitmap != nullptr) << name;
    EXPECT_EQ(job.lastFailure, converted ? ConversionFailure::None : ConversionFailure::CannotOpen) << name;
    if (converted) {
      EXPECT_TRUE(QFile::remove(job.outputPath)) << name;
    }
  }
}

}  // namespace
