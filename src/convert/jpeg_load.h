// The whole-image JPEG load of the chain: FreeImage decodes the pixels, the program's own
// bounded reader supplies the orientation, and no metadata segment ever reaches the decoder.
#pragma once

#include "convert/bitmap.h"

#include <string>

struct JpegLoad {
  BitmapPtr bitmap;            // upright; null when the file cannot be decoded
  bool decodeWarning = false;  // the decoder warned (truncated data, an unknown marker)
  int orientation = 1;         // the Exif orientation that was applied, 1..8
};

// Loads `path` as FreeImage_Load(FIF_JPEG, path, JPEG_ACCURATE | JPEG_EXIFROTATE) does for a
// sound file, pixel for pixel. Only the segments that decoding needs (frame, tables, JFIF,
// Adobe) are handed to FreeImage; Exif, XMP, ICC, IPTC and comments are cut out of the stream.
// A damaged Exif block leaves the picture as stored.
// `extraFlags` go to FreeImage beside JPEG_ACCURATE (JPEG_CMYK keeps CMYK samples).
JpegLoad loadJpegUpright(const std::string& path, int extraFlags = 0);

// The turns and mirrors of FreeImage's Exif rotation for `orientation` (1..8), in its order; any
// image type FreeImage turns (8-bit and float alike). Null when a turn fails.
BitmapPtr turnUpright(BitmapPtr bitmap, int orientation);
