// The numbers of the key-value files and the command line: C-like decimal parsing and the
// six-decimal form floats are written in.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// C-like decimal integer: blanks, an optional sign, digits up to the first other character;
// no digits give 0. A value beyond the signed 32-bit range clamps to its nearer end.
int32_t parseDecimalInt(QStringView text);

// Decimal floating-point number (sign, digits, ".", exponent), or "+Infinity", "-Infinity",
// "NaN" in any case; text without a number, hexadecimal floats included, gives 0.
float parseDecimalFloat(QStringView text);

// Six decimals ("1.000000"), or "+Infinity", "-Infinity", "NaN".
QString formatFloat(float value);
