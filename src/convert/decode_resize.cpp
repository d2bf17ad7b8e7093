#include "convert/decode_resize.h"

#include "hdr/vector_level.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Every weight and every sum below is worked out in the library's order of operations, so that
// the bytes are the library's: this file is built without fused multiply-adds.

namespace {

// The library's resize filters: how far each reaches (in pixels of the larger side) and its
// shape.
struct Filter {
  double reach;
  double (*at)(double);
};

double boxAt(double x) { return std::fabs(x) <= 0.5 ? 1.0 : 0.0; }

double bilinearAt(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double bsplineAt(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (4 + x * x * (-6 + 3 * x)) / 6;
  if (x < 2.0) {
    const double t = 2 - x;
    return t * t * t / 6;
  }
  return 0.0;
}

// Mitchell and Netravali's cubic with B = C = 1/3.
double bicubicAt(double x) {
  constexpr double b = 1 / 3.0, c = 1 / 3.0;
  constexpr double p0 = (6 - 2 * b) / 6, p2 = (-18 + 12 * b + 6 * c) / 6, p3 = (12 - 9 * b - 6 * c) / 6;
  constexpr double q0 = (8 * b + 24 * c) / 6, q1 = (-12 * b - 48 * c) / 6, q2 = (6 * b + 30 * c) / 6,
                   q3 = (-b - 6 * c) / 6;
  x = std::fabs(x);
  if (x < 1.0) return p0 + x * x * (p2 + x * p3);
  if (x < 2.0) return q0 + x * (q1 + x * (q2 + x * q3));
  return 0.0;
}

double catmullRomAt(double x) {
  if (x < -2) return 0.0;
  if (x < -1) return 0.5 * (4 + x * (8 + x * (5 + x)));
  if (x < 0) return 0.5 * (2 + x * x * (-5 - 3 * x));
  if (x < 1) return 0.5 * (2 + x * x * (-5 + 3 * x));
  if (x < 2) return 0.5 * (4 + x * (-8 + x * (5 - x)));
  return 0.0;
}

double sinc(double x) {
  if (x == 0) return 1.0;
  const double angle = x * std::numbers::pi;
  return std::sin(angle) / angle;
}

double lanczos3At(double x) {
  x = std::fabs(x);
  return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

Filter filterOf(FREE_IMAGE_FILTER filter) {
  switch (filter) {
    case FILTER_BOX:
      return {0.5, boxAt};
    case FILTER_BILINEAR:
      return {1.0, bilinearAt};
    case FILTER_BSPLINE:
      return {2.0, bsplineAt};
    case FILTER_CATMULLROM:
      return {2.0, catmullRomAt};
    case FILTER_LANCZOS3:
      return {3.0, lanczos3At};
    case FILTER_BICUBIC:
    default:
      return {2.0, bicubicAt};
  }
}

// The weights of one pass from `oldSize` pixels to `newSize`: for each new pixel, the first old
// pixel it reads and one weight for each old pixel from there. Pixels are counted as the
// library counts them (for the vertical pass: from the bottom row up).
struct PassWeights {
  struct Taps {
    int first = 0;
    int count = 0;
    size_t offset = 0;  // of its first weight in `weights`
  };
  std::vector<Taps> taps;
  std::vector<double> weights;
  int widest = 0;  // the largest count

  PassWeights(const Filter& filter, int newSize, int oldSize) {
    const double scale = double(newSize) / double(oldSize);
    double reach = filter.reach;
    double filterScale = 1.0;
    if (scale < 1.0) {
      reach = filter.reach / scale;
      filterScale = scale;
    }
    // Each new pixel's centre, in old pixels, and the old pixels whose centres lie within reach.
    const double offset = 0.5 / scale;
    taps.resize(static_cast<size_t>(newSize));
    std::vector<double> w;
    for (int u = 0; u < newSize; ++u) {
      const double centre = double(u) / scale + offset;
      const int left = std::max(0, static_cast<int>(centre - reach + 0.5));
      int right = std::min(static_cast<int>(centre + reach + 0.5), oldSize);  // one past the last
      w.assign(static_cast<size_t>(std::max(0, right - left)), 0.0);
      double total = 0;
      for (int i = left; i < right; ++i) {
        const double weight = filterScale * filter.at(filterScale * (double(i) + 0.5 - centre));
        w[static_cast<size_t>(i - left)] = weight;
        total += weight;
      }
      if (total > 0 && total != 1) {
        for (double& weight : w) weight /= total;
      }
      // Zero weights at the right end are left out.
      while (right - left > 1 && w[static_cast<size_t>(right - left - 1)] == 0) --right;
      --right;  // from here on, the last old pixel
      Taps& t = taps[static_cast<size_t>(u)];
      t.first = left;
      t.count = right - left + 1;
      t.offset = weights.size();
      weights.insert(weights.end(), w.begin(), w.begin() + t.count);
      widest = std::max(widest, t.count);
    }
  }
};

inline uint8_t toByte(double value) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(value + 0.5), 0, 255));
}

