/*
 * Converts values between Settings and the Preferences controls without any widget. A colour is
 * packed into one 0xRRGGBB integer, which both the hex text and the named-colour lookup use. The
 * list and free-text helpers strip blanks, and the gamma helpers map a real gamma onto whole
 * slider positions and back to two-decimal text.
 */
#include "ui/preferences_values.h"

#include "i18n/string_table.h"

#include <algorithm>
#include <cmath>

namespace {

// rgb is packed the same way as in colourHex; key is looked up in the string table's "Preferences"
// section.
struct NamedColour {
  uint32_t rgb;
  const char* key;
};

constexpr NamedColour kNamedColours[] = {
    {0x000000, "Black"},  {0xC0C0C0, "Silver"}, {0x808080, "Gray"},   {0xFFFFFF, "White"},
    {0x800000, "Maroon"}, {0xFF0000, "Red"},    {0x800080, "Purple"}, {0xFF00FF, "Fuchsia"},
    {0x008000, "Green"},  {0x00FF00, "Lime"},   {0x808000, "Olive"},  {0xFFFF00, "Yellow"},
    {0x000080, "Navy"},   {0x0000FF, "Blue"},   {0x008080, "Teal"},   {0x00FFFF, "Aqua"},
    {0xFF8000, "Orange"}, {0x804000, "Brown"},  {0x8000FF, "Violet"},
};

}  // namespace

QString colourHex(Colour colour) {
  // Red 255, green 128, blue 0 packs to 0xFF8000. A width of 6 padded with '0' turns 0x0000FF into
  // "0000FF" rather than "FF".
  const uint32_t rgb = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
  return QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

bool sameColour(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

QString colourName(Colour colour, const StringTable& strings) {
  const uint32_t rgb = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
  // A linear search in which the first entry with an equal packed value wins.
  for (const NamedColour& named : kNamedColours) {
    if (named.rgb == rgb) return strings.text(QStringLiteral("Preferences"), QString::fromLatin1(named.key));
  }
  return strings.text(QStringLiteral("Preferences"), QStringLiteral("Color")) + QStringLiteral(" #") +
         colourHex(colour);
}

QStringList listEntries(const QString& list) {
  // Empty parts are kept, so "a,,b" gives three entries and an empty string gives one empty entry.
  QStringList entries = list.split(QLatin1Char(','));
  for (QString& entry : entries) {
    // Only blanks count as surrounding spaces here, as in the stored lists.
    qsizetype first = 0;
    qsizetype last = entry.size();
    while (first < last && entry[first] == QLatin1Char(' ')) ++first;
    while (last > first && entry[last - 1] == QLatin1Char(' ')) --last;
    entry = entry.mid(first, last - first);
  }
  return entries;
}

QString cleanFreeText(const QString& text) {
  // Ends are trimmed of all white space first, so " a\tb\n " becomes "a\tb" and then "ab".
  QString cleaned = text.trimmed();
  cleaned.remove(QLatin1Char('\t'));
  cleaned.remove(QLatin1Char('\r'));
  cleaned.remove(QLatin1Char('\n'));
  return cleaned;
}

int gammaPosition(double gamma, int minimum, int maximum) {
  // A NaN would not compare reliably inside clamp, so it gets the neutral position of 100, kept
  // within the caller's range.
  if (std::isnan(gamma)) return std::clamp(100, minimum, maximum);
  // Gamma 2.345 rounds to 235. Gamma 12 gives 1200, which is clamped to 999 while still a double,
  // so a huge value is never converted out of int range.
  const double scaled =
      std::clamp(std::round(gamma * 100.0), static_cast<double>(minimum), static_cast<double>(maximum));
  return static_cast<int>(scaled);
}

QString gammaText(int position) { return QString::number(position / 100.0, 'f', 2); }
