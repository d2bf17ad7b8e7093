/*
 * Decodes a JPEG into a FreeImage bitmap and turns it upright by its Exif orientation. A first
 * pass over the file's segments finds the orientation, and the file is then closed. JpegRowReader
 * decodes rows bottom-up into a newly allocated bitmap, which gets the JFIF resolution. CMYK input
 * is either kept as complemented 32-bit samples or folded into 24-bit RGB. turnUpright is also
 * used on its own to apply or undo a turn.
 */
#include "convert/jpeg_load.h"

#include "hdr/jpeg_rows.h"
#include "metadata/exif.h"
#include "metadata/jpeg_segments.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Deleter for unique_ptr so that every early return closes the file.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// FreeImage applies the orientation tag of the last Exif block that has one; a block without a
// sound tag reads as 1 here, so the last orientation other than 1 wins.
int orientationOf(std::FILE* file, const JpegLayout& layout) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  int orientation = 1;
  for (const JpegSegment& s : layout.segments) {
    // Only APP1 segments long enough to hold the six-byte Exif header are read.
    if (s.marker != 0xE1 || s.dataSize < sizeof kExif) continue;
    std::vector<uint8_t> block(s.dataSize);
    // A seek or read failure stops the scan and keeps the orientation found so far.
    if (std::fseek(file, static_cast<long>(s.data), SEEK_SET) != 0) break;
    if (std::fread(block.data(), 1, block.size(), file) != block.size()) break;
    // APP1 blocks with other content are skipped.
    if (std::memcmp(block.data(), kExif, sizeof kExif) != 0) continue;
    ExifData exif;
    if (parseExifBlock(block.data() + sizeof kExif, block.size() - sizeof kExif, exif) &&
        exif.orientation != 1) {
      orientation = exif.orientation;
    }
  }
  return orientation;
}

BitmapPtr rotated(BitmapPtr bitmap, double angle) {
  if (!bitmap) return nullptr;
  return BitmapPtr(FreeImage_Rotate(bitmap.get(), angle));
}

// FreeImage's resolution from the JFIF density; other units leave the new bitmap's default.
void setResolution(FIBITMAP* bitmap, const JpegHeader& header) {
  if (header.densityUnit == 1) {
    const auto perMetre = [](int dpi) {
      // Converts dots per inch to dots per metre, rounded. For example, 72 dpi gives 72 / 0.0254 =
      // 2834.6, so 2835.
      return static_cast<unsigned>(static_cast<double>(static_cast<float>(dpi)) / 0.0254 + 0.5);
    };
    FreeImage_SetDotsPerMeterX(bitmap, perMetre(header.xDensity));
    FreeImage_SetDotsPerMeterY(bitmap, perMetre(header.yDensity));
  } else if (header.densityUnit == 2) {
    // Unit 2 is dots per centimetre, so the density is multiplied by 100.
    FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(header.xDensity * 100));
    FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(header.yDensity * 100));
  }
}

// Decodes every row into `bitmap` (bottom-up, as FreeImage stores them). `convert` turns a
// decoded row into the bitmap's; an empty one copies it as it is. False when the decoder fails.
using RowConversion = std::function<void(const uint8_t* decoded, BYTE* line)>;
bool readAllRows(JpegRowReader& reader, FIBITMAP* bitmap, const RowConversion& convert) {
  const int height = reader.outputHeight();
  // The scratch row is needed only when converting; otherwise rows decode straight into the scan
  // lines.
  std::vector<uint8_t> row(convert ? reader.rowBytes() : 0);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
    if (reader.readRows(convert ? row.data() : line, reader.rowBytes(), 1) != 1) return false;
    if (convert) convert(row.data(), line);
  }
  // Even with every row read, an error reported by finish() fails the decode.
  return reader.finish() == JpegStatus::Ok;
}

}  // namespace

