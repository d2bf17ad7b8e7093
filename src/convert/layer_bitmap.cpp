/*
 * Converts Qt-drawn ARGB32 layers into FreeImage bitmaps and blends them onto 24-bit pictures.
 * bitmapFromLayer copies a QImage into a 32-bit bitmap. The two blendLayer overloads clip a layer
 * against the picture with overlapOf, then mix each covered pixel through blendPixel. asComposite
 * then makes the result look like a fresh FreeImage_Composite output. drawingThreadsAvailable
 * checks whether helper threads can be started, and transparentLayer makes the empty layers to
 * draw on.
 */
#include "convert/layer_bitmap.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

BitmapPtr bitmapFromLayer(const QImage& layer) {
  if (layer.isNull()) return nullptr;
  ensureFreeImage();
  // Converting to ARGB32 gives straight alpha with one 0xAARRGGBB QRgb per pixel, which the loop
  // reads with qRed, qGreen, qBlue and qAlpha.
  const QImage straight =
      layer.format() == QImage::Format_ARGB32 ? layer : layer.convertToFormat(QImage::Format_ARGB32);
  const int width = straight.width();
  const int height = straight.height();
  BitmapPtr bitmap(
      FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!bitmap) return nullptr;
  for (int y = 0; y < height; ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    BYTE* target = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
    for (int x = 0; x < width; ++x, target += 4) {
      const QRgb pixel = source[x];
      // Bytes are placed by the FI_RGBA_* indices, so the channel order follows FreeImage's layout
      // on this platform.
      target[FI_RGBA_RED] = static_cast<BYTE>(qRed(pixel));
      target[FI_RGBA_GREEN] = static_cast<BYTE>(qGreen(pixel));
      target[FI_RGBA_BLUE] = static_cast<BYTE>(qBlue(pixel));
      target[FI_RGBA_ALPHA] = static_cast<BYTE>(qAlpha(pixel));
    }
  }
  return bitmap;
}

