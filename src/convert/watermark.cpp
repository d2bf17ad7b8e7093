/*
 * Builds the watermark layer and lays it onto the picture. A text watermark is measured and drawn
 * with Qt into a 96 dpi ARGB layer, either pixel by pixel without antialiasing or as filled
 * outlines blended at the set opacities. An image watermark is read with QImageReader and given
 * its opacity and optional grey. watermark() turns the picture to 24 bits, makes the layer into a
 * bitmap, rotates it, crops it to the area from watermarkArea, places it with placeWatermark and
 * blends it only where it fits wholly inside. Sums are formed in 64 bits and clamped to int,
 * because settings arrive unchecked.
 */
#include "convert/colour.h"
#include "convert/layer_bitmap.h"
#include "convert/layers.h"
#include "convert/naming.h"
#include "convert/watermark_parts.h"
#include "platform/fonts.h"
#include "settings/choices.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The line marker is matched case-insensitively by watermarkLines.
const QString kLineBreak = QStringLiteral("%eol%");

// Text is laid out at 96 dots per inch whatever the screen, so a font size in points gives the
// same pixels in the console and in the graphical mode.
constexpr int kDotsPerMeter = 3780;

QImage textLayer(int width, int height) {
  QImage layer = transparentLayer(width, height);
  if (!layer.isNull()) {
    // 96 dots per inch is 96 / 0.0254 = 3779.5 dots per metre, rounded to 3780. Font metrics built
    // on such a layer take their pixel sizes from it.
    layer.setDotsPerMeterX(kDotsPerMeter);
    layer.setDotsPerMeterY(kDotsPerMeter);
  }
  return layer;
}

// 300 becomes 255 and -5 becomes 0.
int clampOpacity(int value) { return std::clamp(value, 0, 255); }

// Settings reach this step unchecked (a hand-edited config.ini), so sums of offsets, paddings and
// sizes are formed in 64 bits and brought back into the range of int, never overflowing.
int toInt(int64_t value) {
  // A sum of 2^31 comes back as INT_MAX, and anything below INT_MIN comes back as INT_MIN.
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// y of text line k: P + k * (line height + leading).
int lineTop(int padding, int k, int lineHeight, int leading) {
  return toInt(int64_t{padding} + int64_t{k} * (int64_t{lineHeight} + leading));
}

QColor settingColour(const QString& text, int alpha) {
  const Colour colour = parseColor(text);
  // Only the alpha is clamped; the colour components come from parseColor as they are.
  return QColor(colour.red, colour.green, colour.blue, clampOpacity(alpha));
}

// Size of the text block and the pitch of its lines.
struct TextBlock {
  // The lines after splitting on the line marker; a text without the marker is one line.
  QStringList lines;
  bool multiLine = false;
  // Width and height of the text alone, padding excluded.
  int width = 0;
  int height = 0;
  // The distance between line tops, before the leading is added.
  int lineHeight = 0;
};

TextBlock measureText(const QString& text, const QFont& font, int leading) {
  // A small 96 dpi scratch layer makes the metrics match the layer the text will be drawn on.
  QImage scratch = textLayer(10, 10);
  const QFontMetrics metrics(font, &scratch);
  TextBlock block;
  block.lines = watermarkLines(text);
  block.multiLine = block.lines.size() > 1;
  if (!block.multiLine) {
    // A single line is measured exactly, with no minimum width or height.
    block.width = metrics.horizontalAdvance(text);
    block.height = block.lineHeight = metrics.height();
    return block;
  }
  // Several lines get a width and line height of at least 10 pixels each.
  int lineWidth = 10;
  for (const QString& line : block.lines) lineWidth = std::max(lineWidth, metrics.horizontalAdvance(line));
  block.lineHeight = std::max(10, metrics.height());
  const auto markers = static_cast<int>(block.lines.size() - 1);
  block.width = lineWidth;
  // The line height plus one pitch per extra line: 3 lines of height 20 with a leading of 5 give
  // 20 + 2 * 25 = 70.
  block.height = toInt(block.lineHeight + int64_t{markers} * (int64_t{block.lineHeight} + leading));
  return block;
}

// Plain text: every pixel is written as is, text and background with their own alpha.
QImage plainTextLayer(const TextBlock& block, QFont font, int layerWidth, int layerHeight,
                      const Settings::Watermark& s) {
  QImage layer = textLayer(layerWidth, layerHeight);
  if (layer.isNull()) return {};
  const QColor back = settingColour(s.backColor, s.backOpacity);
  // The background colour, alpha included, is written into every pixel first.
  layer.fill(back);

  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font, &layer);
  QPainter painter(&layer);
  // Source mode replaces pixels instead of blending, so text pixels carry exactly the text alpha.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.setPen(settingColour(s.fontColor, s.textOpacity));
  // Opaque background mode fills each glyph cell with the background colour, alpha included.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(back);
  const int padding = s.textPadding;
  for (int k = 0; k < block.lines.size(); ++k) {
    const QString& line = block.lines[k];
    const int x = block.multiLine
                      ? alignLine(metrics.horizontalAdvance(line), layerWidth, s.textAlignment, padding)
                      : padding;
    const int y = lineTop(padding, k, block.lineHeight, s.fontLeading);
    // drawText takes a baseline, so the ascent is added to the line's top.
    painter.drawText(x, y + metrics.ascent(), line);
  }
  return layer;
}

