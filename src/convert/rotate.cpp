#include "convert/colour.h"
#include "convert/transforms.h"
#include "settings/choices.h"

#include <algorithm>
#include <cmath>

uint64_t largestStepPixels(int width, int height, const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  const uint64_t decoded =
      static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
  if (t.doImageRotation == 0 || t.imageRotation <= 0 || t.imageRotation >= 360 || t.imageRotationType != 0)
    return decoded;
  // The bounding box of the turned picture, with a pixel of rounding on each side; the same for
  // width and height swapped, so the Exif orientation does not matter.
  const double radians = t.imageRotation * M_PI / 180.0;
  const double c = std::fabs(std::cos(radians));
  const double s = std::fabs(std::sin(radians));
  const double w = std::ceil(width * c + height * s) + 2;
  const double h = std::ceil(width * s + height * c) + 2;
  return std::max(decoded, static_cast<uint64_t>(w * h));
}

BitmapPtr rotate(BitmapPtr bitmap, const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  if (!bitmap || t.doImageRotation == 0 || t.imageRotation <= 0 || t.imageRotation >= 360) return bitmap;

  const unsigned width = FreeImage_GetWidth(bitmap.get());
  const unsigned height = FreeImage_GetHeight(bitmap.get());
  // The rotation calls need 24 or 32 bits per pixel.
  const unsigned bpp = FreeImage_GetBPP(bitmap.get());
  if (bpp <= 16 || bpp > 32) {
    bitmap = BitmapPtr(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (!bitmap) return bitmap;
  }

  const double angle = t.imageRotation;
  switch (rotationType(t)) {
    case RotationType::Simple: {
      const Colour colour = parseColor(t.imageRotationBackColor);
      const RGBQUAD background{colour.blue, colour.green, colour.red, 0};
      return BitmapPtr(FreeImage_Rotate(bitmap.get(), angle, &background));
    }
    case RotationType::Advanced:
      return BitmapPtr(FreeImage_RotateEx(bitmap.get(), angle, 0.0, 0.0, width / 2.0, height / 2.0, FALSE));
    default:
      return bitmap;
  }
}
