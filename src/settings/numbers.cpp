#include "settings/numbers.h"

#include "platform/c_locale.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

QStringView trimLeadingBlanks(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  return text.mid(i);
}

}  // namespace

int32_t parseDecimalInt(QStringView text) {
  QStringView rest = trimLeadingBlanks(text);
  bool negative = false;
  if (!rest.isEmpty() && (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-'))) {
    negative = rest[0] == QLatin1Char('-');
    rest = rest.mid(1);
  }
  // Like strtol with a 64-bit long: the magnitude clamps at the 64-bit range, then the low
  // 32 bits are kept.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (QChar c : rest) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    const auto digit = static_cast<uint64_t>(c.unicode() - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  const uint64_t value = negative ? ~magnitude + 1 : magnitude;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

float parseDecimalFloat(QStringView text) {
  const QStringView rest = trimLeadingBlanks(text);
  if (rest.startsWith(QLatin1String("+Infinity"), Qt::CaseInsensitive))
    return std::numeric_limits<float>::infinity();
  if (rest.startsWith(QLatin1String("-Infinity"), Qt::CaseInsensitive))
    return -std::numeric_limits<float>::infinity();
  if (rest.startsWith(QLatin1String("NaN"), Qt::CaseInsensitive))
    return std::numeric_limits<float>::quiet_NaN();
  // Only ASCII can form a number; anything else ends it. Parsed in the "C" locale so that the
  // user's locale never changes the decimal point.
  std::string ascii;
  for (QChar c : rest) {
    if (c.unicode() == 0 || c.unicode() >= 128) break;
    ascii.push_back(static_cast<char>(c.unicode()));
  }
  return platform::parseFloatInCLocale(ascii.c_str());
}

QString formatFloat(float value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
  return QString::number(static_cast<double>(value), 'f', 6);
}
