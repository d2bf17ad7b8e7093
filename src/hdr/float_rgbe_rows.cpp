/*
 * Converts rows of float RGB into four byte planes of RGBE, matching floatToRgbe pixel by pixel.
 * floatRowToRgbe runs the AVX2 path over whole groups of eight pixels when vectorLevel reports
 * AVX2, then finishes the rest of the row with plainPixels. A group holding NaN or infinity also
 * goes through plainPixels, so such values follow frexp's rules. The AVX2 code is compiled only on
 * x86-64 with GCC or Clang.
 */
#include "hdr/float_rgbe_rows.h"

#include "hdr/vector_level.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_FLOAT_RGBE_AVX2 1
#endif

namespace {

void plainPixels(const float* rgb, int from, int to, RgbePlanes out) {
  for (int x = from; x < to; ++x) {
    const Rgbe p = floatToRgbe(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
    out.r[x] = p.r;
    out.g[x] = p.g;
    out.b[x] = p.b;
    out.e[x] = p.e;
  }
}

#ifdef QUILLET_FLOAT_RGBE_AVX2

// The smallest float that is not below the double 1e-32 (floatToRgbe's black): v < 1e-32
// exactly when v < this.
float blackLimit() {
  float t = static_cast<float>(1e-32);
  // The float nearest 1e-32 may lie below it; stepping up one float makes the single-precision
  // comparison agree with the double one.
  if (static_cast<double>(t) < 1e-32) t = std::nextafter(t, 1.0f);
  return t;
}

// The low bytes of eight 32-bit integers, in order.
__attribute__((target("avx2"), always_inline)) inline uint64_t lowBytes(__m256i v) {
  const __m256i picked =
      _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                              4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  // After the shuffle, each 128-bit lane holds its four bytes in dword 0; dwords 0 and 4 are moved
  // to the bottom, giving eight bytes in pixel order.
  const __m256i joined = _mm256_permutevar8x32_epi32(picked, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(joined)));
}

__attribute__((target("avx2"))) int pixelsAvx2(const float* rgb, int width, RgbePlanes out) {
  static const float black = blackLimit();
  const __m256 limit = _mm256_set1_ps(black);
  const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
  int x = 0;
  // Only whole groups of eight are done here; the returned x is the first pixel left, for example
  // 16 when width is 20.
  for (; x + 8 <= width; x += 8) {
    const float* p = rgb + 3 * x;
    // Three channels of eight pixels apart.
    __m256 m03 = _mm256_castps128_ps256(_mm_loadu_ps(p));
    __m256 m14 = _mm256_castps128_ps256(_mm_loadu_ps(p + 4));
    __m256 m25 = _mm256_castps128_ps256(_mm_loadu_ps(p + 8));
    m03 = _mm256_insertf128_ps(m03, _mm_loadu_ps(p + 12), 1);
    m14 = _mm256_insertf128_ps(m14, _mm_loadu_ps(p + 16), 1);
    m25 = _mm256_insertf128_ps(m25, _mm_loadu_ps(p + 20), 1);
    // The shuffles split the interleaved loads into red, green and blue vectors, lane i holding
    // pixel i in the lower half and pixel i + 4 in the upper half.
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
    const __m256 r = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
    const __m256 g = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 b = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
    // v = red; green if green > v; blue if blue > v (max_ps(a, b) is a > b ? a : b).
    const __m256 v = _mm256_max_ps(b, _mm256_max_ps(g, r));
    // NaN or infinity: frexp's own rules, pixel by pixel.
    if (_mm256_movemask_ps(_mm256_cmp_ps(v, largest, _CMP_LE_OQ)) != 0xff) {
      plainPixels(rgb, x, x + 8, out);
      continue;
    }
    const __m256i black8 = _mm256_castps_si256(_mm256_cmp_ps(v, limit, _CMP_LT_OQ));
    // v = m 2^e with m in [0.5, 1): e = biased exponent - 126; the scale 256 / 2^e.
    const __m256i biased = _mm256_srli_epi32(_mm256_castps_si256(v), 23);
    const __m256 scale =
        _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(261), biased), 23));
    // Truncation toward zero; lanes below the black limit are cleared, so all four of their bytes
    // are zero.
    const __m256i rc = _mm256_andnot_si256(black8, _mm256_cvttps_epi32(_mm256_mul_ps(r, scale)));
    const __m256i gc = _mm256_andnot_si256(black8, _mm256_cvttps_epi32(_mm256_mul_ps(g, scale)));
    const __m256i bc = _mm256_andnot_si256(black8, _mm256_cvttps_epi32(_mm256_mul_ps(b, scale)));
    const __m256i ec = _mm256_andnot_si256(black8, _mm256_add_epi32(biased, _mm256_set1_epi32(2)));
    // v × scale stays below 256, so the low byte holds the whole mantissa.
    const uint64_t bytes[4] = {lowBytes(rc), lowBytes(gc), lowBytes(bc), lowBytes(ec)};
    std::memcpy(out.r + x, &bytes[0], 8);
    std::memcpy(out.g + x, &bytes[1], 8);
    std::memcpy(out.b + x, &bytes[2], 8);
    std::memcpy(out.e + x, &bytes[3], 8);
  }
  return x;
}

#endif

}  // namespace

void floatRowToRgbe(const float* rgb, int width, RgbePlanes out) {
  int x = 0;
#ifdef QUILLET_FLOAT_RGBE_AVX2
  if (vectorLevel() == VectorLevel::Avx2) x = pixelsAvx2(rgb, width, out);
#endif
  // Finishes the tail after the AVX2 groups, or the whole row when that path is not taken.
  plainPixels(rgb, x, width, out);
}
