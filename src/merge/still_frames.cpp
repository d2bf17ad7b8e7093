/*
 * Merges one row of aligned frames into linear light: each pixel becomes the weighted mean of the
 * frames' per-code radiances, and frame 0 is the reference the others are tested against.
 * codeTables first samples a FrameTables at each whole code, giving the tables the row loops index
 * by byte. mergeStillRow runs the AVX2 loop over whole groups of eight pixels where the processor
 * offers it, then the plain loop over the rest; both do the same operations. With out null, it
 * writes the per-channel sums and the reference's light and variance instead of the quotients.
 */
#include "merge/still_frames.h"

#include "hdr/vector_level.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_STILL_AVX2 1
#endif

CodeTables codeTables(const FrameTables& t) {
  CodeTables ct;
  for (int v = 0; v < 256; ++v) {
    // Code v reads entry v·kCodeSteps of the finer tables, that is, their value at the whole code.
    const int i = v * kCodeSteps;
    for (int c = 0; c < 3; ++c) {
      ct.radiance[c][v] = t.radiance[c][i];
      ct.variance[c][v] = t.variance[c][i];
      // Only this weight carries the low taper. The floor weight, kFloor times the noise weight,
      // is added outside the high taper and the ghost factor, so a bright or masked frame keeps
      // that much weight.
      ct.weight[c][v] = t.noiseWeight[c][i] * t.lowTaper[i];
      ct.floorWeight[c][v] = t.noiseWeight[c][i] * kFloor;
      // Packing the four values per code lets the AVX2 loop fetch them with one 128-bit load per
      // pixel.
      ct.entry[c][v] = {ct.radiance[c][v], ct.variance[c][v], ct.weight[c][v], ct.floorWeight[c][v]};
    }
    ct.highTaper[v] = t.highTaper[i];
  }
  return ct;
}

namespace {

// Pixels [from, to) one at a time.
void mergePlain(const StillRow& row, int from, int to, float* out, float* num, float* den, float* refLight,
                float* refVar) {
  // Frame 0 is the reference.
  const CodeTables& rt = *row.tables[0];
  for (int x = from; x < to; ++x) {
    float n[3] = {0.0f, 0.0f, 0.0f}, d[3] = {0.0f, 0.0f, 0.0f};
    // The reference's radiance and variance (negative: clipped, no test), which every other
    // frame must agree with.
    float lr[3], vr[3];
    const uint8_t* rp = row.rows[0] + 3 * x;
    for (int c = 0; c < 3; ++c) {
      lr[c] = rt.radiance[c][rp[c]];
      // Codes at or above kClippedCode mark the channel with variance -1.
      vr[c] = rp[c] >= kClippedCode ? -1.0f : rt.variance[c][rp[c]];
    }
    for (int f = 0; f < row.frames; ++f) {
      const CodeTables& ct = *row.tables[f];
      const uint8_t* px = row.rows[f] + 3 * x;
      float agree = 1.0f;
      // The reference itself is never tested and enters with agreement 1.
      if (f > 0 && row.testAgreement) {
        const float light[3] = {ct.radiance[0][px[0]], ct.radiance[1][px[1]], ct.radiance[2][px[2]]};
        const float variance[3] = {ct.variance[0][px[0]], ct.variance[1][px[1]], ct.variance[2][px[2]]};
        agree = agreementOf(disagreement(lr, vr, light, variance));
        // A frame with agreement 0 would add 0 to both sums, so skipping it changes nothing.
        if (agree == 0.0f) continue;
      }
      // The high taper is looked up at the brightest of the three codes, so one factor covers all
      // channels; a null ghost row counts as 1.
      const float common =
          ct.highTaper[std::max({px[0], px[1], px[2]})] * (row.ghosts[f] ? row.ghosts[f][x] : 1.0f);
      for (int c = 0; c < 3; ++c) {
        const int i = px[c];
        const float w = agree * (ct.weight[c][i] * common + ct.floorWeight[c][i]);
        n[c] += w * ct.radiance[c][i];
        d[c] += w;
      }
    }
    if (out == nullptr) {
      for (int c = 0; c < 3; ++c) {
        num[3 * x + c] = n[c];
        den[3 * x + c] = d[c];
        refLight[3 * x + c] = lr[c];
        refVar[3 * x + c] = vr[c];
      }
    } else {
      for (int c = 0; c < 3; ++c) out[3 * x + c] = n[c] / d[c];
    }
  }
}

#ifdef QUILLET_STILL_AVX2

#define QUILLET_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The codes of eight pixels (24 bytes) as three vectors of 32-bit indices.
QUILLET_AVX2_INLINE void codesOf(const uint8_t* p, __m256i code[3]) {
  // The first load starts at pixel 0 and the second at byte 8, where pixels 4-7 begin at byte 4;
  // together they read exactly the 24 bytes.
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));      // pixels 0-3 at 0
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));  // pixels 4-7 at 4
  // Each shuffle gathers four pixels' red, green and blue bytes into the first 12 bytes, in that
  // order.
  const __m128i a = _mm_shuffle_epi8(lo, _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1));
  const __m128i b =
      _mm_shuffle_epi8(hi, _mm_setr_epi8(4, 7, 10, 13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1));
  const __m128i rg = _mm_unpacklo_epi32(a, b);  // R0-3 R4-7 G0-3 G4-7
  const __m128i bb = _mm_unpackhi_epi32(a, b);  // B0-3 B4-7
  code[0] = _mm256_cvtepu8_epi32(rg);
  // Shifting out the eight red bytes leaves the eight greens at the bottom.
  code[1] = _mm256_cvtepu8_epi32(_mm_srli_si128(rg, 8));
  code[2] = _mm256_cvtepu8_epi32(bb);
}

