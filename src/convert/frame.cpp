#include "convert/colour.h"
#include "convert/layer_bitmap.h"
#include "convert/layers.h"
#include "settings/choices.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>

#include <algorithm>
#include <vector>

namespace {

QColor opaque(const QString& text) {
  const Colour colour = parseColor(text);
  return QColor(colour.red, colour.green, colour.blue, 255);
}

void fillQuad(QPainter& painter, std::initializer_list<QPointF> corners, const QColor& colour) {
  QPainterPath band;
  band.addPolygon(QPolygonF(corners));
  band.closeSubpath();
  painter.fillPath(band, colour);
}

// The eight shapes of the solid frame: corner boxes first, then the four mitred bands over them,
// so each corner ends up split along its diagonal.
void drawSolidFrame(QImage& layer, int width, int height, const Settings::Frame& f, QPoint origin) {
  // In floating point: widths come from settings unchecked, and "w - r" must not overflow.
  const double w = width, h = height;
  const double l = f.solidLeft, r = f.solidRight, t = f.solidTop, b = f.solidBottom;
  const QColor left = opaque(f.solidLeftColor), right = opaque(f.solidRightColor);
  const QColor top = opaque(f.solidTopColor), bottom = opaque(f.solidBottomColor);

  QPainter painter(&layer);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.translate(-origin.x(), -origin.y());
  painter.fillRect(QRectF(0, 0, l, t), top);
  painter.fillRect(QRectF(w - r, 0, r, t), right);
  painter.fillRect(QRectF(w - r, h - b, r, b), bottom);
  painter.fillRect(QRectF(0, h - b, l, b), left);
  fillQuad(painter, {{0, 0}, {w, 0}, {w - r, t}, {l, t}}, top);
  fillQuad(painter, {{w, 0}, {w, h}, {w - r, h - b}, {w - r, t}}, right);
  fillQuad(painter, {{w, h}, {0, h}, {l, h - b}, {w - r, h - b}}, bottom);
  fillQuad(painter, {{0, h}, {0, 0}, {l, t}, {l, h - b}}, left);
}

// Disjoint parts of the picture that hold every pixel the frame can touch: bands two pixels
// wider than the frame's sides (the edges' antialiasing stays within a pixel). The middle is
// left out. Widths outside the usual range give the whole picture.
std::vector<QRect> frameAreas(int width, int height, const Settings::Frame& f) {
  const int64_t l = f.solidLeft, r = f.solidRight, t = f.solidTop, b = f.solidBottom;
  if (l < 0 || r < 0 || t < 0 || b < 0) return {QRect(0, 0, width, height)};
  constexpr int64_t kMargin = 2;
  const auto clamp = [](int64_t v, int64_t low, int64_t high) {
    return static_cast<int>(std::clamp(v, low, high));
  };
  const int top = clamp(t + kMargin, 0, height);
  const int bottom = clamp(int64_t{height} - b - kMargin, top, height);
  const int left = clamp(l + kMargin, 0, width);
  const int right = clamp(int64_t{width} - r - kMargin, left, width);
  std::vector<QRect> areas;
  for (const QRect& area :
       {QRect(0, 0, width, top), QRect(0, bottom, width, height - bottom), QRect(0, top, left, bottom - top),
        QRect(right, top, width - right, bottom - top)}) {
    if (!area.isEmpty()) areas.push_back(area);
  }
  return areas;
}

}  // namespace

QImage solidFrameLayer(int width, int height, const Settings::Frame& f, const QRect& area) {
  QImage bands = transparentLayer(area.width(), area.height());
  QImage layer = transparentLayer(area.width(), area.height());
  if (bands.isNull() || layer.isNull()) return {};
  drawSolidFrame(bands, width, height, f, area.topLeft());
  QPainter painter(&layer);
  painter.setOpacity(f.solidOpacity / 255.0);
  painter.drawImage(0, 0, bands);
  painter.end();
  return layer;
}

BitmapPtr frame(BitmapPtr bitmap, int width, int height, const Settings& settings,
                std::vector<ConversionWarning>* warnings) {
  const auto notDrawn = [&] {
    if (warnings != nullptr) warnings->push_back(ConversionWarning::FrameNotDrawn);
  };
  if (!bitmap || frameType(settings.frame) == FrameType::None) return bitmap;
  if (FreeImage_GetBPP(bitmap.get()) != 24) {
    bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (!bitmap) return nullptr;
  }
  if (frameType(settings.frame) != FrameType::Solid) return bitmap;

  if (!drawingThreadsAvailable()) {
    notDrawn();
    return bitmap;
  }
  if (width <= 0 || height <= 0) {
    notDrawn();
    return bitmap;
  }
  // Each band is drawn and blended on its own, so no layer of the whole picture is ever held;
  // the layers are drawn first, so a band that cannot be drawn leaves the picture untouched.
  const std::vector<QRect> areas = frameAreas(width, height, settings.frame);
  std::vector<QImage> layers;
  for (const QRect& area : areas) {
    layers.push_back(solidFrameLayer(width, height, settings.frame, area));
    if (layers.back().isNull()) {
      notDrawn();
      return bitmap;
    }
  }
  if (static_cast<int>(FreeImage_GetWidth(bitmap.get())) != width ||
      static_cast<int>(FreeImage_GetHeight(bitmap.get())) != height)
    return nullptr;
  bitmap = asComposite(std::move(bitmap));
  if (!bitmap) return nullptr;
  for (size_t i = 0; i < areas.size(); ++i) blendLayer(bitmap.get(), layers[i], areas[i].x(), areas[i].y());
  return bitmap;
}
