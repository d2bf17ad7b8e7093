#include "convert/rescale_bands.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr double kWidestFilter = 3.0;  // Lanczos3's support, the widest of the library's filters
constexpr int kMinBandRows = 128;      // source rows a band has at least, margins aside
constexpr int kMaxBands = 8;           // more bands: smaller intermediate images at once

struct Band {
  int firstUnit, endUnit;  // in units of the reduced ratio: q source rows, p result rows
};

// Rescales one band (with margins) and copies its middle rows into the result. FreeImage keeps
// the bottom row first; views and bands here count from the top.
bool rescaleBand(FIBITMAP* source, FIBITMAP* result, const Band& band, int marginUnits, int units, int p,
                 int q, FREE_IMAGE_FILTER filter) {
  const int width = static_cast<int>(FreeImage_GetWidth(result));
  const int viewFirst = std::max(0, band.firstUnit - marginUnits);
  const int viewEnd = std::min(units, band.endUnit + marginUnits);
  FIBITMAP* view = FreeImage_CreateView(source, 0, static_cast<unsigned>(viewFirst * q),
                                        FreeImage_GetWidth(source), static_cast<unsigned>(viewEnd * q));
  if (view == nullptr) return false;
  FIBITMAP* scaled = FreeImage_Rescale(view, width, (viewEnd - viewFirst) * p, filter);
  FreeImage_Unload(view);
  if (scaled == nullptr) return false;
  const int resultHeight = static_cast<int>(FreeImage_GetHeight(result));
  const int scaledHeight = static_cast<int>(FreeImage_GetHeight(scaled));
  const unsigned line = FreeImage_GetLine(result);
  for (int row = band.firstUnit * p; row < band.endUnit * p; ++row) {
    std::memcpy(FreeImage_GetScanLine(result, resultHeight - 1 - row),
                FreeImage_GetScanLine(scaled, scaledHeight - 1 - (row - viewFirst * p)), line);
  }
  FreeImage_Unload(scaled);
  return true;
}

}  // namespace

FIBITMAP* rescaleInBands(FIBITMAP* bitmap, int width, int height, FREE_IMAGE_FILTER filter) {
  const auto whole = [&] { return FreeImage_Rescale(bitmap, width, height, filter); };
  if (bitmap == nullptr || width <= 0 || height <= 0 || FreeImage_GetImageType(bitmap) != FIT_BITMAP) return whole();
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  if (bpp != 24 && bpp != 32) return whole();
  const int sourceHeight = static_cast<int>(FreeImage_GetHeight(bitmap));
  // height / sourceHeight = p / q: a band starts on a multiple of q source rows, the row of a
  // multiple of p result rows, where the filter's sample positions repeat exactly.
  const int units = std::gcd(height, sourceHeight);
  const int p = height / units;
  const int q = sourceHeight / units;
  // Only powers of two: the filter's sample positions are then exact in floating point, the
  // same from a band's first row as from the picture's (other ratios round differently).
  if (!std::has_single_bit(static_cast<unsigned>(p)) || !std::has_single_bit(static_cast<unsigned>(q))) {
    return whole();
  }
  const double scale = static_cast<double>(height) / sourceHeight;
  const int marginRows = static_cast<int>(std::ceil(kWidestFilter / std::min(scale, 1.0))) + 2;
  const int marginUnits = (marginRows + q - 1) / q;
  const int unitsPerBand = std::max((kMinBandRows + q - 1) / q, 2 * marginUnits);
  const int bands = std::min(units / unitsPerBand, kMaxBands);
  if (bands < 2) return whole();

  FIBITMAP* result = FreeImage_Allocate(width, height, static_cast<int>(bpp), FreeImage_GetRedMask(bitmap),
                                        FreeImage_GetGreenMask(bitmap), FreeImage_GetBlueMask(bitmap));
  if (result == nullptr) return nullptr;
  FreeImage_CloneMetadata(result, bitmap);

  std::vector<Band> work;
  for (int b = 0; b < bands; ++b) work.push_back({units * b / bands, units * (b + 1) / bands});
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto run = [&] {
    for (size_t b = next++; b < work.size() && !failed; b = next++) {
      if (!rescaleBand(bitmap, result, work[b], marginUnits, units, p, q, filter)) failed = true;
    }
  };
  // This thread and one helper take the bands in turn; without the helper this one takes all.
  std::thread helper;
  try {
    helper = std::thread(run);
  } catch (const std::system_error&) {
  }
  run();
  if (helper.joinable()) helper.join();
  if (failed) {
    FreeImage_Unload(result);
    return whole();
  }
  return result;
}
