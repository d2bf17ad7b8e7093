#include "settings/numbers.h"

#include "platform/c_locale.h"

#include <algorithm>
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
  // A magnitude beyond the 32-bit range clamps to its end, as strtol does with a 32-bit long;
  // it never wraps round to the other sign.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  for (QChar c : rest) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    const auto digit = static_cast<uint64_t>(c.unicode() - '0');
    magnitude = std::min(limit, magnitude * 10 + digit);
  }
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

float parseDecimalFloat(QStringView text) {
  const QStringView rest = trimLeadingBlanks(text);
  if (rest.startsWith(QLatin1String("+Infinity"), Qt::CaseInsensitive))
    return std::numeric_limits<float>::infinity();
  if (rest.startsWith(QLatin1String("-Infinity"), Qt::CaseInsensitive))
    return -std::numeric_limits<float>::infinity();
  if (rest.startsWith(QLatin1String("NaN"), Qt::CaseInsensitive))
    return std::numeric_limits<float>::quiet_NaN();
  // Only the decimal form is taken: a sign, digits with an optional "." and an optional
  // exponent. strtof alone would also read hexadecimal ("0x2") and the words "inf" and "nan".
  // Parsed in the "C" locale so that the user's locale never changes the decimal point.
  std::string ascii;
  qsizetype i = 0;
  auto take = [&](auto accept) {
    qsizetype count = 0;
    while (i < rest.size() && accept(rest[i].unicode())) {
      ascii.push_back(static_cast<char>(rest[i].unicode()));
      ++i;
      ++count;
    }
    return count;
  };
  const auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
  const auto isSign = [&](char16_t c) { return (c == '+' || c == '-') && ascii.empty(); };
  take(isSign);
  qsizetype digits = take(isDigit);
  if (i < rest.size() && rest[i] == QLatin1Char('.')) {
    ascii.push_back('.');
    ++i;
    digits += take(isDigit);
  }
  if (digits == 0) return 0.0f;
  if (i + 1 < rest.size() && (rest[i] == QLatin1Char('e') || rest[i] == QLatin1Char('E'))) {
    std::string exponent = "e";
    qsizetype j = i + 1;
    if (rest[j] == QLatin1Char('+') || rest[j] == QLatin1Char('-'))
      exponent.push_back(static_cast<char>(rest[j++].unicode()));
    const qsizetype start = j;
    while (j < rest.size() && isDigit(rest[j].unicode()))
      exponent.push_back(static_cast<char>(rest[j++].unicode()));
    if (j > start) ascii += exponent;
  }
  return platform::parseFloatInCLocale(ascii.c_str());
}

QString formatFloat(float value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
  return QString::number(static_cast<double>(value), 'f', 6);
}