// Antialiased text: the lines as filled outlines, then background and text blended at their
// opacities.
QImage vectorTextLayer(const TextBlock& block, const QFont& font, int layerWidth, int layerHeight,
                       const Settings::Watermark& s) {
  QImage background = textLayer(layerWidth, layerHeight);
  QImage text = textLayer(layerWidth, layerHeight);
  QImage layer = textLayer(layerWidth, layerHeight);
  // The background and the text are drawn fully opaque in separate layers and get their opacities
  // only when composed, so each is blended once.
  if (background.isNull() || text.isNull() || layer.isNull()) return {};
  background.fill(settingColour(s.backColor, 255));

  // Glyph outlines and the underline or strike-through bars are filled separately: in one path
  // their overlaps would cancel out under the path's fill rule.
  QFont glyphFont = font;
  glyphFont.setUnderline(false);
  glyphFont.setStrikeOut(false);
  // The metrics come from the font with its effects, so the bar thickness and positions follow the
  // underline and strike-out.
  const QFontMetricsF metrics(font, &text);
  const qreal bar = metrics.lineWidth();
  const int padding = s.textPadding;
  QPainterPath glyphs;
  QList<QRectF> bars;
  for (int k = 0; k < block.lines.size(); ++k) {
    const QString& line = block.lines[k];
    const qreal advance = metrics.horizontalAdvance(line);
    // The rounded advance places the line, while the bars span the exact advance.
    const int lineWidth = static_cast<int>(std::lround(advance));
    const int x = block.multiLine ? alignLine(lineWidth, layerWidth, s.textAlignment, padding) : padding;
    const qreal baseline = lineTop(padding, k, block.lineHeight, s.fontLeading) + metrics.ascent();
    glyphs.addText(x, baseline, glyphFont, line);
    // The underline sits below the baseline and the strike-out above it, each bar centred on its
    // position.
    if (font.underline()) bars << QRectF(x, baseline + metrics.underlinePos() - bar / 2, advance, bar);
    if (font.strikeOut()) bars << QRectF(x, baseline - metrics.strikeOutPos() - bar / 2, advance, bar);
  }
  {
    const QColor colour = settingColour(s.fontColor, 255);
    QPainter painter(&text);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(glyphs, colour);
    for (const QRectF& rect : bars) painter.fillRect(rect, colour);
  }
  QPainter painter(&layer);
  // With a back opacity of 128 and a text opacity of 255, the background is half transparent and
  // the text fully opaque over it.
  painter.setOpacity(clampOpacity(s.backOpacity) / 255.0);
  painter.drawImage(0, 0, background);
  painter.setOpacity(clampOpacity(s.textOpacity) / 255.0);
  painter.drawImage(0, 0, text);
  return layer;
}

}  // namespace

