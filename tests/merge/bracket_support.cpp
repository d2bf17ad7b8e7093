/*
 * Builds brackets with a known truth. The scene gives continuous radiance per reference pixel, and
 * a frame samples it through the inverse of its rigid transform, averages 3x3 points, scales by
 * 2^stops, clips at 1 and maps the result through a camera curve to 8-bit codes. writeFrame
 * encodes those codes as a JPEG and can splice in a little-endian Exif block from exifBlock.
 * FloatSink collects the merged rows, and rmsStops compares their luminance with the same 3x3
 * average of the truth.
 */
#include "bracket_support.h"

#include "../convert/jpeg_writer.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>

double srgbCurve(double x) {
  // Clamping first makes light above 1 saturate and negative light give 0.
  x = std::clamp(x, 0.0, 1.0);
  return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

double sCurve(double x) {
  const double g = srgbCurve(x);
  const auto s = [](double v) { return 1.0 / (1.0 + std::exp(-5.0 * (v - 0.5))); };
  // The logistic has slope 5 around 0.5; normalising keeps sCurve(0) at 0 and sCurve(1) at 1.
  return (s(g) - s(0.0)) / (s(1.0) - s(0.0));
}

void Scene::radiance(double x, double y, double rgb[3]) const {
  // Luminance from 2^-7 to 2^2 across the width, textured so that alignment has edges to hold.
  const double u = x / width, v = y / height;
  // This runs 9 stops across the width: at u = 0, 2^-7; at u = 1, 2^2; at mid-width, 2^-2.5.
  const double base = std::exp2(-7.0 + 9.0 * u);
  // A ripple of ±0.35 plus 0.25 on alternate 13 x 11 cells keeps the factor between 0.65 and 1.6,
  // so the light never drops to zero.
  const double texture =
      1.0 + 0.35 * std::sin(x * 0.35 + 1.3 * std::sin(y * 0.21)) * std::cos(y * 0.27) +
      0.25 * ((static_cast<int>(std::floor(x / 13.0)) + static_cast<int>(std::floor(y / 11.0))) % 2);
  const double l = base * texture;
  rgb[0] = l * (0.8 + 0.3 * v);
  rgb[1] = l;
  rgb[2] = l * (1.1 - 0.4 * v);
  // Lamps fill 2 x 2 squares at offsets 8 and 9 of every 16 pixels in the lower half and replace
  // the scene's light there.
  if (lamps && y >= height / 2 && std::fmod(x, 16.0) >= 8.0 && std::fmod(x, 16.0) < 10.0 &&
      std::fmod(y, 16.0) >= 8.0 && std::fmod(y, 16.0) < 10.0) {
    for (int k = 0; k < 3; ++k) rgb[k] = lampRgb[k];
  }
  // A negative objectX turns the object off. It is applied after the lamps, so it covers them.
  if (objectX >= 0.0 && x >= objectX && x < objectX + objectSize && y >= objectY &&
      y < objectY + objectSize) {
    rgb[0] = 0.5;
    rgb[1] = 0.06;
    rgb[2] = 0.04;
  }
}

std::vector<uint8_t> renderFrame(const FrameSpec& spec, const Curve& curve) {
  const int w = spec.scene.width, h = spec.scene.height;
  std::vector<uint8_t> codes(static_cast<size_t>(w) * h * 3);
  // The inverse transform: frame pixel to reference pixel.
  const double cx = 0.5 * (w - 1), cy = 0.5 * (h - 1);
  const double c = std::cos(spec.transform.angle), s = std::sin(spec.transform.angle);
  const double gain = std::exp2(spec.stops);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Average 3x3 points per pixel, as a sensor does, so that edges are not aliased.
      double sum[3] = {0, 0, 0};
      for (int sy = -1; sy <= 1; ++sy)
        for (int sx = -1; sx <= 1; ++sx) {
          // The frame centre goes to the origin and the shift is undone before the rotation. With
          // angle 0, frame pixel x shows reference x - dx.
          const double px = x + sx / 3.0 - spec.transform.dx - cx, py = y + sy / 3.0 - spec.transform.dy - cy;
          const double rx = cx + c * px + s * py, ry = cy - s * px + c * py;
          double rgb[3];
          spec.scene.radiance(rx, ry, rgb);
          for (int k = 0; k < 3; ++k) sum[k] += rgb[k] / 9.0;
        }
      for (int k = 0; k < 3; ++k)
        codes[(static_cast<size_t>(y) * w + x) * 3 + k] =
            static_cast<uint8_t>(std::lround(255.0 * curve(std::min(1.0, sum[k] * gain))));
    }
  return codes;
}

