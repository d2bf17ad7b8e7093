// A colour JPEG decoded row by row straight into a smaller picture: the pixels of
// FreeImage_Rescale on the decoded picture, without ever holding the decoded picture or the
// library's half-filtered one. Decoding runs beside the filtering, which both threads share.
#pragma once

#include "convert/bitmap.h"
#include "hdr/jpeg_rows.h"

#include <cstdint>
#include <string>

// True when decodeResized() can make this size: a colour JPEG standing upright as stored, and
// a new size no wider than the picture (the library then filters the rows first, then the
// columns, and each row of the first pass is one decoded row's).
bool canDecodeResized(const JpegHeader& header, int width, int height);

struct DecodedResize {
  BitmapPtr bitmap;                    // 24 bits; null when the file could not be decoded
  JpegStatus status = JpegStatus::Ok;  // why not, when it could not
  bool decodeWarning = false;          // the decoder warned (truncated data, an unknown marker)
};

// The bitmap FreeImage_Rescale(decoded, width, height, filter) gives for the JPEG at `path`,
// pixel for pixel: the library's weights and its rounding after each pass. Images above
// `maxPixels` are refused.
DecodedResize decodeResized(const std::string& path, int width, int height, FREE_IMAGE_FILTER filter,
                            uint64_t maxPixels);
