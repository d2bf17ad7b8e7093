// The new-style Radiance run-length code of one scanline component, as the classic encoder
// (and so FreeImage's writer) makes it: runs of four or more equal bytes become run codes of at
// most 127, the bytes between them literal blocks of at most 128, and a lone two or three equal
// bytes before a run or the end a run code of their own. The same bytes at every vector level.
#pragma once

#include <cstddef>
#include <cstdint>

// Widest component the code can describe (the scanline header holds 15 bits of width).
inline constexpr size_t kRunLengthMaxWidth = 0x7fff;

// Room the output needs for n bytes: the longest code plus what the coder may write past it.
size_t runLengthBound(size_t n);

// Codes the n bytes at d (1 <= n <= kRunLengthMaxWidth) into out; returns the end of the code.
uint8_t* encodeRunLength(const uint8_t* d, size_t n, uint8_t* out);