WatermarkArea watermarkArea(int width, int height, const Settings& settings) {
  const Settings::Watermark& w = settings.watermark;
  const bool text = watermarkType(w) == WatermarkType::Text;
  WatermarkArea area;
  area.position = text ? w.textPosition : w.imagePosition;
  area.xOffset = text ? w.textXOffset : w.imageXOffset;
  area.yOffset = text ? w.textYOffset : w.imageYOffset;
  // The frame boundary counts only when a frame is drawn; otherwise the whole picture is the area
  // and area.x and area.y keep their defaults.
  const auto boundary = static_cast<WatermarkBoundary>(text ? w.textBoundary : w.imageBoundary);
  if (frameType(settings.frame) != FrameType::None && boundary == WatermarkBoundary::Frame) {
    const Settings::Frame& f = settings.frame;
    area.x = f.solidLeft;
    area.y = f.solidTop;
    // An 800×600 picture with a frame of 10 on every side gives an area at 10,10 of 780×580.
    area.width = toInt(int64_t{width} - f.solidLeft - f.solidRight);
    area.height = toInt(int64_t{height} - f.solidTop - f.solidBottom);
  } else {
    area.width = width;
    area.height = height;
  }
  return area;
}

// Offsets count from the near edge: right and bottom subtract them, and centre and middle ignore
// them. With an area width of 780, a mark 200 wide and an offset of 15, left is 15, centre 290 and
// right 565, before area.x is added. An unknown position puts the mark at the area's origin.
QPoint placeWatermark(const WatermarkArea& area, int w, int h) {
  const int left = area.xOffset;
  const int centre = toInt((int64_t{area.width} - w) / 2);
  const int right = toInt(int64_t{area.width} - w - area.xOffset);
  const int top = area.yOffset;
  const int middle = toInt((int64_t{area.height} - h) / 2);
  const int bottom = toInt(int64_t{area.height} - h - area.yOffset);
  QPoint at;
  switch (static_cast<WatermarkPosition>(area.position)) {
    case WatermarkPosition::TopLeft:
      at = {left, top};
      break;
    case WatermarkPosition::TopCenter:
      at = {centre, top};
      break;
    case WatermarkPosition::TopRight:
      at = {right, top};
      break;
    case WatermarkPosition::MiddleLeft:
      at = {left, middle};
      break;
    case WatermarkPosition::MiddleCenter:
      at = {centre, middle};
      break;
    case WatermarkPosition::MiddleRight:
      at = {right, middle};
      break;
    case WatermarkPosition::BottomLeft:
      at = {left, bottom};
      break;
    case WatermarkPosition::BottomCenter:
      at = {centre, bottom};
      break;
    case WatermarkPosition::BottomRight:
      at = {right, bottom};
      break;
    default:
      at = {0, 0};
      break;
  }
  return QPoint(toInt(int64_t{at.x()} + area.x), toInt(int64_t{at.y()} + area.y));
}

// The offset is counted whatever the position. With an area width of 780, an offset of 15 and a
// mark 900 wide, the mark is cut to 765 from its left. Nothing left on either side gives null.
BitmapPtr fitWatermark(BitmapPtr watermark, const WatermarkArea& area) {
  if (!watermark) return nullptr;
  const int w = static_cast<int>(FreeImage_GetWidth(watermark.get()));
  const int h = static_cast<int>(FreeImage_GetHeight(watermark.get()));
  const bool tooWide = area.width < int64_t{w} + area.xOffset;
  const bool tooHigh = area.height < int64_t{h} + area.yOffset;
  if (!tooWide && !tooHigh) return watermark;
  // Below w and h when cut, so within int.
  const int64_t right = tooWide ? int64_t{area.width} - area.xOffset : w;
  const int64_t bottom = tooHigh ? int64_t{area.height} - area.yOffset : h;
  if (right <= 0 || bottom <= 0) return nullptr;
  return BitmapPtr(FreeImage_Copy(watermark.get(), 0, 0, static_cast<int>(right), static_cast<int>(bottom)));
}

int alignLine(int lineWidth, int layerWidth, int alignment, int padding) {
  switch (static_cast<TextAlignment>(alignment)) {
    case TextAlignment::Left:
      return padding;
    case TextAlignment::Center:
      // Centring ignores the padding and rounds halves up: (300 - 101) / 2 = 99.5 gives 100. An
      // unknown alignment gives 0.
      return static_cast<int>(std::floor((double(layerWidth) - lineWidth) / 2.0 + 0.5));
    case TextAlignment::Right:
      return toInt(int64_t{layerWidth} - lineWidth - padding);
    default:
      return 0;
  }
}

