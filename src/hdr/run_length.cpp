#include "hdr/run_length.h"

#include "hdr/vector_level.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_AVX2 1
#endif

namespace {

constexpr size_t kMaxRun = 127;
constexpr size_t kMaxLiteral = 128;
constexpr size_t kSlack = 2 * kMaxLiteral;  // a literal block copies up to 128 bytes at once
// Mask words over the widest component, plus the zero words read past its end.
constexpr size_t kMaskWords = kRunLengthMaxWidth / 64 + 2;
// Run starts: at most one per four bytes, plus the eight written ahead of the last word.
constexpr size_t kMaxStarts = kRunLengthMaxWidth / 4 + 16;

// Bit i (bit i % 64 of word i / 64) says d[i] == d[i + 1]: never set for the last byte, and the
// words after the last are zero. Whole words of 64 come from the vector code of the level, the
// rest byte by byte.
void tailMask(const uint8_t* d, size_t from, size_t n, uint64_t* e) {
  std::memset(e + from / 64, 0, (n / 64 + 2 - from / 64) * sizeof *e);
  for (size_t i = from; i + 1 < n; ++i) {
    if (d[i] == d[i + 1]) e[i / 64] |= uint64_t{1} << (i % 64);
  }
}

void equalNextMask(const uint8_t* d, size_t n, uint64_t* e) { tailMask(d, 0, n, e); }

#if defined(__SSE2__)
void equalNextMaskSse2(const uint8_t* d, size_t n, uint64_t* e) {
  const auto equalNext16 = [d](size_t at) {  // reads d[at] to d[at + 16]
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + 1));
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next))));
  };
  size_t i = 0;
  for (; i + 65 <= n; i += 64) {
    e[i / 64] =
        equalNext16(i) | equalNext16(i + 16) << 16 | equalNext16(i + 32) << 32 | equalNext16(i + 48) << 48;
  }
  tailMask(d, i, n, e);
}
#endif

#if defined(QUILLET_AVX2)
__attribute__((target("avx2,popcnt,bmi,bmi2"))) inline uint64_t equalNext32(
    const uint8_t* d) {  // reads d[0] to d[32]
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 1));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, next)));
}

__attribute__((target("avx2,popcnt,bmi,bmi2"))) void equalNextMaskAvx2(const uint8_t* d, size_t n,
                                                                       uint64_t* e) {
  size_t i = 0;
  for (; i + 65 <= n; i += 64) e[i / 64] = equalNext32(d + i) | equalNext32(d + i + 32) << 32;
  tailMask(d, i, n, e);
}
#endif

// The first byte of every stretch of four or more equal bytes, in order, from the mask: where a
// run of four starts and the byte before differs. Returns their number. Eight places are
// written for every word whatever it holds, which spares a branch per start.
inline __attribute__((always_inline)) size_t runStarts(const uint64_t* e, size_t n, uint32_t* starts) {
  size_t count = 0;
  uint64_t carry = 0;  // the last bit of the previous word
  for (size_t w = 0; w * 64 < n; ++w) {
    const uint64_t four = e[w] & ((e[w] >> 1) | (e[w + 1] << 63)) & ((e[w] >> 2) | (e[w + 1] << 62));
    uint64_t bits = four & ~((e[w] << 1) | carry);
    carry = e[w] >> 63;
    const auto base = static_cast<uint32_t>(w * 64);
    const auto found = static_cast<size_t>(__builtin_popcountll(bits));
    uint32_t* p = starts + count;
    for (int k = 0; k < 8; ++k) {
      p[k] = base + static_cast<uint32_t>(__builtin_ctzll(bits | uint64_t{1} << 63));
      bits &= bits - 1;
    }
    for (size_t k = 8; k < found; ++k) {
      p[k] = base + static_cast<uint32_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
    }
    count += found;
  }
  return count;
}