// One row of the first pass, new columns [begin, end): 3 bytes a pixel in and out.
void filterRow(const uint8_t* in, uint8_t* out, const PassWeights& pass, int begin, int end) {
  for (int x = begin; x < end; ++x) {
    const PassWeights::Taps& t = pass.taps[static_cast<size_t>(x)];
    const double* w = pass.weights.data() + t.offset;
    const uint8_t* p = in + 3 * static_cast<size_t>(t.first);
    double c0 = 0, c1 = 0, c2 = 0;
    for (int i = 0; i < t.count; ++i, p += 3) {
      c0 += w[i] * double(p[0]);
      c1 += w[i] * double(p[1]);
      c2 += w[i] * double(p[2]);
    }
    uint8_t* o = out + 3 * static_cast<size_t>(x);
    o[0] = toByte(c0);
    o[1] = toByte(c1);
    o[2] = toByte(c2);
  }
}

#if defined(__x86_64__)
// The same sums four lanes at a time: one pixel's three channels in one register for the rows,
// four channel values of a row for the columns. Multiplies and adds stay separate operations,
// so every lane rounds as the scalar code does. Several sums are kept going at once (four
// pixels, sixteen values) so that each add need not wait for the one before. Rows may be read
// one byte past their last pixel.
// Four bytes (a pixel's three channels and one more, or four channel values) as doubles.
__attribute__((target("avx2"))) inline __m256d fourLanes(const uint8_t* p) {
  int32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

__attribute__((target("avx2"))) inline void storePixel(__m256d sum, uint8_t* o) {
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  o[0] = toByte(lanes[0]);
  o[1] = toByte(lanes[1]);
  o[2] = toByte(lanes[2]);
}

__attribute__((target("avx2"))) void filterRowAvx2(const uint8_t* in, uint8_t* out, const PassWeights& pass,
                                                   int begin, int end) {
  const auto weightsOf = [&](const PassWeights::Taps& t) { return pass.weights.data() + t.offset; };
  const auto pixelsOf = [&](const PassWeights::Taps& t) { return in + 3 * static_cast<size_t>(t.first); };
  int x = begin;
  while (x < end) {
    const PassWeights::Taps* t = pass.taps.data() + x;
    if (x + 4 <= end && t[1].count == t[0].count && t[2].count == t[0].count && t[3].count == t[0].count) {
      const double *w0 = weightsOf(t[0]), *w1 = weightsOf(t[1]), *w2 = weightsOf(t[2]), *w3 = weightsOf(t[3]);
      const uint8_t *p0 = pixelsOf(t[0]), *p1 = pixelsOf(t[1]), *p2 = pixelsOf(t[2]), *p3 = pixelsOf(t[3]);
      __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
      for (int i = 0; i < t[0].count; ++i) {
        const size_t at = 3 * static_cast<size_t>(i);
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(w0[i]), fourLanes(p0 + at)));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_set1_pd(w1[i]), fourLanes(p1 + at)));
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_set1_pd(w2[i]), fourLanes(p2 + at)));
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_set1_pd(w3[i]), fourLanes(p3 + at)));
      }
      uint8_t* o = out + 3 * static_cast<size_t>(x);
      storePixel(s0, o);
      storePixel(s1, o + 3);
      storePixel(s2, o + 6);
      storePixel(s3, o + 9);
      x += 4;
      continue;
    }
    const double* w = weightsOf(t[0]);
    const uint8_t* p = pixelsOf(t[0]);
    __m256d sum = _mm256_setzero_pd();
    for (int i = 0; i < t[0].count; ++i, p += 3)
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w[i]), fourLanes(p)));
    storePixel(sum, out + 3 * static_cast<size_t>(x));
    ++x;
  }
}

__attribute__((target("avx2"))) inline void storeValues(__m256d sum, uint8_t* o) {
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  for (int j = 0; j < 4; ++j) o[j] = toByte(lanes[j]);
}

// `count` rows (each `rows[i]`, already offset to the first value) weighted and summed into
// `out`, `values` bytes.
__attribute__((target("avx2"))) void sumRowsAvx2(const uint8_t* const* rows, const double* w, int count,
                                                 uint8_t* out, size_t values) {
  size_t k = 0;
  for (; k + 16 <= values; k += 16) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    for (int i = 0; i < count; ++i) {
      const __m256d weight = _mm256_set1_pd(w[i]);
      const uint8_t* r = rows[i] + k;
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(weight, fourLanes(r)));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(weight, fourLanes(r + 4)));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(weight, fourLanes(r + 8)));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(weight, fourLanes(r + 12)));
    }
    storeValues(s0, out + k);
    storeValues(s1, out + k + 4);
    storeValues(s2, out + k + 8);
    storeValues(s3, out + k + 12);
  }
  for (; k + 4 <= values; k += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (int i = 0; i < count; ++i)
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w[i]), fourLanes(rows[i] + k)));
    storeValues(sum, out + k);
  }
  for (; k < values; ++k) {
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += w[i] * double(rows[i][k]);
    out[k] = toByte(sum);
  }
}
#endif

