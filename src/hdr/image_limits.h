// The largest image the engine decodes or creates.
#pragma once

#include <cstdint>

// Images above this many pixels are refused before any pixel memory is reserved.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;
