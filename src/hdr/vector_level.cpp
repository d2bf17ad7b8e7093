/*
 * Detects the best vector level on first use and keeps the level in use in one process-wide
 * atomic; callers may lower it or restore any level up to the detected one, never above.
 */
#include "hdr/vector_level.h"

#include <atomic>

namespace {

VectorLevel detect() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The AVX2 code also counts and finds bits with the instructions every AVX2 processor has.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    return VectorLevel::Avx2;
  }
  return VectorLevel::Sse2;
#else
  return VectorLevel::Scalar;
#endif
}

std::atomic<VectorLevel>& current() {
  static std::atomic<VectorLevel> level{detect()};
  return level;
}

}  // namespace

VectorLevel vectorLevel() { return current().load(std::memory_order_relaxed); }

VectorLevel bestVectorLevel() { return detect(); }

bool setVectorLevel(VectorLevel level) {
  // Declaration order ranks the levels: asking for Avx2 on an Sse2-only processor fails.
  if (static_cast<int>(level) > static_cast<int>(detect())) return false;
  current().store(level, std::memory_order_relaxed);
  return true;
}
