#include "metadata/jpeg_segments.h"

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
      start = pos - 1;
      do {
        c = std::getc(file);
        ++pos;
      } while (c == 0xFF);
      if (c == EOF) return true;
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
    JpegSegment segment{static_cast<uint8_t>(marker), start, pos - start + (length - 2), pos, length - 2};
    // The data must be in the file: seek to its last byte and read it.
    if (length > 2) {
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
