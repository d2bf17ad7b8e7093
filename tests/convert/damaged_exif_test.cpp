// The whole-image load: FreeImage's pixels, turned by the program's own Exif reader, and no
// metadata segment handed to the decoder, so that a damaged Exif block cannot crash it.
#include "convert/jpeg_load.h"
#include "convert/pipeline.h"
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

// Sound files: every orientation, colour and grey, and files with metadata segments of every
// kind give FreeImage's own Exif-rotated pixels.
TEST_F(DamagedExif, SoundFilesLoadAsFreeImageLoadsThem) {
  const QByteArray colour = encodeJpeg(testPicture(57, 31), {});
  const QByteArray grey = encodeJpeg(testPicture(40, 23), {.colour = JpegColour::Grey});
  const QByteArray metadata = segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(128, 'p')) +
                              segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33)) +
                              segment(0xED, QByteArray("Photoshop 3.0\0", 14)) + segment(0xFE, "a comment");
  for (const QByteArray& base : {colour, grey, readBytes(cheetahPath())}) {
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      const QString path = write("turned.jpg", withExifOrientation(afterSoi(base, metadata), orientation));
      const BitmapPtr expected(
          FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), JPEG_ACCURATE | JPEG_EXIFROTATE));
      const JpegLoad load = loadJpegUpright(native(path));
      EXPECT_EQ(load.orientation, orientation);
      EXPECT_FALSE(load.decodeWarning);
      EXPECT_TRUE(samePixels(load.bitmap.get(), expected.get())) << orientation << " of " << base.size();
    }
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

// Metadata segments after the scans reach the decoder as well: they are cut out there too, and so
// are segments of markers libjpeg does not know. A
// damaged Exif block before the EOI leaves the pixels of the sound file, and a fuzzed progressive
// file with Exif and comment segments between and after its scans (which crashed FreeImage's
// reader) loads at its size.
TEST_F(DamagedExif, MetadataAfterTheScansIsCutOutToo) {
  const QByteArray cheetah = readBytes(cheetahPath());
  const BitmapPtr plain = loadJpeg(cheetahPath());
  const QByteArray damaged = segment(0xE1, QByteArray("Exif\0\0MM\0*\xff\xff\xff\xf0", 14));
  const QString path =
      write("late_exif.jpg", cheetah.left(cheetah.size() - 2) + damaged + QByteArray("\xff\xd9", 2));
  const JpegLoad load = loadJpegUpright(native(path));
  ASSERT_TRUE(load.bitmap);
  EXPECT_TRUE(samePixels(load.bitmap.get(), plain.get()));

  const QString fuzzed = QStringLiteral(QUILLET_TEST_DATA_DIR "/images/metadata_after_scans.jpg");
  const JpegLoad found = loadJpegUpright(native(fuzzed));
  ASSERT_TRUE(found.bitmap);
  EXPECT_EQ(FreeImage_GetWidth(found.bitmap.get()), 21u);
  EXPECT_EQ(FreeImage_GetHeight(found.bitmap.get()), 13u);
  Settings turned = defaultSettings();
  turned.transform.doImageRotation = 1;
  turned.transform.imageRotation = 90;
  ConversionJob job = hdrJob(fuzzed, dir_.path() + QLatin1Char('/'));
  EXPECT_TRUE(convertFileBy(ConversionRoad::General, turned, job));

  // A marker libjpeg does not know, then an Exif block: the decoder stops at such a marker, but
  // FreeImage let it go on and read the block from there. The file has no frame header outside
  // the unknown segment: it fails as unreadable.
  const QString unknown = QStringLiteral(QUILLET_TEST_DATA_DIR "/images/unknown_marker_then_exif.jpg");
  EXPECT_FALSE(loadJpegUpright(native(unknown)).bitmap);
  ConversionJob failed = hdrJob(unknown, dir_.path() + QLatin1Char('/'));
  EXPECT_FALSE(convertFileBy(ConversionRoad::General, turned, failed));
  EXPECT_EQ(failed.lastFailure, ConversionFailure::CannotOpen);
}

}  // namespace