// Orientations 5 and 7 rotate and then flip vertically. A failed rotation yields null, and the
// flip is then skipped. Any value outside 2 to 8 leaves the bitmap unchanged.
BitmapPtr turnUpright(BitmapPtr bitmap, int orientation) {
  switch (orientation) {
    case 2:
      FreeImage_FlipHorizontal(bitmap.get());
      break;
    case 3:
      bitmap = rotated(std::move(bitmap), 180);
      break;
    case 4:
      FreeImage_FlipVertical(bitmap.get());
      break;
    case 5:
      bitmap = rotated(std::move(bitmap), 90);
      if (bitmap) FreeImage_FlipVertical(bitmap.get());
      break;
    case 6:
      bitmap = rotated(std::move(bitmap), -90);
      break;
    case 7:
      bitmap = rotated(std::move(bitmap), -90);
      if (bitmap) FreeImage_FlipVertical(bitmap.get());
      break;
    case 8:
      bitmap = rotated(std::move(bitmap), 90);
      break;
    default:
      break;
  }
  return bitmap;
}

JpegLoad loadJpegUpright(const std::string& path, bool keepCmyk) {
  JpegLoad load;
  ensureFreeImage();
  {
    // This inner scope closes the file before the row reader opens the path again.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return load;
    JpegLayout layout;
    // A file whose segments cannot be scanned up to the image data gives an empty load.
    if (!scanJpegSegments(file.get(), layout) || !layout.reachedScan) return load;
    load.orientation = orientationOf(file.get(), layout);
  }

  // The caller has checked the size against its own limit.
  JpegRowReader reader;
  if (reader.open(path, std::numeric_limits<uint64_t>::max()) != JpegStatus::Ok) return load;
  const bool cmyk = reader.header().components == 4;
  if ((cmyk ? reader.startCmyk() : reader.startInBitmapOrder()) != JpegStatus::Ok) return load;
  const int width = reader.outputWidth();
  // CMYK gives 32 bits when kept, else 24. Other input uses 8 bits per decoded byte, so 8 for one
  // byte and 24 for three.
  const int bpp = cmyk ? (keepCmyk ? 32 : 24) : 8 * reader.pixelBytes();
  BitmapPtr bitmap(FreeImage_Allocate(width, reader.outputHeight(), bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                      FI_RGBA_BLUE_MASK));
  if (!bitmap) return load;
  setResolution(bitmap.get(), reader.header());

  bool decoded = false;
  if (!cmyk) {
    decoded = readAllRows(reader, bitmap.get(), {});
  } else if (keepCmyk) {
    // FreeImage's CMYK load stores the complement of libjpeg's samples.
    FreeImage_GetICCProfile(bitmap.get())->flags |= FIICC_COLOR_IS_CMYK;
    decoded = readAllRows(reader, bitmap.get(), [width](const uint8_t* src, BYTE* dst) {
      // Each CMYK sample is stored complemented: 0 becomes 255 and 255 becomes 0.
      for (int i = 0; i < 4 * width; ++i) dst[i] = static_cast<BYTE>(~src[i]);
    });
  } else {
    decoded = readAllRows(reader, bitmap.get(), [width](const uint8_t* src, BYTE* dst) {
      for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        // Each colour sample is scaled by K/255. K 255 keeps a sample as it is, while K 128 with a
        // sample of 200 gives 25600/255, truncated to 100.
        const unsigned k = src[3];
        dst[FI_RGBA_RED] = static_cast<BYTE>(k * src[0] / 255);
        dst[FI_RGBA_GREEN] = static_cast<BYTE>(k * src[1] / 255);
        dst[FI_RGBA_BLUE] = static_cast<BYTE>(k * src[2] / 255);
      }
    });
  }
  // On a decode failure, the result has its orientation set but no bitmap.
  if (!decoded) return load;
  load.decodeWarning = reader.warningCount() > 0;
  // A failed turn leaves the bitmap null even though decodeWarning may already be set.
  load.bitmap = turnUpright(std::move(bitmap), load.orientation);
  return load;
}