namespace {

// One pixel of the 24-bit bitmap under a layer pixel, FreeImage_Composite's arithmetic.
inline void blendPixel(BYTE* pixel, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
  if (alpha == 0) return;
  // Opaque pixels are copied exactly. The general formula would turn 255 over anything into 254,
  // since (255 * 255) >> 8 is 254.
  if (alpha == 255) {
    pixel[FI_RGBA_RED] = static_cast<BYTE>(red);
    pixel[FI_RGBA_GREEN] = static_cast<BYTE>(green);
    pixel[FI_RGBA_BLUE] = static_cast<BYTE>(blue);
    return;
  }
  const unsigned rest = 255 - alpha;
  // A shift by 8 stands in for a division by 255. Example: alpha 128, layer red 200, pixel 100
  // gives (25600 + 12700) >> 8 = 149.
  pixel[FI_RGBA_RED] = static_cast<BYTE>((alpha * red + rest * pixel[FI_RGBA_RED]) >> 8);
  pixel[FI_RGBA_GREEN] = static_cast<BYTE>((alpha * green + rest * pixel[FI_RGBA_GREEN]) >> 8);
  pixel[FI_RGBA_BLUE] = static_cast<BYTE>((alpha * blue + rest * pixel[FI_RGBA_BLUE]) >> 8);
}

// The part of a layer of layerWidth x layerHeight at (left, top) that lies on the bitmap, in
// layer coordinates: [x0, x1) x [y0, y1); empty when it misses the bitmap.
struct Overlap {
  int x0, x1, y0, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Overlap overlapOf(FIBITMAP* bitmap, int layerWidth, int layerHeight, int left, int top) {
  const auto width = static_cast<int64_t>(FreeImage_GetWidth(bitmap));
  const auto height = static_cast<int64_t>(FreeImage_GetHeight(bitmap));
  // Works in 64 bits so that negating `left` or computing `width - left` cannot overflow int. For
  // a bitmap 100 wide and a layer 30 wide: at left -10, x0 = 10 and x1 = 30; at left 90, x0 = 0
  // and x1 = 10; at left 100 or more, x1 <= 0 and the overlap is empty.
  return {static_cast<int>(std::max<int64_t>(0, -int64_t{left})),
          static_cast<int>(std::min<int64_t>(layerWidth, width - left)),
          static_cast<int>(std::max<int64_t>(0, -int64_t{top})),
          static_cast<int>(std::min<int64_t>(layerHeight, height - top))};
}

}  // namespace

void blendLayer(FIBITMAP* bitmap, const QImage& layer, int left, int top) {
  if (bitmap == nullptr || layer.isNull() || FreeImage_GetBPP(bitmap) != 24) return;
  const QImage straight =
      layer.format() == QImage::Format_ARGB32 ? layer : layer.convertToFormat(QImage::Format_ARGB32);
  const Overlap o = overlapOf(bitmap, straight.width(), straight.height(), left, top);
  if (o.empty()) return;
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  for (int y = o.y0; y < o.y1; ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    BYTE* target =
        FreeImage_GetScanLine(bitmap, height - 1 - (top + y)) + 3 * static_cast<size_t>(left + o.x0);
    for (int x = o.x0; x < o.x1; ++x, target += 3) {
      const QRgb p = source[x];
      blendPixel(target, static_cast<unsigned>(qRed(p)), static_cast<unsigned>(qGreen(p)),
                 static_cast<unsigned>(qBlue(p)), static_cast<unsigned>(qAlpha(p)));
    }
  }
}

void blendLayer(FIBITMAP* bitmap, FIBITMAP* layer, int left, int top) {
  if (bitmap == nullptr || layer == nullptr || FreeImage_GetBPP(bitmap) != 24 ||
      FreeImage_GetBPP(layer) != 32)
    return;
  const int layerHeight = static_cast<int>(FreeImage_GetHeight(layer));
  const Overlap o = overlapOf(bitmap, static_cast<int>(FreeImage_GetWidth(layer)), layerHeight, left, top);
  if (o.empty()) return;
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  for (int y = o.y0; y < o.y1; ++y) {
    // The FreeImage layer is bottom-up as well, so its y-th row from the top is scan line
    // layerHeight - 1 - y.
    const BYTE* source = FreeImage_GetScanLine(layer, layerHeight - 1 - y) + 4 * static_cast<size_t>(o.x0);
    BYTE* target =
        FreeImage_GetScanLine(bitmap, height - 1 - (top + y)) + 3 * static_cast<size_t>(left + o.x0);
    for (int x = o.x0; x < o.x1; ++x, source += 4, target += 3) {
      blendPixel(target, source[FI_RGBA_RED], source[FI_RGBA_GREEN], source[FI_RGBA_BLUE],
                 source[FI_RGBA_ALPHA]);
    }
  }
}

BitmapPtr asComposite(BitmapPtr bitmap) {
  if (!bitmap) return bitmap;
  // A new bitmap's resolution, read once from one.
  static const std::pair<unsigned, unsigned> fresh = [] {
    BitmapPtr one(FreeImage_Allocate(1, 1, 24));
    return one ? std::pair(FreeImage_GetDotsPerMeterX(one.get()), FreeImage_GetDotsPerMeterY(one.get()))
               : std::pair(0u, 0u);
  }();
  // Counts the tags of every metadata model from FIMD_COMMENTS to FIMD_EXIF_RAW. A single tag
  // anywhere is enough to force a copy.
  unsigned tags = 0;
  for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
    tags += FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap.get());
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap.get());
  // A freshly allocated bitmap has no tags, no profile and no background colour. Copying the
  // pixels into one drops all three and gives it the fresh resolution at the same time.
  if (tags > 0 || (profile != nullptr && profile->size > 0) || FreeImage_HasBackgroundColor(bitmap.get())) {
    const int width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
    BitmapPtr copy(
        FreeImage_Allocate(width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!copy) return nullptr;
    // Each row copies FreeImage_GetLine bytes of the source, which is its pixel data without
    // padding.
    const unsigned line = FreeImage_GetLine(bitmap.get());
    for (int y = 0; y < height; ++y)
      std::memcpy(FreeImage_GetScanLine(copy.get(), y), FreeImage_GetScanLine(bitmap.get(), y), line);
    return copy;
  }
  // With nothing extra to drop, the bitmap itself is kept and only its resolution is reset to that
  // of a new bitmap.
  FreeImage_SetDotsPerMeterX(bitmap.get(), fresh.first);
  FreeImage_SetDotsPerMeterY(bitmap.get(), fresh.second);
  return bitmap;
}

bool drawingThreadsAvailable() {
  // idealThreadCount can report 0 or less when it cannot tell, so at least one thread is always
  // tried.
  const int wanted = std::max(1, QThread::idealThreadCount());
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  std::vector<std::thread> threads;
  bool available = true;
  for (int i = 0; i < wanted && available; ++i) {
    try {
      // Each one waits, so that all of them exist at the same time as the pool's would.
      threads.emplace_back([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return done; });
      });
    } catch (const std::system_error&) {
      available = false;
    }
  }
  {
    // done is set under the mutex, so a thread that has not yet reached its wait still sees it
    // through the predicate.
    const std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  // Every thread that was started is joined, even after a failure, because each one refers to
  // locals of this frame.
  for (std::thread& thread : threads) thread.join();
  return available;
}

QImage transparentLayer(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  QImage layer(width, height, QImage::Format_ARGB32);
  // A size that cannot be allocated gives a null QImage, and that null image is returned
  // unchanged.
  if (layer.isNull()) return {};
  layer.fill(Qt::transparent);
  return layer;
}