// Length of the stretch of equal bytes from start, uncapped (the mask ends it before n).
inline __attribute__((always_inline)) size_t stretchLength(const uint64_t* e, size_t start) {
  const unsigned shift = start % 64;
  size_t count = static_cast<size_t>(__builtin_ctzll(~(e[start / 64] >> shift) | uint64_t{1} << 63));
  if (count + shift >= 63) {  // it may go on in the next words
    size_t at = start + count;
    for (;;) {
      const unsigned s = at % 64;
      const uint64_t ones = ~(e[at / 64] >> s);  // the bits above 63 - s read as ones
      const size_t c = ones == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(ones));
      count = at + c - start;
      if (c < 64 - s) break;
      at += 64 - s;
    }
  }
  return count + 1;
}

// The bytes from cur up to q (a run start, or n): a run code when they are two or three equal
// bytes, else literal blocks. Blocks are copied 64 bytes at a time while 128 bytes can be read,
// so the output may be written up to 128 bytes past the code.
inline __attribute__((always_inline)) uint8_t* literals(const uint8_t* d, size_t n, size_t cur, size_t q,
                                                        uint8_t* out) {
  size_t gap = q - cur;
  const uint8_t v = d[cur];
  const bool shortRun =
      (gap - 2 < 2) & (v == d[std::min(cur + 1, n - 1)]) & (v == d[q - 1 + static_cast<size_t>(gap == 0)]);
  out[0] = static_cast<uint8_t>(128 + gap);
  out[1] = v;
  if (shortRun) return out + 2;
  while (gap > kMaxLiteral) {
    *out++ = static_cast<uint8_t>(kMaxLiteral);
    std::memcpy(out, d + cur, kMaxLiteral);
    out += kMaxLiteral;
    cur += kMaxLiteral;
    gap -= kMaxLiteral;
  }
  out[0] = static_cast<uint8_t>(gap);
  if (n - cur >= 2 * 64) {
    std::memcpy(out + 1, d + cur, 64);
    if (gap > 64) std::memcpy(out + 65, d + cur + 64, 64);
  } else {
    std::memcpy(out + 1, d + cur, gap);
  }
  return out + gap + static_cast<size_t>(gap != 0);
}

// The code from the mask: literals up to each run start, then the stretch in runs of at most
// 127 (a rest shorter than four joins the next literals).
template <void (*Mask)(const uint8_t*, size_t, uint64_t*)>
inline __attribute__((always_inline)) uint8_t* encode(const uint8_t* d, size_t n, uint8_t* out) {
  uint64_t equalNext[kMaskWords];
  uint32_t starts[kMaxStarts];
  Mask(d, n, equalNext);
  const size_t count = runStarts(equalNext, n, starts);
  size_t cur = 0;
  for (size_t k = 0; k < count; ++k) {
    size_t q = starts[k];
    out = literals(d, n, cur, q, out);
    size_t length = stretchLength(equalNext, q);
    while (length >= 4) {
      const size_t run = std::min(length, kMaxRun);
      out[0] = static_cast<uint8_t>(128 + run);
      out[1] = d[q];
      out += 2;
      q += run;
      length -= run;
    }
    cur = q;
  }
  if (cur < n) out = literals(d, n, cur, n, out);
  return out;
}

uint8_t* encodeScalar(const uint8_t* d, size_t n, uint8_t* out) { return encode<equalNextMask>(d, n, out); }
#if defined(__SSE2__)
uint8_t* encodeSse2(const uint8_t* d, size_t n, uint8_t* out) { return encode<equalNextMaskSse2>(d, n, out); }
#endif
#if defined(QUILLET_AVX2)
__attribute__((target("avx2,popcnt,bmi,bmi2"))) uint8_t* encodeAvx2(const uint8_t* d, size_t n,
                                                                    uint8_t* out) {
  return encode<equalNextMaskAvx2>(d, n, out);
}
#endif

}  // namespace

size_t runLengthBound(size_t n) { return n + (n + kMaxLiteral - 1) / kMaxLiteral + kSlack; }

uint8_t* encodeRunLength(const uint8_t* d, size_t n, uint8_t* out) {
  switch (vectorLevel()) {
#if defined(QUILLET_AVX2)
    case VectorLevel::Avx2:
      return encodeAvx2(d, n, out);
#endif
#if defined(__SSE2__)
    case VectorLevel::Sse2:
      return encodeSse2(d, n, out);
#endif
    default:
      return encodeScalar(d, n, out);
  }
}
