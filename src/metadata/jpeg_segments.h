// The marker segments of a JPEG file before its first scan, found the way libjpeg finds them
// (bytes that are not a marker are skipped up to the next 0xFF), every length checked against
// the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct JpegSegment {
  uint8_t marker = 0;  // the byte after 0xFF (0xE1 for APP1, ...)
  uint64_t start = 0;  // the first 0xFF of the fill bytes that introduce the marker
  uint64_t size = 0;   // from start to the end of the segment's data
  uint64_t data = 0;   // where the data after the length field begins
  uint32_t dataSize = 0;
};

struct JpegLayout {
  std::vector<JpegSegment> segments;  // in file order, the SOI first, the first SOS last
  bool reachedScan = false;           // false when the file ends or breaks before an SOS
};

// Scans `file` from its beginning. False when it does not start with SOI.
bool scanJpegSegments(std::FILE* file, JpegLayout& layout);

// Counts the scans (SOS markers) of the whole file, in one pass that reads each byte once and
// stops as soon as the count passes `stopAbove`.
int countJpegScans(std::FILE* file, int stopAbove);
