/*
 * Merges a bracket of JPEG exposures into one Radiance HDR file. convertBracket lists the frames
 * with their stops and probes the reference frame for its size and Exif turn. Frames stored with a
 * different turn are rewritten as turned temporary copies. It then takes one of two roads. When
 * geometry, layers or a turn are needed, the merge fills a whole float bitmap through BitmapSink,
 * which is then turned, rotated, resized, flipped and layered before it is written. Otherwise the
 * merge streams straight into the Radiance writer. The job's last* fields carry the outcome, which
 * bracketFailureReason turns into a message.
 */
#include "convert/merge_road.h"

#include "convert/naming.h"
#include "hdr/rgbe_rows.h"
#include "metadata/exif.h"
#include "platform/files.h"
#include "platform/temporary_files.h"
#include "platform/whole_file.h"

#include "convert/bitmap.h"
#include "convert/colour.h"
#include "convert/frame_turns.h"
#include "convert/jpeg_load.h"
#include "convert/layers.h"
#include "convert/transforms.h"
#include "hdr/colour_profile.h"
#include "settings/choices.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// QFile::encodeName gives the path in the local 8-bit encoding expected by the std::string-based
// readers.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The merged image whole, as a float bitmap, for the geometry steps.
class BitmapSink : public MergeSink {
 public:
  // Filled between begin and the last rows call; convertBracket takes it once mergeBracket
  // returns.
  BitmapPtr bitmap;
  bool begin(int width, int height) override {
    ensureFreeImage();
    // FIT_RGBF holds three floats per pixel, and height_ is kept to flip the incoming top-down
    // rows.
    bitmap.reset(FreeImage_AllocateT(FIT_RGBF, width, height));
    height_ = height;
    return bitmap != nullptr;
  }
  // Each call carries `count` rows of width * 3 floats, top row first. row_ carries the position
  // from one call to the next.
  bool rows(const float* rgb, int count) override {
    const unsigned width = FreeImage_GetWidth(bitmap.get());
    for (int r = 0; r < count; ++r, ++row_) {
      // FreeImage keeps the bottom row first.
      auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), height_ - 1 - row_));
      const float* src = rgb + static_cast<size_t>(r) * width * 3;
      for (unsigned x = 0; x < width; ++x) line[x] = FIRGBF{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
    }
    return true;
  }
  bool finish() override { return true; }

 private:
  int height_ = 0;
  int row_ = 0;
};

