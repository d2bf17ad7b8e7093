#include "convert/merge_road.h"

#include "convert/naming.h"
#include "convert/output_file.h"
#include "metadata/exif.h"

#include <QFile>

#include <cmath>

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

ExposureReading readBracketExposures(const QStringList& paths) {
  std::vector<ExifData> exif(static_cast<size_t>(paths.size()));
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (!readJpegExif(localPath(paths[i]), exif[static_cast<size_t>(i)])) exif[static_cast<size_t>(i)] = ExifData{};
  }
  return exposuresFromExif(exif);
}

std::optional<std::vector<double>> parseExposureList(const QString& text) {
  std::vector<double> values;
  for (const QString& part : text.split(QLatin1Char(','))) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 30.0) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

QString mergeRefusedStep(const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  const Settings::Adjustment& a = settings.adjustment;
  if (t.doImageRotation != 0) return QStringLiteral("rotation");
  if (t.doImageResize != 0) return QStringLiteral("resizing");
  if (t.doImageFlipHorizontal != 0 || t.doImageFlipVertical != 0) return QStringLiteral("flipping");
  if (a.doImageColorCorrection != 0) return QStringLiteral("colour correction");
  if (a.doImageGreyscale != 0) return QStringLiteral("greyscale");
  if (a.doImageThreshold != 0) return QStringLiteral("threshold");
  if (settings.frame.doFrame != 0) return QStringLiteral("frame");
  if (settings.watermark.doWatermark != 0) return QStringLiteral("watermark");
  return QString();
}

BracketOptions bracketOptions(const Settings& settings) {
  BracketOptions o;
  switch (static_cast<MergeResponse>(settings.hdr.mergeResponse)) {
    case MergeResponse::Srgb: o.response = ResponseMode::Srgb; break;
    case MergeResponse::Linear: o.response = ResponseMode::Linear; break;
    default: o.response = ResponseMode::Auto; break;
  }
  o.align = settings.hdr.mergeAlign != 0;
  o.deghost = settings.hdr.mergeDeghost != 0;
  o.exposureEv = std::isfinite(settings.hdr.exposure) ? settings.hdr.exposure : 0.0;
  return o;
}

BracketReport convertBracket(const Settings& settings, ConversionJob& job, const QStringList& others,
                             const std::vector<double>& stops) {
  job.lastFailure = ConversionFailure::None;
  job.lastDecodeWarning = false;
  job.lastStreamed = false;
  std::vector<BracketFrame> frames;
  frames.push_back({localPath(job.inputPath), stops.empty() ? 0.0 : stops[0]});
  for (qsizetype i = 0; i < others.size(); ++i) {
    const size_t at = static_cast<size_t>(i) + 1;
    frames.push_back({localPath(others[i]), at < stops.size() ? stops[at] : 0.0});
  }
  BracketOptions options = bracketOptions(settings);
  options.maxPixels = job.pixelLimit > 0 ? static_cast<uint64_t>(job.pixelLimit) : 0;

  // The name needs the size, which the reference's header gives.
  const JpegProbe probe = probeJpeg(frames[0].path, options.maxPixels);
  job.inputBpp = probe.status == JpegStatus::Ok ? 8 * probe.header.components : 0;
  job.outputBpp = 96;
  job.resultWidth = probe.header.width;
  job.resultHeight = probe.header.height;
  job.outputPath = expandMask(settings, job);

  BracketReport report;
  const bool saved = writeReplacing(job.outputPath, [&](FILE* file) {
    RadianceWriter writer(file);
    report = mergeBracketToRadiance(frames, 0, options, writer);
    return report.status == BracketStatus::Ok;
  });
  job.lastDecodeWarning = report.decodeWarnings > 0;
  if (report.status == BracketStatus::Ok && !saved) job.lastFailure = ConversionFailure::CannotSave;
  if (report.status == BracketStatus::SinkFailed) job.lastFailure = ConversionFailure::CannotSave;
  return report;
}