QUILLET_AVX2_INLINE __m256 lookup(const std::array<float, 256>& table, __m256i index) {
  // Scale 4 makes the index count floats.
  return _mm256_i32gather_ps(table.data(), index, 4);
}

// The four table entries of eight pixels' codes of one channel (3 bytes apart from `p`):
// radiance, variance, weight and floor weight, one vector each.
QUILLET_AVX2_INLINE void entriesOf(const std::array<CodeTables::Entry, 256>& table, const uint8_t* p,
                                   __m256 v[4]) {
  // p points at channel c of pixel 0, so pixel i's code is p[3 i]. Each entry is read with an
  // aligned 4-float load, which needs every Entry to be 16-byte aligned.
  const auto at = [&](int i) { return _mm_load_ps(&table[p[3 * i]].radiance); };
  const __m256 a0 = _mm256_insertf128_ps(_mm256_castps128_ps256(at(0)), at(4), 1);
  const __m256 a1 = _mm256_insertf128_ps(_mm256_castps128_ps256(at(1)), at(5), 1);
  const __m256 a2 = _mm256_insertf128_ps(_mm256_castps128_ps256(at(2)), at(6), 1);
  const __m256 a3 = _mm256_insertf128_ps(_mm256_castps128_ps256(at(3)), at(7), 1);
  const __m256 t0 = _mm256_unpacklo_ps(a0, a1), t1 = _mm256_unpackhi_ps(a0, a1);
  const __m256 t2 = _mm256_unpacklo_ps(a2, a3), t3 = _mm256_unpackhi_ps(a2, a3);
  // A 4 x 4 transpose within each 128-bit lane: v[0] gets the radiances of pixels 0-3 in the low
  // lane and of pixels 4-7 in the high lane, and likewise for variance, weight and floor weight.
  v[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  v[1] = _mm256_shuffle_ps(t0, t2, 0xee);
  v[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  v[3] = _mm256_shuffle_ps(t1, t3, 0xee);
}

// agreementOf(disagreement(...)) for eight pixels, operation for operation.
QUILLET_AVX2_INLINE __m256 agreement(const __m256 lr[3], const __m256 vr[3], const __m256 light[3],
                                     const __m256 variance[3]) {
  const __m256 zero = _mm256_setzero_ps();
  // A pixel is within when d² ≤ kAgreeFull²·limit in every channel.
  const __m256 full = _mm256_set1_ps(kAgreeFull * kAgreeFull);
  __m256 within = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  __m256 q[3], d2s[3], limits[3];
  for (int c = 0; c < 3; ++c) {
    // std::max(light, refLight): refLight where light < refLight.
    const __m256 larger = _mm256_blendv_ps(light[c], lr[c], _mm256_cmp_ps(light[c], lr[c], _CMP_LT_OQ));
    // The model term grows with the larger of the two lights.
    const __m256 m = _mm256_mul_ps(_mm256_set1_ps(kAgreeModel), larger);
    const __m256 diff = _mm256_sub_ps(light[c], lr[c]);
    // A clipped reference channel (vr < 0) adds no difference.
    const __m256 d2 =
        _mm256_blendv_ps(_mm256_mul_ps(diff, diff), zero, _mm256_cmp_ps(vr[c], zero, _CMP_LT_OQ));
    // limit = reference variance + frame variance + (kAgreeModel·larger)².
    const __m256 limit = _mm256_add_ps(_mm256_add_ps(vr[c], variance[c]), _mm256_mul_ps(m, m));
    within = _mm256_and_ps(within, _mm256_cmp_ps(d2, _mm256_mul_ps(full, limit), _CMP_LE_OQ));
    d2s[c] = d2;
    limits[c] = limit;
  }
  // Every pixel within: disagreement 0, agreement 1 (the usual case, without dividing).
  if (_mm256_movemask_ps(within) == 0xff) return _mm256_set1_ps(1.0f);
  // The divisions run only when some pixel falls outside: q = d² / limit per channel.
  for (int c = 0; c < 3; ++c) q[c] = _mm256_div_ps(d2s[c], limits[c]);
  // std::max({q0, q1, q2}): the first largest, as max_element finds it.
  __m256 z2 = q[0];
  z2 = _mm256_blendv_ps(z2, q[1], _mm256_cmp_ps(z2, q[1], _CMP_LT_OQ));
  z2 = _mm256_blendv_ps(z2, q[2], _mm256_cmp_ps(z2, q[2], _CMP_LT_OQ));
  // Pixels that are within count as z² = 0.
  z2 = _mm256_blendv_ps(z2, zero, within);
  constexpr float a = kAgreeFull * kAgreeFull, b = kAgreeNone * kAgreeNone;
  // With t = (z² - a) / (b - a), agreement is 1 - t²(3 - 2t); t = 0.5, halfway between the squared
  // thresholds, gives 0.5.
  const __m256 t = _mm256_div_ps(_mm256_sub_ps(z2, _mm256_set1_ps(a)), _mm256_set1_ps(b - a));
  const __m256 smooth = _mm256_sub_ps(
      _mm256_set1_ps(1.0f),
      _mm256_mul_ps(_mm256_mul_ps(t, t),
                    _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), t))));
  // Not within a: smooth, or 0 from b (NaN stays with the smooth formula, as in the plain code).
  __m256 agree = _mm256_blendv_ps(smooth, zero, _mm256_cmp_ps(z2, _mm256_set1_ps(b), _CMP_GE_OQ));
  // z² ≤ a gives 1, applied last so it overrides both other cases.
  agree = _mm256_blendv_ps(agree, _mm256_set1_ps(1.0f), _mm256_cmp_ps(z2, _mm256_set1_ps(a), _CMP_LE_OQ));
  return agree;
}