QRgb greyFilter(QRgb pixel) {
  // The weights add up to 256, so white stays at 255; the alpha is kept.
  const int grey = (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) >> 8;
  return qRgba(grey, grey, grey, qAlpha(pixel));
}

QString watermarkText(const QString& text, const ConversionJob& job) {
  // Tokens are expanded only when the text holds more than one percent sign.
  return text.count(QLatin1Char('%')) > 1 ? expandTokens(text, job) : text;
}

QStringList watermarkLines(const QString& text) {
  if (!text.contains(kLineBreak, Qt::CaseInsensitive)) return {text};
  QString lowered = text;
  // Every spelling of the marker is rewritten to the lower-case form, because split matches
  // case-sensitively. Empty parts are kept: "a%EOL%%eol%b" gives three lines with an empty middle
  // one.
  lowered.replace(kLineBreak, kLineBreak, Qt::CaseInsensitive);
  return lowered.split(kLineBreak, Qt::KeepEmptyParts);
}

QImage textWatermarkLayer(const QString& text, const QFont& font, const Settings::Watermark& settings) {
  QFont measured = font;
  // The plain drawing path turns antialiasing off, so the measurement does too, keeping the widths
  // the same.
  if (settings.textAntialiasing == 0) measured.setStyleStrategy(QFont::NoAntialias);
  const TextBlock block = measureText(text, measured, settings.fontLeading);
  const int64_t width = block.width + 2 * int64_t{settings.textPadding};
  const int64_t height = block.height + 2 * int64_t{settings.textPadding};
  // Padding goes on both sides: a 200×40 block with a padding of 5 needs 210×50. Checking each
  // side before the product keeps the product within 64 bits.
  if (width <= 0 || height <= 0 || width > kMaxWatermarkLayerPixels || height > kMaxWatermarkLayerPixels ||
      width * height > kMaxWatermarkLayerPixels)
    return {};
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  return settings.textAntialiasing == 0 ? plainTextLayer(block, font, w, h, settings)
                                        : vectorTextLayer(block, font, w, h, settings);
}

QImage imageWatermarkLayer(const QString& path, const Settings::Watermark& settings,
                           ConversionWarning* problem) {
  const auto fail = [&](ConversionWarning why) {
    if (problem != nullptr) *problem = why;
    return QImage();
  };
  QImageReader reader(path);
  // The size from the header decides before any pixel memory is taken.
  const QSize size = reader.size();
  // An image whose header gives no size skips this check and is limited only by the read.
  if (size.isValid() && int64_t{size.width()} * size.height() > kMaxWatermarkLayerPixels)
    return fail(ConversionWarning::WatermarkImageTooLarge);
  const QImage source = reader.read();
  if (source.isNull()) return fail(ConversionWarning::WatermarkImageUnreadable);
  // Images without an alpha channel lie on opaque black, so every pixel starts opaque.
  QImage layer = source.convertToFormat(QImage::Format_ARGB32);
  if (layer.isNull()) return fail(ConversionWarning::WatermarkNotDrawn);
  const bool opaque = !source.hasAlphaChannel();
  const int opacity = clampOpacity(settings.imageOpacity);
  for (int y = 0; y < layer.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      QRgb pixel = opaque ? (row[x] | 0xff000000u) : row[x];
      if (settings.imageGreyscale != 0) pixel = greyFilter(pixel);
      // The alpha is scaled by the opacity with rounding: 200 at an opacity of 128 gives (25600 +
      // 127) / 255 = 100.
      const int alpha = (qAlpha(pixel) * opacity + 127) / 255;
      row[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
    }
  }
  return layer;
}

BitmapPtr rotateWatermark(BitmapPtr watermark, int angle) {
  // Angles outside 1 to 359 leave the mark as it is; a failed rotation gives null, and
  // fitWatermark then fails the file.
  if (!watermark || angle <= 0 || angle >= 360) return watermark;
  return BitmapPtr(FreeImage_Rotate(watermark.get(), angle, nullptr));
}

