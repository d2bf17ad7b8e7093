/*
 * Works out and carries out the resize step. planResize turns the size settings (pixels or
 * percent, kept aspect ratio, the large-images-only type) and the current size into one of three
 * plans: keep, a new size, or a refusal when the target exceeds the pixel limit. It only reads
 * settings and sizes. resize asks planResize for the plan with the bitmap's size and, for a new
 * size, rescales through rescaleInBands using the filter that resizeFilter picks.
 */
#include "convert/rescale_bands.h"
#include "convert/transforms.h"
#include "settings/choices.h"

#include <cmath>
#include <limits>

namespace {

// A size setting in pixels, or in percent of the current size rounded half-to-even.
int32_t targetSize(int32_t value, SizeUnit unit, int current) {
  switch (unit) {
    case SizeUnit::Pixels:
      return value;
    case SizeUnit::Percent: {
      // With the default rounding mode, halves go to the even neighbour: 50 % of 333 is 166.5 and
      // gives 166, while 50 % of 335 is 167.5 and gives 168. The result is then clamped into 0 to
      // the int32 maximum.
      const long double exact = std::nearbyint(value / 100.0L * current);
      if (exact <= 0) return 0;
      if (exact >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      return static_cast<int32_t>(exact);
    }
    // An unknown unit gives 0, which planResize treats as no resize.
    default:
      return 0;
  }
}

// Halves round up here, unlike targetSize: 2.5 gives 3 and -2.5 gives -2.
int32_t nearestWhole(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

}  // namespace

FREE_IMAGE_FILTER resizeFilter(int algorithm) {
  static constexpr FREE_IMAGE_FILTER filters[] = {FILTER_BOX,     FILTER_BILINEAR,   FILTER_BSPLINE,
                                                  FILTER_BICUBIC, FILTER_CATMULLROM, FILTER_LANCZOS3};
  // An index outside 0 to 5 falls back to bicubic; index 3 is bicubic as well.
  return algorithm >= 0 && algorithm < 6 ? filters[algorithm] : FILTER_BICUBIC;
}

ResizePlan planResize(int width, int height, const Settings& settings, int64_t pixelLimit) {
  const Settings::Transform& t = settings.transform;
  if (t.doImageResize == 0) return {};

  int32_t targetWidth = targetSize(t.imageWidth, widthUnit(t), width);
  int32_t targetHeight = targetSize(t.imageHeight, heightUnit(t), height);
  if (targetWidth <= 0 || targetHeight <= 0) return {};
  if (targetWidth == width && targetHeight == height) return {};
  // In the large-images type a picture smaller than the target on both sides is kept, so a 400×300
  // picture with a target of 800×600 stays as it is.
  if (resizeType(t) == ResizeType::LargeImages && width < targetWidth && height < targetHeight) return {};

  // The target of the longer side wins and the other side is derived from it. A 1200×800 picture
  // with a target width of 600 has a ratio of 1.5, giving a height of 400; an 800×1200 picture
  // with a target height of 600 gets a width of 400.
  if (t.keepAspectRatio != 0) {
    if (width >= height) {
      const float ratio = static_cast<float>(width) / static_cast<float>(height);
      targetHeight = nearestWhole(static_cast<float>(targetWidth) / ratio);
    } else {
      const float ratio = static_cast<float>(height) / static_cast<float>(width);
      targetWidth = nearestWhole(static_cast<float>(targetHeight) / ratio);
    }
  }

  // A target beyond the pixel limit would exhaust memory rather than produce an image.
  if (static_cast<int64_t>(targetWidth) * targetHeight > pixelLimit) return {ResizePlan::Kind::TooLarge};
  return {ResizePlan::Kind::Resize, targetWidth, targetHeight};
}

BitmapPtr resize(BitmapPtr bitmap, int width, int height, const Settings& settings, int64_t pixelLimit) {
  if (!bitmap) return bitmap;
  const ResizePlan plan = planResize(width, height, settings, pixelLimit);
  switch (plan.kind) {
    case ResizePlan::Kind::Keep:
      return bitmap;
    case ResizePlan::Kind::TooLarge:
      return nullptr;
    case ResizePlan::Kind::Resize:
      break;
  }
  return BitmapPtr(rescaleInBands(bitmap.get(), plan.width, plan.height,
                                  resizeFilter(settings.transform.imageResizeAlgorithm)));
}
