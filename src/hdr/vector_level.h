// Which vector instructions the pixel kernels (RGBE rows, the run-length coder) use: the best
// the processor has, unless lowered, so that tests can hold every level to the same bytes.
#pragma once

enum class VectorLevel {
  Scalar,  // plain C++ and tables
  Sse2,    // 16 bytes at a time (every x86-64 processor)
  Avx2,    // 32 bytes at a time (with the bit instructions POPCNT, BMI1 and BMI2)
};

// The level in use.
VectorLevel vectorLevel();

// The best level this processor and build support.
VectorLevel bestVectorLevel();

// Uses `level` from now on (for tests and benchmarks); false, and no change, when the processor
// or the build lacks it.
bool setVectorLevel(VectorLevel level);
