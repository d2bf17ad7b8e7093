// RGBE pixels from rows of floats (red, green, blue, 3 floats a pixel): the bytes of
// floatToRgbe pixel by pixel, eight pixels at once with AVX2 (chosen at run time, see
// vector_level.h). The exponent comes from the float's bits, which is what frexp gives.
#pragma once

#include "hdr/radiance_writer.h"

void floatRowToRgbe(const float* rgb, int width, RgbePlanes out);
