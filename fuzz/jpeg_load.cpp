// Fuzzes the whole-image load and its orientation step with Exif-bearing JPEGs: input that
// starts like a JPEG is loaded as it is; any other input becomes the Exif block (after
// "Exif\0\0") of a small sound JPEG. The Exif reader, the segment scan, the decode
// and the turn must finish without a fault, and the picture must have the probed size, turned
// for orientations 5 to 8.
#include "fuzz_support.h"

#include "convert/jpeg_load.h"
#include "hdr/jpeg_rows.h"
#include "metadata/exif.h"

#include <QFile>

#include <string>

namespace {

// Small images only, so that each input runs in milliseconds.
constexpr uint64_t kMaxPixels = uint64_t{1} << 18;

// A 24 by 16 colour JPEG, written once by FreeImage.
QByteArray smallJpeg() {
  ensureFreeImage();
  const BitmapPtr bitmap(FreeImage_Allocate(24, 16, 24));
  if (!bitmap) std::abort();
  for (unsigned y = 0; y < 16; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
    for (unsigned x = 0; x < 24 * 3; ++x) line[x] = static_cast<BYTE>(x * 7 + y * 13);
  }
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (!FreeImage_SaveToMemory(FIF_JPEG, bitmap.get(), memory, JPEG_QUALITYGOOD)) std::abort();
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  FreeImage_CloseMemory(memory);
  return bytes;
}

QByteArray withExifBlock(const QByteArray& jpeg, const QByteArray& block) {
  const QByteArray payload = QByteArray("Exif\0\0", 6) + block.left(0xffff - 8);
  const auto length = static_cast<int>(payload.size() + 2);
  QByteArray segment("\xff\xe1", 2);
  segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
  return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile file;
  static const QByteArray base = smallJpeg();
  const QByteArray input = fuzz::bytesOf(data, size);
  const bool whole = input.startsWith(QByteArray("\xff\xd8", 2));
  const std::string path =
      QFile::encodeName(file.write(whole ? input : withExifBlock(base, input))).toStdString();

  ExifData block;
  const bool parsed = parseExifBlock(data, size, block);
  FUZZ_CHECK(block.orientation >= 1 && block.orientation <= 8);
  FUZZ_CHECK(!block.exposureTime || *block.exposureTime > 0);
  if (!whole) {
    ExifData read;
    FUZZ_CHECK(readJpegExif(path, read) == parsed);
    FUZZ_CHECK(read.orientation == block.orientation);
  }

  const JpegProbe probe = probeJpeg(path, kMaxPixels);
  if (probe.status != JpegStatus::Ok) return 0;
  const JpegLoad load = loadJpegUpright(path);
  FUZZ_CHECK(load.orientation >= 1 && load.orientation <= 8);
  if (!whole) FUZZ_CHECK(load.bitmap);
  if (load.bitmap) {
    const bool turned = load.orientation >= 5;
    const auto width = static_cast<int>(FreeImage_GetWidth(load.bitmap.get()));
    const auto height = static_cast<int>(FreeImage_GetHeight(load.bitmap.get()));
    FUZZ_CHECK(width == (turned ? probe.header.height : probe.header.width));
    FUZZ_CHECK(height == (turned ? probe.header.width : probe.header.height));
  }
  return 0;
}