// Rotation by the simple method on the float image; the corners get the background colour in
// linear light.
BitmapPtr rotateFloat(BitmapPtr bitmap, const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  // Only angles strictly between 0 and 360 rotate; anything else returns the bitmap untouched.
  if (!bitmap || t.doImageRotation == 0 || t.imageRotation <= 0 || t.imageRotation >= 360) return bitmap;
  const Colour c = parseColor(t.imageRotationBackColor);
  // The sRGB decoding curve, so the corners match the colour in the merged linear data. 0 gives 0,
  // 255 gives 1, and 128 gives about 0.216.
  const auto linear = [](int v) {
    const double x = v / 255.0;
    return static_cast<float>(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
  };
  const FIRGBF background{linear(c.red), linear(c.green), linear(c.blue)};
  // FreeImage_Rotate returns a new bitmap, and the input is released when its BitmapPtr goes out
  // of scope.
  return BitmapPtr(FreeImage_Rotate(bitmap.get(), t.imageRotation, &background));
}

// Position `p` mirrored back into 0..n-1, as the edges of a turned picture are filled.
double mirrored(double p, int n) {
  if (n <= 1) return 0.0;
  // Reflection about both ends repeats every 2(n - 1). For n = 5 (period 8), 6 maps to 2 and -1
  // maps to 7, then to 1.
  const double period = 2.0 * (n - 1);
  p = std::fmod(p, period);
  if (p < 0) p += period;
  return p > n - 1 ? period - p : p;
}

// Rotation by the advanced method on the float image: turned about its centre within the same
// size, the uncovered parts filled by mirroring, in the direction of the 8-bit road's turn;
// bilinear between the four nearest pixels.
BitmapPtr rotateAdvancedFloat(BitmapPtr bitmap, const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  if (!bitmap || t.doImageRotation == 0 || t.imageRotation <= 0 || t.imageRotation >= 360) return bitmap;
  const int w = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
  const int h = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
  BitmapPtr out(FreeImage_AllocateT(FIT_RGBF, w, h));
  if (!out) return nullptr;
  const double radians = t.imageRotation * M_PI / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double cx = w / 2.0, cy = h / 2.0;
  const auto at = [&](int x, int y) {
    return reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), y))[x];
  };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(out.get(), y));
    for (int x = 0; x < w; ++x) {
      // Each output pixel is mapped back into the source by rotating its offset from the centre
      // with the inverse turn. The result is then mirrored into range.
      const double u = x - cx, v = y - cy;
      const double sx = mirrored(cx + c * u + s * v, w);
      const double sy = mirrored(cy - s * u + c * v, h);
      // mirrored can return exactly w - 1 or h - 1, so both neighbours are clamped. On the last
      // column the two samples are the same pixel.
      const int x0 = std::min(static_cast<int>(sx), w - 1), y0 = std::min(static_cast<int>(sy), h - 1);
      const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
      // For sx = 3.25 this gives x0 = 3, x1 = 4 and fx = 0.25, so the row mix is 0.75 of pixel 3
      // and 0.25 of pixel 4.
      const float fx = static_cast<float>(sx - x0), fy = static_cast<float>(sy - y0);
      const FIRGBF a = at(x0, y0), b = at(x1, y0), d = at(x0, y1), e = at(x1, y1);
      const auto mix = [&](float p00, float p10, float p01, float p11) {
        return (p00 * (1 - fx) + p10 * fx) * (1 - fy) + (p01 * (1 - fx) + p11 * fx) * fy;
      };
      line[x] = FIRGBF{mix(a.red, b.red, d.red, e.red), mix(a.green, b.green, d.green, e.green),
                       mix(a.blue, b.blue, d.blue, e.blue)};
    }
  }
  return out;
}

bool hasGeometry(const Settings& settings) {
  // Any one of these flags sends convertBracket down the whole-image road.
  const Settings::Transform& t = settings.transform;
  return t.doImageRotation != 0 || t.doImageResize != 0 || t.doImageFlipHorizontal != 0 ||
         t.doImageFlipVertical != 0;
}

bool hasLayers(const Settings& settings) {
  return frameType(settings.frame) != FrameType::None ||
         watermarkType(settings.watermark) != WatermarkType::None;
}

// A 24-bit image of one grey value.
BitmapPtr plainImage(int width, int height, uint8_t value) {
  BitmapPtr image(FreeImage_Allocate(width, height, 24));
  if (!image) return nullptr;
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  // Only width * 3 bytes per row are set, leaving FreeImage's row padding as it is.
  for (int y = 0; y < height; ++y) std::memset(FreeImage_GetScanLine(image.get(), y), value, rowBytes);
  return image;
}