// Stores eight pixels' three channels interleaved (red, green, blue, red, ...).
QUILLET_AVX2_INLINE void storeRgb(float* dst, const __m256 v[3]) {
  // A 3 x 8 transpose: per 128-bit lane, the shuffles build three groups of four interleaved
  // floats, the low lanes for pixels 0-3 and the high lanes for pixels 4-7.
  const __m256 rxy = _mm256_shuffle_ps(v[0], v[1], _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 ryz = _mm256_shuffle_ps(v[1], v[2], _MM_SHUFFLE(3, 1, 3, 1));
  const __m256 rzx = _mm256_shuffle_ps(v[2], v[0], _MM_SHUFFLE(3, 1, 2, 0));
  const __m256 r03 = _mm256_shuffle_ps(rxy, rzx, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 r14 = _mm256_shuffle_ps(ryz, rxy, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256 r25 = _mm256_shuffle_ps(rzx, ryz, _MM_SHUFFLE(3, 1, 3, 1));
  // Unaligned stores of 24 floats from dst.
  _mm_storeu_ps(dst, _mm256_castps256_ps128(r03));
  _mm_storeu_ps(dst + 4, _mm256_castps256_ps128(r14));
  _mm_storeu_ps(dst + 8, _mm256_castps256_ps128(r25));
  _mm_storeu_ps(dst + 12, _mm256_extractf128_ps(r03, 1));
  _mm_storeu_ps(dst + 16, _mm256_extractf128_ps(r14, 1));
  _mm_storeu_ps(dst + 20, _mm256_extractf128_ps(r25, 1));
}

// Merges the row's whole groups of eight pixels from x = 0 and returns the first pixel left over;
// a width of 20 returns 16.
__attribute__((target("avx2"))) int mergeAvx2(const StillRow& row, float* out, float* num, float* den,
                                              float* refLight, float* refVar) {
  const CodeTables& rt = *row.tables[0];
  const __m256 one = _mm256_set1_ps(1.0f);
  int x = 0;
  for (; x + 8 <= row.width; x += 8) {
    __m256 n[3], d[3], lr[3], vr[3];
    __m256 e[3][4];  // per channel: radiance, variance, weight, floor weight
    __m256i code[3];
    // Frame 0's codes and entries are loaded once; they serve as the reference and as the first
    // frame's contribution, since the f > 0 guard below keeps them.
    codesOf(row.rows[0] + 3 * x, code);
    for (int c = 0; c < 3; ++c) {
      entriesOf(rt.entry[c], row.rows[0] + 3 * x + c, e[c]);
      n[c] = _mm256_setzero_ps();
      d[c] = _mm256_setzero_ps();
      lr[c] = e[c][0];
      // code > kClippedCode - 1 is the plain loop's code ≥ kClippedCode.
      const __m256 clipped =
          _mm256_castsi256_ps(_mm256_cmpgt_epi32(code[c], _mm256_set1_epi32(kClippedCode - 1)));
      vr[c] = _mm256_blendv_ps(e[c][1], _mm256_set1_ps(-1.0f), clipped);
    }
    for (int f = 0; f < row.frames; ++f) {
      const CodeTables& ct = *row.tables[f];
      if (f > 0) {
        codesOf(row.rows[f] + 3 * x, code);
        for (int c = 0; c < 3; ++c) entriesOf(ct.entry[c], row.rows[f] + 3 * x + c, e[c]);
      }
      __m256 agree = one;
      if (f > 0 && row.testAgreement) {
        const __m256 light[3] = {e[0][0], e[1][0], e[2][0]};
        const __m256 variance[3] = {e[0][1], e[1][1], e[2][1]};
        agree = agreement(lr, vr, light, variance);
        // No pixel agrees: nothing to add (elsewhere a weight of 0 adds 0, as skipping does).
        if (_mm256_movemask_ps(_mm256_cmp_ps(agree, _mm256_setzero_ps(), _CMP_EQ_OQ)) == 0xff) continue;
      }
      // The brightest code per pixel picks the high taper, as in the plain loop.
      const __m256i top = _mm256_max_epi32(_mm256_max_epi32(code[0], code[1]), code[2]);
      __m256 common = lookup(ct.highTaper, top);
      // Eight ghost values starting at x, loaded unaligned.
      if (row.ghosts[f] != nullptr) common = _mm256_mul_ps(common, _mm256_loadu_ps(row.ghosts[f] + x));
      for (int c = 0; c < 3; ++c) {
        const __m256 w = _mm256_mul_ps(agree, _mm256_add_ps(_mm256_mul_ps(e[c][2], common), e[c][3]));
        n[c] = _mm256_add_ps(n[c], _mm256_mul_ps(w, e[c][0]));
        d[c] = _mm256_add_ps(d[c], w);
      }
    }
    if (out == nullptr) {
      storeRgb(num + 3 * x, n);
      storeRgb(den + 3 * x, d);
      storeRgb(refLight + 3 * x, lr);
      storeRgb(refVar + 3 * x, vr);
    } else {
      __m256 q[3];
      for (int c = 0; c < 3; ++c) q[c] = _mm256_div_ps(n[c], d[c]);
      storeRgb(out + 3 * x, q);
    }
  }
  // x is the width rounded down to a multiple of 8.
  return x;
}

#endif

}  // namespace

void mergeStillRow(const StillRow& row, float* out, float* num, float* den, float* refLight, float* refVar) {
  int x = 0;
#ifdef QUILLET_STILL_AVX2
  // The choice is made at run time, so where vectorLevel does not report Avx2, the plain loop
  // handles the whole row.
  if (vectorLevel() == VectorLevel::Avx2) x = mergeAvx2(row, out, num, den, refLight, refVar);
#endif
  // Runs from x to the end of the row: the whole row when the AVX2 loop did not run, otherwise the
  // last width mod 8 pixels.
  mergePlain(row, x, row.width, out, num, den, refLight, refVar);
}
