/*
 * Walks a JPEG file's marker structure in two ways. scanJpegSegments records each segment from SOI
 * up to the first SOS, checks by seeking that its declared data exists, and stops quietly at EOI,
 * end of file or a broken length, leaving reachedScan false. countJpegScans reads the whole file
 * once through ByteReader, skipping segment bodies by their lengths and searching scan data byte
 * by byte to count SOS markers.
 */
#include "metadata/jpeg_segments.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;

// Markers that stand alone, without a length field.
bool standalone(int marker) { return marker == 0x01 || marker == kSoi || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

bool scanJpegSegments(std::FILE* file, JpegLayout& layout) {
  layout = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (std::getc(file) != 0xFF || std::getc(file) != kSoi) return false;
  layout.segments.push_back({kSoi, 0, 2, 2, 0});
  uint64_t pos = 2;
  for (;;) {
    // Skip to the next 0xFF that starts a marker; 0xFF 0x00 is data, as libjpeg takes it.
    int c = std::getc(file);
    ++pos;
    uint64_t start = 0;
    for (;;) {
      while (c != EOF && c != 0xFF) {
        c = std::getc(file);
        ++pos;
      }
      if (c == EOF) return true;
      // The first 0xFF of a run; any further 0xFF bytes are fill counted in the segment's size.
      start = pos - 1;
      do {
        c = std::getc(file);
        ++pos;
      } while (c == 0xFF);
      if (c == EOF) return true;
      // A zero after 0xFF is a stuffed byte, so the search continues.
      if (c != 0) break;
      c = std::getc(file);
      ++pos;
    }
    const int marker = c;
    if (standalone(marker)) {
      layout.segments.push_back({static_cast<uint8_t>(marker), start, pos - start, pos, 0});
      continue;
    }
    if (marker == kEoi) return true;
    const int high = std::getc(file);
    const int low = std::getc(file);
    if (high == EOF || low == EOF) return true;
    pos += 2;
    const unsigned length = static_cast<unsigned>(high << 8 | low);
    if (length < 2) return true;
    // pos is past the length field. Example: an APP1 whose 0xFF is at byte 2 with length 16 gets
    // data 6, dataSize 14 and size 18.
    JpegSegment segment{static_cast<uint8_t>(marker), start, pos - start + (length - 2), pos, length - 2};
    // The data must be in the file: seek to its last byte and read it.
    if (length > 2) {
      // pos + length - 3 is the last data byte; reading it leaves the file at the segment's end,
      // matching pos below. A truncated segment is not recorded.
      if (std::fseek(file, static_cast<long>(pos + length - 3), SEEK_SET) != 0) return true;
      if (std::getc(file) == EOF) return true;
    }
    pos += length - 2;
    layout.segments.push_back(segment);
    if (marker == kSos) {
      layout.reachedScan = true;
      return true;
    }
  }
}

namespace {

// Bytes of a file through a large buffer.
struct ByteReader {
  std::FILE* file;
  unsigned char buffer[64 * 1024];
  size_t at = 0;
  size_t end = 0;

  int next() {
    if (at == end) {
      end = std::fread(buffer, 1, sizeof buffer, file);
      at = 0;
      if (end == 0) return EOF;
    }
    return buffer[at++];
  }
  bool skip(size_t bytes) {
    while (bytes > 0) {
      if (at == end) {
        end = std::fread(buffer, 1, sizeof buffer, file);
        at = 0;
        if (end == 0) return false;
      }
      const size_t step = std::min(bytes, end - at);
      at += step;
      bytes -= step;
    }
    return true;
  }
};

}  // namespace

int countJpegScans(std::FILE* file, int stopAbove) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  // On the heap, keeping the 64 KiB buffer off the stack.
  auto reader = std::make_unique<ByteReader>();
  reader->file = file;
  int scans = 0;
  int c = reader->next();
  // With stopAbove 1 the loop ends once the count reaches 2.
  while (c != EOF && scans <= stopAbove) {
    if (c != 0xFF) {
      c = reader->next();
      continue;
    }
    int marker = reader->next();
    while (marker == 0xFF) marker = reader->next();
    if (marker == EOF || marker == kEoi) break;
    // Stuffed bytes and restart markers occur inside scan data and are stepped over.
    if (marker == 0 || standalone(marker)) {
      c = reader->next();
      continue;
    }
    const int high = reader->next();
    const int low = reader->next();
    if (high == EOF || low == EOF) break;
    const unsigned length = static_cast<unsigned>(high << 8 | low);
    if (marker == kSos) ++scans;
    // An SOS length covers only its header, so its scan data is then searched byte by byte; a
    // segment running past the file's end stops the count.
    if (length > 2 && !reader->skip(length - 2)) break;
    c = reader->next();
  }
  return scans;
}