// The same sums, one value at a time.
void sumRows(const uint8_t* const* rows, const double* w, int count, uint8_t* out, size_t values,
             std::vector<double>& sums) {
  std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(values), 0.0);
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = rows[i];
    const double weight = w[i];
    for (size_t k = 0; k < values; ++k) sums[k] += weight * double(row[k]);
  }
  for (size_t k = 0; k < values; ++k) out[k] = toByte(sums[k]);
}

class Resizer {
 public:
  Resizer(JpegRowReader& reader, FIBITMAP* result, FREE_IMAGE_FILTER filter)
      : reader_(reader),
        result_(result),
        oldWidth_(reader.header().width),
        oldHeight_(reader.header().height),
        newWidth_(static_cast<int>(FreeImage_GetWidth(result))),
        newHeight_(static_cast<int>(FreeImage_GetHeight(result))) {
    const Filter f = filterOf(filter);
    if (newWidth_ != oldWidth_) rows_.emplace_back(f, newWidth_, oldWidth_);
    if (newHeight_ != oldHeight_) columns_.emplace_back(f, newHeight_, oldHeight_);
    ringRows_ = kBandRows + (columns_.empty() ? 1 : columns_.front().widest) + 1;
    // One byte more than the rows hold: the vector code reads four bytes for a pixel's three.
    for (std::vector<uint8_t>& band : bands_) band.resize(kBandRows * rowBytes(oldWidth_) + 1);
    ring_.resize(static_cast<size_t>(ringRows_) * rowBytes(newWidth_));
  }