std::optional<QFont> loadWatermarkFont(const Settings& settings) {
  const Settings::Watermark& w = settings.watermark;
  // Fonts come from the GUI application's font database; without one, no font can be loaded.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  // The family is checked as written in the settings, while the font is built from the trimmed
  // name.
  if (w.fontSize <= 0 || !platform::fontFamilyAvailable(w.font)) return std::nullopt;
  QFont font(w.font.trimmed());
  font.setPointSize(w.fontSize);
  const auto style = static_cast<FontStyle>(w.fontStyle);
  const auto effect = static_cast<FontEffect>(w.fontEffect);
  font.setBold(style == FontStyle::Bold || style == FontStyle::BoldItalic);
  font.setItalic(style == FontStyle::Italic || style == FontStyle::BoldItalic);
  font.setUnderline(effect == FontEffect::Underline);
  // The effect is a single choice, so underline and strike-out are never both set.
  font.setStrikeOut(effect == FontEffect::Strikeout);
  return font;
}

BitmapPtr watermark(BitmapPtr bitmap, int width, int height, const Settings& settings,
                    const ConversionJob& job, std::vector<ConversionWarning>* warnings) {
  const Settings::Watermark& w = settings.watermark;
  if (!bitmap || watermarkType(w) == WatermarkType::None) return bitmap;
  // A picture that cannot be turned to 24 bits fails the file.
  if (FreeImage_GetBPP(bitmap.get()) != 24) {
    bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (!bitmap) return nullptr;
  }

  BitmapPtr mark;
  int angle = 0;
  // Without a layer the image goes on unmarked; the reason is noted, never dropped in silence.
  ConversionWarning problem = ConversionWarning::WatermarkNotDrawn;
  // A text watermark without a loaded font is not wanted: it leaves the picture unmarked and adds
  // no warning.
  bool wanted = false;
  if ((watermarkType(w) == WatermarkType::Text && job.watermarkFont) ||
      watermarkType(w) == WatermarkType::Image) {
    wanted = true;
    if (!drawingThreadsAvailable()) {
      if (warnings != nullptr) warnings->push_back(problem);
      return bitmap;
    }
  }
  if (watermarkType(w) == WatermarkType::Text && job.watermarkFont) {
    mark = bitmapFromLayer(textWatermarkLayer(watermarkText(w.text, job), *job.watermarkFont, w));
    angle = w.textRotation;
  } else if (watermarkType(w) == WatermarkType::Image) {
    // imageWatermarkLayer may replace the default reason with its own.
    mark = bitmapFromLayer(imageWatermarkLayer(w.image, w, &problem));
    angle = w.imageRotation;
  }
  if (!mark) {
    if (wanted && warnings != nullptr) warnings->push_back(problem);
    return bitmap;
  }

  // A watermark that leaves no room yields no crop, no canvas and no blend: the file fails.
  const WatermarkArea area = watermarkArea(width, height, settings);
  // The rotation comes before fitting, so the crop acts on the rotated mark's size.
  mark = fitWatermark(rotateWatermark(std::move(mark), angle), area);
  if (!mark) return nullptr;
  const QPoint at = placeWatermark(area, static_cast<int>(FreeImage_GetWidth(mark.get())),
                                   static_cast<int>(FreeImage_GetHeight(mark.get())));
  // The given width and height must be the bitmap's own size; a mismatch fails the file.
  if (static_cast<int>(FreeImage_GetWidth(bitmap.get())) != width ||
      static_cast<int>(FreeImage_GetHeight(bitmap.get())) != height)
    return nullptr;
  bitmap = asComposite(std::move(bitmap));
  if (!bitmap) return nullptr;
  // The watermark goes on only when it lies wholly inside the picture (as FreeImage_Paste onto a
  // transparent canvas did); the blend touches only the pixels it covers.
  const int markWidth = static_cast<int>(FreeImage_GetWidth(mark.get()));
  const int markHeight = static_cast<int>(FreeImage_GetHeight(mark.get()));
  // A mark that is not 32 bits, or that is not wholly inside the picture, is left out and the
  // picture is returned as it is.
  if (at.x() >= 0 && at.y() >= 0 && int64_t{at.x()} + markWidth <= width &&
      int64_t{at.y()} + markHeight <= height && FreeImage_GetBPP(mark.get()) == 32)
    blendLayer(bitmap.get(), mark.get(), at.x(), at.y());
  return bitmap;
}
