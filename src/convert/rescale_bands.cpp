#include "convert/rescale_bands.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr double kWidestFilter = 3.0;  // Lanczos3's support, the widest of the library's filters
constexpr int kMinBandPixels = 128;    // source rows (or columns) a band has at least, margins aside
constexpr int kMaxBands = 8;           // more bands: smaller intermediate images at once

// How one side is cut: the new size is the old one times p / q, both powers of two, so that
// the filter's sample positions are exact in floating point and repeat from every multiple of
// q source pixels (p result pixels): a band's middle gives the library's pixels of the whole.
// Other ratios round differently from a band's first pixel.
struct Cut {
  bool rows;  // horizontal bands (else vertical ones)
  int units;  // the side is units * q source pixels
  int p, q;
  int marginUnits;  // units of source around a band, for the filter's reach
  int bands;
};

std::optional<Cut> cutOf(bool rows, int target, int source) {
  const int units = std::gcd(target, source);
  const int p = target / units;
  const int q = source / units;
  if (!std::has_single_bit(static_cast<unsigned>(p)) || !std::has_single_bit(static_cast<unsigned>(q))) {
    return std::nullopt;
  }
  const double scale = static_cast<double>(p) / q;
  const int marginPixels = static_cast<int>(std::ceil(kWidestFilter / std::min(scale, 1.0))) + 2;
  const int marginUnits = (marginPixels + q - 1) / q;
  const int unitsPerBand = std::max((kMinBandPixels + q - 1) / q, 2 * marginUnits);
  const int bands = std::min(units / unitsPerBand, kMaxBands);
  if (bands < 2) return std::nullopt;
  return Cut{rows, units, p, q, marginUnits, bands};
}

// Rescales band b (with its margins) and copies its middle into the result. FreeImage keeps the
// bottom row first; views and bands count rows from the top.
bool rescaleBand(FIBITMAP* source, FIBITMAP* result, const Cut& cut, int b, FREE_IMAGE_FILTER filter) {
  const int first = cut.units * b / cut.bands;
  const int end = cut.units * (b + 1) / cut.bands;
  const int viewFirst = std::max(0, first - cut.marginUnits);
  const int viewEnd = std::min(cut.units, end + cut.marginUnits);
  const auto from = static_cast<unsigned>(viewFirst * cut.q);
  const auto to = static_cast<unsigned>(viewEnd * cut.q);
  const unsigned sourceWidth = FreeImage_GetWidth(source);
  const unsigned sourceHeight = FreeImage_GetHeight(source);
  FIBITMAP* view = cut.rows ? FreeImage_CreateView(source, 0, from, sourceWidth, to)
                            : FreeImage_CreateView(source, from, 0, to, sourceHeight);
  if (view == nullptr) return false;
  const int width = static_cast<int>(FreeImage_GetWidth(result));
  const int height = static_cast<int>(FreeImage_GetHeight(result));
  const int side = (viewEnd - viewFirst) * cut.p;
  FIBITMAP* scaled = FreeImage_Rescale(view, cut.rows ? width : side, cut.rows ? side : height, filter);
  FreeImage_Unload(view);
  if (scaled == nullptr) return false;
  const int scaledHeight = static_cast<int>(FreeImage_GetHeight(scaled));
  if (cut.rows) {
    const unsigned line = FreeImage_GetLine(result);
    for (int row = first * cut.p; row < end * cut.p; ++row) {
      std::memcpy(FreeImage_GetScanLine(result, height - 1 - row),
                  FreeImage_GetScanLine(scaled, scaledHeight - 1 - (row - viewFirst * cut.p)), line);
    }
  } else {
    const size_t pixelBytes = FreeImage_GetBPP(result) / 8;
    const size_t offset = pixelBytes * static_cast<size_t>(first * cut.p);
    const size_t skip = pixelBytes * static_cast<size_t>((first - viewFirst) * cut.p);
    const size_t bytes = pixelBytes * static_cast<size_t>((end - first) * cut.p);
    for (int y = 0; y < height; ++y) {
      std::memcpy(FreeImage_GetScanLine(result, y) + offset, FreeImage_GetScanLine(scaled, y) + skip, bytes);
    }
  }
  FreeImage_Unload(scaled);
  return true;
}

}  // namespace

FIBITMAP* rescaleInBands(FIBITMAP* bitmap, int width, int height, FREE_IMAGE_FILTER filter) {
  const auto whole = [&] { return FreeImage_Rescale(bitmap, width, height, filter); };
  if (bitmap == nullptr || width <= 0 || height <= 0 || FreeImage_GetImageType(bitmap) != FIT_BITMAP)
    return whole();
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  if (bpp != 24 && bpp != 32) return whole();
  std::optional<Cut> cut = cutOf(true, height, static_cast<int>(FreeImage_GetHeight(bitmap)));
  if (!cut) cut = cutOf(false, width, static_cast<int>(FreeImage_GetWidth(bitmap)));
  if (!cut) return whole();

  FIBITMAP* result = FreeImage_Allocate(width, height, static_cast<int>(bpp), FreeImage_GetRedMask(bitmap),
                                        FreeImage_GetGreenMask(bitmap), FreeImage_GetBlueMask(bitmap));
  if (result == nullptr) return nullptr;
  FreeImage_CloneMetadata(result, bitmap);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  const auto run = [&] {
    for (int b = next++; b < cut->bands && !failed; b = next++) {
      if (!rescaleBand(bitmap, result, *cut, b, filter)) failed = true;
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
