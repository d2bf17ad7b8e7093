// The numbers of the key-value files and the command line: C-like decimal parsing and the
// six-decimal form floats are written in.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// C-like decimal integer: blanks, an optional sign, digits up to the first other character;
// no digits give 0. Like strtol with a 64-bit long, a magnitude beyond that range clamps;
// the low 32 bits of the result are kept.
int32_t parseDecimalInt(QStringView text);

// C-like decimal floating-point number, or "+Infinity", "-Infinity", "NaN" in any case;
// text without a number gives 0.
float parseDecimalFloat(QStringView text);

// Six decimals ("1.000000"), or "+Infinity", "-Infinity", "NaN".
QString formatFloat(float value);
