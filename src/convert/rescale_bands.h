// FreeImage_Rescale on both cores: the picture in bands, each band rescaled on its own with
// enough pixels around it that its middle is the library's pixels of the whole.
#pragma once

#include <FreeImage.h>

// The bitmap FreeImage_Rescale(bitmap, width, height, filter) returns, pixels and metadata.
// Bands are used when the bitmap is 24 or 32 bits and the new height (horizontal bands) or
// width (vertical bands) is the old one times a power of two, 50 % of an even side for
// example, where the library's filter lines up again on a band's first pixel; otherwise this is
// one FreeImage_Rescale. Null when the library fails.
FIBITMAP* rescaleInBands(FIBITMAP* bitmap, int width, int height, FREE_IMAGE_FILTER filter);
