// The whole-image JPEG load of the chain: the program's own libjpeg reader decodes the pixels
// into a FreeImage bitmap, and its bounded Exif reader supplies the orientation. FreeImage's
// JPEG reader is not used: hostile files crashed it.
#pragma once

#include "convert/bitmap.h"

#include <string>

struct JpegLoad {
  BitmapPtr bitmap;            // upright; null when the file cannot be decoded
  bool decodeWarning = false;  // the decoder warned (truncated data, an unknown marker)
  int orientation = 1;         // the Exif orientation that was applied, 1..8
};

// Loads `path` as FreeImage_Load(FIF_JPEG, path, JPEG_ACCURATE | JPEG_EXIFROTATE) does for a
// sound file, pixel for pixel: a 24-bit bitmap for colour and CMYK files (R = C * K / 255), an
// 8-bit grey one for grey files, the JFIF density as its resolution, and no metadata. A damaged
// Exif block leaves the picture as stored. `keepCmyk` gives CMYK files as JPEG_CMYK does: 32
// bits of C, M, Y, K (not inverted). Files of other numbers of components are refused.
JpegLoad loadJpegUpright(const std::string& path, bool keepCmyk = false);

// The turns and mirrors of FreeImage's Exif rotation for `orientation` (1..8), in its order; any
// image type FreeImage turns (8-bit and float alike). Null when a turn fails.
BitmapPtr turnUpright(BitmapPtr bitmap, int orientation);