// Frame and watermark over the merged float image. The 8-bit layer steps draw once on black and
// once on white: per channel, black gives coverage x colour and white adds (1 - coverage) x 255,
// so both are known exactly where a layer covers the image. The layer's sRGB colour then blends
// in linear light, scaled as the merge scaled the image (2^exposure); uncovered pixels stay as
// merged. False when a layer step gives no image (for example a watermark without room).
bool drawLayers(FIBITMAP* image, const Settings& settings, const ConversionJob& job, double gain,
                std::vector<ConversionWarning>* warnings) {
  const int width = static_cast<int>(FreeImage_GetWidth(image));
  const int height = static_cast<int>(FreeImage_GetHeight(image));
  BitmapPtr onBlack = plainImage(width, height, 0);
  BitmapPtr onWhite = plainImage(width, height, 255);
  if (!onBlack || !onWhite) return false;
  // Warnings are collected from the black pass only, so each one is reported once.
  onBlack = frame(std::move(onBlack), width, height, settings, warnings);
  onWhite = frame(std::move(onWhite), width, height, settings);
  if (onBlack) onBlack = watermark(std::move(onBlack), width, height, settings, job, warnings);
  if (onWhite) onWhite = watermark(std::move(onWhite), width, height, settings, job);
  if (!onBlack || !onWhite) return false;
  // Maps each 8-bit sRGB value to linear light times the merge's gain, so a layer colour lands on
  // the image's scale.
  std::array<float, 256> linear{};
  for (int v = 0; v < 256; ++v)
    linear[static_cast<size_t>(v)] = static_cast<float>(srgbToLinear(v / 255.0) * gain);
  constexpr int kChannel[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(image, y));
    const BYTE* black = FreeImage_GetScanLine(onBlack.get(), y);
    const BYTE* white = FreeImage_GetScanLine(onWhite.get(), y);
    for (int x = 0; x < width; ++x, black += 3, white += 3) {
      float* rgb[3] = {&out[x].red, &out[x].green, &out[x].blue};
      for (int k = 0; k < 3; ++k) {
        const int b = black[kChannel[k]];
        // black holds cover times colour, and white adds (255 - cover) on top of it. For black 100
        // and white 226, cover is 129.
        const int cover = 255 - (white[kChannel[k]] - b);
        // cover <= 0 means the two passes differ by the full 255, so no layer touches this channel
        // and the merged value stays.
        if (cover <= 0) continue;
        // A rounded division back to the layer colour, clamped at 255. For the values above it
        // gives (25500 + 64) / 129 = 198.
        const int colour = std::min(255, (b * 255 + cover / 2) / cover);
        const float a = static_cast<float>(cover) / 255.0f;
        *rgb[k] = a * linear[static_cast<size_t>(colour)] + (1.0f - a) * *rgb[k];
      }
    }
  }
  return true;
}

}  // namespace

ExposureReading readBracketExposures(const QStringList& paths) {
  std::vector<ExifData> exif(static_cast<size_t>(paths.size()));
  for (qsizetype i = 0; i < paths.size(); ++i) {
    // A frame whose Exif cannot be read gets an empty ExifData, so entries still line up with
    // `paths` by position.
    if (!readJpegExif(localPath(paths[i]), exif[static_cast<size_t>(i)]))
      exif[static_cast<size_t>(i)] = ExifData{};
  }
  return exposuresFromExif(exif);
}

std::optional<std::vector<double>> parseExposureList(const QString& text) {
  std::vector<double> values;
  // Every comma-separated part must be a number within 30 either way. Empty text or an empty part
  // such as "1,,2" fails the whole list, while "0, -2, 2" gives {0, -2, 2}.
  for (const QString& part : text.split(QLatin1Char(','))) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 30.0) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

QString mergeRefusedStep(const Settings& settings) {
  const Settings::Adjustment& a = settings.adjustment;
  // Only the first enabled step in this order is named; the result is empty when none is enabled.
  if (a.doImageColorCorrection != 0) return QStringLiteral("colour correction");
  if (a.doImageGreyscale != 0) return QStringLiteral("greyscale");
  if (a.doImageThreshold != 0) return QStringLiteral("threshold");
  return QString();
}

BracketOptions bracketOptions(const Settings& settings) {
  BracketOptions o;
  switch (static_cast<MergeResponse>(settings.hdr.mergeResponse)) {
    case MergeResponse::Srgb:
      o.response = ResponseMode::Srgb;
      break;
    case MergeResponse::Linear:
      o.response = ResponseMode::Linear;
      break;
    // Any stored value other than the two named responses falls back to Auto.
    default:
      o.response = ResponseMode::Auto;
      break;
  }
  o.align = settings.hdr.mergeAlign != 0;
  o.deghost = settings.hdr.mergeDeghost != 0;
  // A non-finite exposure becomes 0 EV, which drawLayers later turns into a gain of 2^0 = 1.
  o.exposureEv = std::isfinite(settings.hdr.exposure) ? settings.hdr.exposure : 0.0;
  return o;
}