bool writeFrame(const std::string& path, const FrameSpec& spec, const Curve& curve,
                const std::vector<uint8_t>& exif) {
  const std::vector<uint8_t> codes = renderFrame(spec, curve);
  QImage image(spec.scene.width, spec.scene.height, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(codes.data() + static_cast<size_t>(y) * image.width() * 3, image.width() * 3,
                image.scanLine(y));
  QByteArray bytes = encodeJpeg(image, JpegOptions{.quality = 98});
  if (bytes.size() < 4) return false;
  if (!exif.empty()) {
    // An APP1 length counts its own 2 bytes, the 6 bytes of "Exif\0\0" and the block, hence size +
    // 8, written big-endian.
    QByteArray app1("\xFF\xE1", 2);
    const int length = static_cast<int>(exif.size()) + 8;
    app1.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    app1.append("Exif\0\0", 6);
    app1.append(reinterpret_cast<const char*>(exif.data()), static_cast<qsizetype>(exif.size()));
    // Inserted at offset 2, right after the SOI marker.
    bytes.insert(2, app1);
  }
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::vector<uint8_t> exifBlock(double exposureTime, double fNumber, int iso, double bias,
                               const std::string& captured, int orientation) {
  // num holds a rational's numerator, a SHORT's value, or the ASCII count; den is used for
  // rationals only.
  struct Entry {
    unsigned tag, type;
    uint32_t num;
    int32_t den;
  };
  std::vector<Entry> entries;
  const auto rational = [](double v) {
    // The sign is dropped and the value scaled by 100000; for example, 1/64 becomes 1563/100000
    // after rounding.
    return std::pair<uint32_t, int32_t>{static_cast<uint32_t>(std::lround(std::abs(v) * 100000)), 100000};
  };
  // A value of -1000 or below leaves its tag out.
  if (exposureTime > -1000) entries.push_back({0x829A, 5, rational(exposureTime).first, 100000});
  if (fNumber > -1000) entries.push_back({0x829D, 5, rational(fNumber).first, 100000});
  if (iso > -1000) entries.push_back({0x8827, 3, static_cast<uint32_t>(iso), 0});
  // TIFF wants tags in ascending order, so the entries are pushed in tag order.
  if (!captured.empty()) entries.push_back({0x9003, 2, 20, 0});  // tags in ascending order
  if (bias > -1000)
    entries.push_back(
        {0x9204, 10, static_cast<uint32_t>(static_cast<int32_t>(std::lround(bias * 100))), 100});
  std::vector<uint8_t> b;
  const auto u16 = [&](unsigned v) { b.push_back(v & 0xff), b.push_back((v >> 8) & 0xff); };
  const auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  b = {'I', 'I'};
  u16(42);
  u32(8);
  // IFD0: the orientation (when not 1) and the Exif pointer.
  const uint32_t ifd0Entries = orientation != 1 ? 2 : 1;
  // The offset of the Exif directory: the 8-byte header, the count, 12 bytes per entry and the
  // next-directory link. With one entry this is 26.
  const uint32_t dir = 8 + 2 + 12 * ifd0Entries + 4;
  u16(ifd0Entries);
  // The SHORT value fills the first half of the 4-byte value slot.
  if (orientation != 1) u16(0x0112), u16(3), u32(1), u16(static_cast<unsigned>(orientation)), u16(0);
  u16(0x8769), u16(4), u32(1), u32(dir);
  u32(0);
  // The Exif directory, its rationals after it.
  uint32_t extra = dir + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  u16(static_cast<unsigned>(entries.size()));
  std::vector<uint8_t> tail;
  for (const Entry& e : entries) {
    if (e.type == 2) {  // ASCII: 19 characters and the terminating zero
      u16(e.tag), u16(e.type), u32(20), u32(extra);
      extra += 20;
      std::string text = captured.substr(0, 19);
      text.resize(20, '\0');
      tail.insert(tail.end(), text.begin(), text.end());
      continue;
    }
    u16(e.tag), u16(e.type), u32(1);
    if (e.type == 3) {
      u16(e.num), u16(0);
    } else {
      u32(extra);
      extra += 8;
      for (uint32_t v : {e.num, static_cast<uint32_t>(e.den)})
        for (int k = 0; k < 4; ++k) tail.push_back((v >> (8 * k)) & 0xff);
    }
  }
  u32(0);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// Clearing the rows lets one sink be reused for another merge.
bool FloatSink::begin(int w, int h) {
  width = w;
  height = h;
  rgb.clear();
  return true;
}

bool FloatSink::rows(const float* data, int count) {
  // Rows are appended in arrival order, each holding width x 3 floats.
  rgb.insert(rgb.end(), data, data + static_cast<size_t>(count) * width * 3);
  return true;
}

double rmsStops(const FloatSink& result, const Scene& truth, double lo, double hi,
                const std::function<bool(int, int)>& use) {
  std::vector<double> errors;
  // A 2-pixel border is left out of the comparison.
  for (int y = 2; y < result.height - 2; ++y)
    for (int x = 2; x < result.width - 2; ++x) {
      if (use && !use(x, y)) continue;
      double t[3] = {0, 0, 0};
      // This is the same 3x3 average that renderFrame takes at the identity transform, so the
      // truth matches the reference frame's sampling.
      for (int sy = -1; sy <= 1; ++sy)
        for (int sx = -1; sx <= 1; ++sx) {
          double rgb[3];
          truth.radiance(x + sx / 3.0, y + sy / 3.0, rgb);
          for (int k = 0; k < 3; ++k) t[k] += rgb[k] / 9.0;
        }
      const double lt = 0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2];
      if (lt < lo || lt > hi) continue;
      const float* p = result.rgb.data() + (static_cast<size_t>(y) * result.width + x) * 3;
      const double lr = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      // A zero, negative or NaN result luminance fails the whole comparison with 99.
      if (!(lr > 0)) return 99.0;
      errors.push_back(std::log2(lr / lt));
    }
  if (errors.empty()) return 99.0;
  double mean = 0.0;
  for (double e : errors) mean += e;
  mean /= errors.size();
  double sum = 0.0;
  // Subtracting the mean removes any constant factor in the merged radiance, which shifts every
  // log error by the same amount: this is the single global scale.
  for (double e : errors) sum += (e - mean) * (e - mean);
  return std::sqrt(sum / errors.size());
}
