/*
 * Parses floats with "." as the decimal point through strtof_l, using a "C" locale created once
 * for the process.
 */
#include "platform/c_locale.h"

#include <locale.h>
#include <stdlib.h>

namespace platform {

float parseFloatInCLocale(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtof_l(text, nullptr, cLocale);
}

}  // namespace platform