BracketReport convertBracket(const Settings& settings, ConversionJob& job, const QStringList& others,
                             const std::vector<double>& stops,
                             const std::function<bool(const QString&)>& nameTaken) {
  // Clears the results of the job's previous conversion so none of them carries over to this one.
  job.lastFailure = ConversionFailure::None;
  job.lastDecodeWarning = false;
  job.lastStreamed = false;
  job.lastWarnings.clear();
  std::vector<BracketFrame> frames;
  // The job's input is frame 0 and takes stop 0. Each further frame takes the stop at its
  // position, or 0 when the list is shorter.
  frames.push_back({localPath(job.inputPath), stops.empty() ? 0.0 : stops[0]});
  for (qsizetype i = 0; i < others.size(); ++i) {
    const size_t at = static_cast<size_t>(i) + 1;
    frames.push_back({localPath(others[i]), at < stops.size() ? stops[at] : 0.0});
  }
  BracketOptions options = bracketOptions(settings);
  // A pixel limit of zero or below is passed on as 0.
  options.maxPixels = job.pixelLimit > 0 ? static_cast<uint64_t>(job.pixelLimit) : 0;

  // The name needs the size, which the reference's header gives.
  const JpegProbe probe = probeJpeg(frames[0].path, options.maxPixels);
  // Frames merge as the reference is stored, and the result turns upright.
  const int orientation = probe.status == JpegStatus::Ok ? exifTurn(probe.header.orientation) : 1;
  options.storedOrientation = true;
  // Three components give 24 bits. A failed probe gives 0.
  job.inputBpp = probe.status == JpegStatus::Ok ? 8 * probe.header.components : 0;
  // 96 bits are three 32-bit floats per pixel.
  job.outputBpp = 96;
  job.resultWidth = probe.header.width;
  job.resultHeight = probe.header.height;
  // The output name is expanded from the stored size first. The whole-image road expands it again
  // once geometry has set the final size.
  job.outputPath = expandMask(settings, job);

  // A frame stored otherwise than the reference is turned into the reference's way first, as a
  // temporary copy.
  QTemporaryDir turnedFolder;
  // Declared after turnedFolder, so the guards are destroyed before the folder.
  std::vector<std::unique_ptr<platform::TemporaryFileGuard>> turnedGuards;
  // Nothing is turned when the reference could not be probed. A frame that fails its own probe is
  // left for the merge to report.
  for (size_t k = 1; k < frames.size() && probe.status == JpegStatus::Ok; ++k) {
    const JpegProbe other = probeJpeg(frames[k].path, options.maxPixels);
    if (other.status != JpegStatus::Ok || exifTurn(other.header.orientation) == orientation) continue;
    const QString copy = turnedFolder.filePath(QStringLiteral("frame%1.jpg").arg(k));
    turnedGuards.push_back(std::make_unique<platform::TemporaryFileGuard>(copy));
    if (!turnedFolder.isValid() || !writeTurnedFrame(frames[k].path, localPath(copy), orientation)) {
      BracketReport refused;
      refused.status = BracketStatus::Rotated;
      // k is the frame's position with the input at 0, the index bracketFailureReason looks up in
      // its list.
      refused.frame = static_cast<int>(k);
      return refused;
    }
    frames[k].path = localPath(copy);
  }

  // True when the output may not take the name the mask gave it.
  const auto nameRefused = [&] {
    // Overwriting the input or any other frame is checked first, so it wins over a name already
    // taken.
    if (platform::isSameFile(job.outputPath, job.inputPath) ||
        std::any_of(others.begin(), others.end(),
                    [&](const QString& frame) { return platform::isSameFile(job.outputPath, frame); })) {
      job.lastFailure = ConversionFailure::OutputIsInput;
      return true;
    }
    if (nameTaken && nameTaken(job.outputPath)) {
      job.lastFailure = ConversionFailure::NameRefused;
      return true;
    }
    return false;
  };

  BracketReport report;
  // A turn needs the whole image as well, so an upright reference with no other steps is the only
  // case that streams.
  if (hasGeometry(settings) || hasLayers(settings) || orientation != 1) {
    // The geometry steps need the whole image: merged into memory, turned, resized, flipped.
    BitmapSink sink;
    report = mergeBracket(frames, 0, options, sink);
    job.lastDecodeWarning = report.decodeWarnings > 0;
    if (report.status != BracketStatus::Ok) return report;
    BitmapPtr bitmap = std::move(sink.bitmap);
    // Turned after the merge because the frames were merged as the reference is stored.
    if (orientation != 1) bitmap = turnUpright(std::move(bitmap), orientation);
    bitmap = rotationType(settings.transform) == RotationType::Advanced
                 ? rotateAdvancedFloat(std::move(bitmap), settings)
                 : rotateFloat(std::move(bitmap), settings);
    // A failed turn or rotation leaves a null bitmap; the null check below catches it after resize
    // and flip.
    const int rotatedWidth = bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap.get())) : 0;
    const int rotatedHeight = bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap.get())) : 0;
    bitmap = resize(std::move(bitmap), rotatedWidth, rotatedHeight, settings, job.pixelLimit);
    flip(bitmap.get(), settings);
    if (!bitmap) {
      job.lastFailure = ConversionFailure::StepFailed;
      return report;
    }
    // The final size after rotation and resize, used for the output name below.
    job.resultWidth = static_cast<int32_t>(FreeImage_GetWidth(bitmap.get()));
    job.resultHeight = static_cast<int32_t>(FreeImage_GetHeight(bitmap.get()));
    if (hasLayers(settings) &&
        !drawLayers(bitmap.get(), settings, job, std::exp2(options.exposureEv), &job.lastWarnings)) {
      job.lastFailure = ConversionFailure::StepFailed;
      return report;
    }
    job.outputPath = expandMask(settings, job);
    if (nameRefused()) return report;
    const bool written = platform::writeReplacing(job.outputPath, [&](FILE* file) {
      RadianceWriter writer(file);
      writer.statePrimaries(true);
      return writeBitmapRadiance(bitmap.get(), writer);
    });
    if (!written) job.lastFailure = ConversionFailure::CannotSave;
    return report;
  }
  // On the streaming road the name is checked before merging, because the merge writes straight
  // into the output file.
  if (nameRefused()) return report;
  const bool saved = platform::writeReplacing(job.outputPath, [&](FILE* file) {
    RadianceWriter writer(file);
    // The report is set inside the callback, so the merge's result is the one that decides whether
    // the write is kept.
    report = mergeBracketToRadiance(frames, 0, options, writer);
    return report.status == BracketStatus::Ok;
  });
  job.lastDecodeWarning = report.decodeWarnings > 0;
  if (report.status == BracketStatus::Ok && !saved) job.lastFailure = ConversionFailure::CannotSave;
  // SinkFailed means the Radiance writer failed, which counts as a save failure rather than a
  // merge failure.
  if (report.status == BracketStatus::SinkFailed) job.lastFailure = ConversionFailure::CannotSave;
  return report;
}

