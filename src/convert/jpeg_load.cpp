#include "convert/jpeg_load.h"

#include "metadata/exif.h"
#include "metadata/jpeg_segments.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Application segments and comments hold metadata only; JFIF (APP0) and Adobe (APP14) say how
// the colours are coded, so they stay.
bool isMetadata(uint8_t marker) {
  return (marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE;
}

// Markers libjpeg does not know (reserved codes, JPG, DHP, EXP, JPGn). libjpeg stops at them,
// but FreeImage's error handler lets it go on as if nothing had happened, reading on from a
// state libjpeg never meant to continue from; such segments are cut out like metadata.
bool isUnknownToLibjpeg(uint8_t marker) {
  return (marker >= 0x02 && marker <= 0xBF) || marker == 0xC8 || marker == 0xDE || marker == 0xDF ||
         (marker >= 0xF0 && marker <= 0xFD);
}

// The file seen without its metadata segments: pieces of the file, read in order.
struct FilteredFile {
  struct Piece {
    uint64_t from;    // offset in the file
    uint64_t length;  // bytes of the piece
  };
  std::FILE* file = nullptr;
  std::vector<Piece> pieces;
  uint64_t size = 0;      // of the filtered stream
  uint64_t position = 0;  // in the filtered stream

  size_t piece = 0;         // the piece that holds position, or the first one after it
  uint64_t pieceStart = 0;  // its offset in the filtered stream

  size_t read(uint8_t* dst, size_t bytes) {
    if (position < pieceStart) piece = 0, pieceStart = 0;  // a seek back
    size_t done = 0;
    while (done < bytes && piece < pieces.size()) {
      const Piece& p = pieces[piece];
      if (position >= pieceStart + p.length) {
        pieceStart += p.length;
        ++piece;
        continue;
      }
      const uint64_t within = position - pieceStart;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(p.length - within, bytes - done));
      if (std::fseek(file, static_cast<long>(p.from + within), SEEK_SET) != 0) break;
      const size_t got = std::fread(dst + done, 1, want, file);
      done += got;
      position += got;
      if (got < want) break;
    }
    return done;
  }
};

unsigned DLL_CALLCONV readFiltered(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return 0;
  auto* f = static_cast<FilteredFile*>(handle);
  return static_cast<unsigned>(f->read(static_cast<uint8_t*>(buffer), size_t{size} * count) / size);
}
unsigned DLL_CALLCONV writeNothing(void*, unsigned, unsigned, fi_handle) { return 0; }
int DLL_CALLCONV seekFiltered(fi_handle handle, long offset, int origin) {
  auto* f = static_cast<FilteredFile*>(handle);
  const auto base = static_cast<long long>(origin == SEEK_SET   ? 0
                                           : origin == SEEK_CUR ? f->position
                                                                : f->size);
  const long long to = base + offset;
  if (to < 0 || static_cast<uint64_t>(to) > f->size) return -1;
  f->position = static_cast<uint64_t>(to);
  return 0;
}
long DLL_CALLCONV tellFiltered(fi_handle handle) {
  return static_cast<long>(static_cast<FilteredFile*>(handle)->position);
}

// FreeImage applies the orientation tag of the last Exif block that has one; a block without a
// sound tag reads as 1 here, so the last orientation other than 1 wins.
int orientationOf(std::FILE* file, const JpegLayout& layout) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  int orientation = 1;
  for (const JpegSegment& s : layout.segments) {
    if (s.marker != 0xE1 || s.dataSize < sizeof kExif) continue;
    std::vector<uint8_t> block(s.dataSize);
    if (std::fseek(file, static_cast<long>(s.data), SEEK_SET) != 0) break;
    if (std::fread(block.data(), 1, block.size(), file) != block.size()) break;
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

}  // namespace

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

JpegLoad loadJpegUpright(const std::string& path, int extraFlags) {
  JpegLoad load;
  ensureFreeImage();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return load;
  JpegLayout layout;
  if (!scanJpegSegments(file.get(), layout) || !layout.reachedScan) return load;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return load;
  const long end = std::ftell(file.get());
  if (end < 0) return load;

  FilteredFile filtered;
  filtered.file = file.get();
  uint64_t kept = 0;
  // Metadata between or after the scans is cut out too: FreeImage reads every segment libjpeg
  // meets, wherever it stands.
  std::vector<JpegSegment> segments = layout.segments;
  const std::vector<JpegSegment> later =
      jpegSegmentsAfterFirstScan(file.get(), layout.segments.back().start + layout.segments.back().size);
  segments.insert(segments.end(), later.begin(), later.end());
  bool unknownMarker = false;  // a damaged file: the decoder would have warned
  for (const JpegSegment& s : segments) {
    unknownMarker = unknownMarker || isUnknownToLibjpeg(s.marker);
    if (!isMetadata(s.marker) && !isUnknownToLibjpeg(s.marker)) continue;
    if (s.start > kept) filtered.pieces.push_back({kept, s.start - kept});
    kept = s.start + s.size;
  }
  if (static_cast<uint64_t>(end) > kept) filtered.pieces.push_back({kept, static_cast<uint64_t>(end) - kept});
  for (const auto& p : filtered.pieces) filtered.size += p.length;
  load.orientation = orientationOf(file.get(), layout);

  FreeImageIO io{readFiltered, writeNothing, seekFiltered, tellFiltered};
  FreeImageMessages messages;
  load.bitmap.reset(
      FreeImage_LoadFromHandle(FIF_JPEG, &io, static_cast<fi_handle>(&filtered), JPEG_ACCURATE | extraFlags));
  load.decodeWarning = messages.any() || (load.bitmap && unknownMarker);
  if (load.bitmap) load.bitmap = turnUpright(std::move(load.bitmap), load.orientation);
  return load;
}
