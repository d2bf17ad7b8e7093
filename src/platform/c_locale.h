// Number conversions in the "C" locale, whatever locale the process runs in.
#pragma once

namespace platform {

// strtof of `text` with "." as the decimal point: the number at its start, 0 when there is none.
float parseFloatInCLocale(const char* text);

}  // namespace platform