  // Decodes and filters everything; false when decoding failed.
  bool run() {
    const int bands = (oldHeight_ + kBandRows - 1) / kBandRows;
    // This thread decodes and takes a quarter of the columns, the helper the rest: decoding
    // costs about as much as half the filtering.
    const int split = newWidth_ / 4;
    const int taps = columns_.empty() ? 0 : columns_.front().widest;
    Progress mine(0, split, taps);
    Progress theirs(split, newWidth_, taps);
    std::thread helper;
    try {
      helper = std::thread([this, bands, &theirs] { helperLoop(bands, theirs); });
    } catch (const std::system_error&) {
      mine = Progress(0, newWidth_, taps);
    }
    for (int band = 0; band < bands; ++band) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !helper.joinable() || helperDone_ >= band - 1; });
      }
      const bool decoded = decodeBand(band);
      {
        const std::lock_guard lock(mutex_);
        if (decoded) {
          decodedBands_ = band + 1;
        } else {
          failed_ = true;
        }
      }
      changed_.notify_all();
      if (!decoded) break;
      filterBand(band, mine);
    }
    if (helper.joinable()) helper.join();
    return !failed_;
  }

 private:
  static constexpr int kBandRows = 32;

  // One thread's share: new columns [begin, end), the next new row (top-down) it makes, and
  // room for its sums, taken before the threads start.
  struct Progress {
    Progress(int from, int to, int taps)
        : begin(from),
          end(to),
          sums(3 * static_cast<size_t>(std::max(0, to - from))),
          rows(static_cast<size_t>(taps)) {}
    int begin, end;
    int nextRow = 0;
    std::vector<double> sums;
    std::vector<const uint8_t*> rows;  // the old rows of one new row
  };

  static size_t rowBytes(int width) { return 3 * static_cast<size_t>(width); }

  void helperLoop(int bands, Progress& progress) {
    for (int band = 0; band < bands; ++band) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || decodedBands_ > band; });
        if (failed_) return;
      }
      filterBand(band, progress);
      {
        const std::lock_guard lock(mutex_);
        helperDone_ = band + 1;
      }
      changed_.notify_all();
    }
  }

  bool decodeBand(int band) {
    const int first = band * kBandRows;
    const int rows = std::min(kBandRows, oldHeight_ - first);
    uint8_t* target = bands_[band % 2].data();
    return reader_.readRows(target, rowBytes(oldWidth_), rows) == rows;
  }

  uint8_t* ringRow(int row) {
    return ring_.data() + static_cast<size_t>(row % ringRows_) * rowBytes(newWidth_);
  }

  // The first pass over the band's rows, then every new row whose old rows are all in.
  void filterBand(int band, Progress& progress) {
    const int begin = progress.begin, end = progress.end;
    if (begin >= end) return;
    const int first = band * kBandRows;
    const int rows = std::min(kBandRows, oldHeight_ - first);
    const uint8_t* in = bands_[band % 2].data();
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = in + static_cast<size_t>(r) * rowBytes(oldWidth_);
      uint8_t* out = ringRow(first + r);
      if (rows_.empty()) {
        std::copy(row + 3 * static_cast<size_t>(begin), row + 3 * static_cast<size_t>(end),
                  out + 3 * static_cast<size_t>(begin));
      } else {
#if defined(__x86_64__)
        if (avx2_) {
          filterRowAvx2(row, out, rows_.front(), begin, end);
          continue;
        }
#endif
        filterRow(row, out, rows_.front(), begin, end);
      }
    }
    const int available = first + rows;  // old rows (top-down) through the first pass
    std::vector<double>& sums = progress.sums;
    while (progress.nextRow < newHeight_) {
      const int t = progress.nextRow;
      uint8_t* out = FreeImage_GetScanLine(result_, newHeight_ - 1 - t);
      if (columns_.empty()) {
        if (t >= available) break;
        const uint8_t* row = ringRow(t);
        std::copy(row + 3 * static_cast<size_t>(begin), row + 3 * static_cast<size_t>(end),
                  out + 3 * static_cast<size_t>(begin));
      } else {
        // The library counts rows from the bottom: new row t is its row newHeight - 1 - t, which
        // reads its old rows first, first + 1, ... upwards, that is top-down rows
        // oldHeight - 1 - first downwards.
        const PassWeights& pass = columns_.front();
        const PassWeights::Taps& taps = pass.taps[static_cast<size_t>(newHeight_ - 1 - t)];
        if (oldHeight_ - 1 - taps.first >= available) break;
        const size_t from = 3 * static_cast<size_t>(begin);
        std::vector<const uint8_t*>& rows = progress.rows;
        for (int i = 0; i < taps.count; ++i)
          rows[static_cast<size_t>(i)] = ringRow(oldHeight_ - 1 - (taps.first + i)) + from;
        const double* w = pass.weights.data() + taps.offset;
#if defined(__x86_64__)
        if (avx2_) {
          sumRowsAvx2(rows.data(), w, taps.count, out + from, sums.size());
        } else
#endif
        {
          sumRows(rows.data(), w, taps.count, out + from, sums.size(), sums);
        }
      }
      ++progress.nextRow;
    }
  }

  JpegRowReader& reader_;
  FIBITMAP* result_;
  const int oldWidth_, oldHeight_, newWidth_, newHeight_;
  const bool avx2_ = vectorLevel() == VectorLevel::Avx2;
  std::vector<PassWeights> rows_;     // the first pass, when the width changes
  std::vector<PassWeights> columns_;  // the second pass, when the height changes
  int ringRows_ = 0;
  std::vector<uint8_t> bands_[2];  // decoded rows, top-down, in turns
  std::vector<uint8_t> ring_;      // rows through the first pass, row r at r % ringRows_

  std::mutex mutex_;
  std::condition_variable changed_;
  int decodedBands_ = 0;
  int helperDone_ = 0;
  bool failed_ = false;
};

}  // namespace

bool canDecodeResized(const JpegHeader& header, int width, int height) {
  return header.components == 3 && isUpright(header) && width > 0 && height > 0 && width <= header.width &&
         (width != header.width || height != header.height);
}

DecodedResize decodeResized(const std::string& path, int width, int height, FREE_IMAGE_FILTER filter,
                            uint64_t maxPixels) {
  DecodedResize outcome;
  JpegRowReader reader;
  if (reader.open(path, maxPixels) != JpegStatus::Ok || reader.startInBitmapOrder() != JpegStatus::Ok) {
    outcome.status = reader.status();
    return outcome;
  }
  if (!canDecodeResized(reader.header(), width, height) || reader.pixelBytes() != 3) {
    outcome.status = JpegStatus::Unsupported;
    return outcome;
  }
  ensureFreeImage();
  BitmapPtr result(FreeImage_AllocateT(FIT_BITMAP, width, height, 24, 0, 0, 0));
  if (!result) {
    outcome.status = JpegStatus::TooLarge;
    return outcome;
  }
  bool done = false;
  try {
    Resizer resizer(reader, result.get(), filter);
    done = resizer.run();
  } catch (const std::bad_alloc&) {
    outcome.status = JpegStatus::TooLarge;
    return outcome;
  }
  if (done && reader.rowsRead() == reader.header().height) reader.finish();
  outcome.decodeWarning = reader.warningCount() > 0;
  if (!done || reader.status() != JpegStatus::Ok) {
    outcome.status = reader.status() == JpegStatus::Ok ? JpegStatus::DecodeFailed : reader.status();
    return outcome;
  }
  outcome.bitmap = std::move(result);
  return outcome;
}
