/*
 * For each phase p, t = p / 64, and the sample at offset i - 2 gets sinc(x)·sinc(x / 3) with x = t
 * - (i - 2), or 0 where |x| ≥ 3; each row is then divided by its sum.
 */
#include "merge/resampling.h"

#include <cmath>
#include <numbers>

LanczosTable::LanczosTable() {
  const auto sinc = [](double x) {
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  };
  for (int p = 0; p <= kPhases; ++p) {
    const double t = static_cast<double>(p) / kPhases;
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
      const double x = t - (i - 2);
      w[p][i] = static_cast<float>(std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0);
      sum += w[p][i];
    }
    for (float& v : w[p]) v = static_cast<float>(v / sum);
  }
}

const LanczosTable lanczos3;