QString bracketFailureReason(const BracketReport& report, const ConversionJob& job,
                             const QStringList& frames) {
  // QStringList::value gives an empty string when the index is out of range.
  const QString frame = frames.value(report.frame);
  switch (report.status) {
    // These statuses have no message of their own, so the reason comes from the job's recorded
    // failure.
    case BracketStatus::Ok:
    case BracketStatus::SinkFailed:
    case BracketStatus::TooFewFrames:
      break;
    case BracketStatus::CannotOpen:
    case BracketStatus::NotJpeg:
      return QStringLiteral("cannot read ") + frame + QStringLiteral(" as a JPEG image");
    case BracketStatus::TooLarge:
      return frame + QStringLiteral(" has too many pixels");
    case BracketStatus::TooManyScans:
      return frame + QStringLiteral(" has too many progressive scans");
    case BracketStatus::Unsupported:
      return frame + QStringLiteral(" is neither colour nor grey");
    case BracketStatus::Rotated:
      return frame + QStringLiteral(" is stored turned unlike the first frame and could not be turned");
    case BracketStatus::SizeMismatch:
      return frame + QStringLiteral(" differs in size from the other frames");
    case BracketStatus::DecodeFailed:
      return QStringLiteral("the JPEG data of ") + frame + QStringLiteral(" is damaged");
  }
  switch (job.lastFailure) {
    case ConversionFailure::NameRefused:
      return QStringLiteral("its output name ") + job.outputPath +
             QStringLiteral(" is already taken by an earlier bracket");
    case ConversionFailure::OutputIsInput:
      return QStringLiteral("the output would replace a frame");
    case ConversionFailure::StepFailed:
      return QStringLiteral("a step of the conversion failed");
    // Covers CannotSave and any other recorded failure.
    default:
      return QStringLiteral("cannot save ") + job.outputPath;
  }
}
