// Small versions of the frames, decoded fast by the JPEG decoder's own DCT scaling, for the
// alignment, the response recovery and the ghost test.
#pragma once

#include "hdr/jpeg_rows.h"

#include <cstdint>
#include <string>
#include <vector>

struct SmallImage {
  int width = 0;
  int height = 0;
  int scale = 1;             // one small pixel covers scale x scale pixels of the frame
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first

  const uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The largest of 1, 2, 4, 8 that keeps the small width at least `minWidth` (1 for narrow images).
int previewScale(int width, int minWidth = 768);

// Decodes `path` at 1/scale of its size (grey files give equal channels).
JpegStatus decodePreview(const std::string& path, int scale, SmallImage& out,
                         uint64_t maxPixels = kMaxImagePixels);
