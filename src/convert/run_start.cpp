// Run preparation shared by both front ends, and the graphical start's checks.
#include "convert/run_start.h"
#include "convert/file_queue.h"
#include "convert/format_tables.h"
#include "convert/layers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "settings/choices.h"
#include "settings/fields.h"

bool prepareConversionRun(const Settings& settings, ConversionJob& job) {
  // An extension with no output format gives a row whose extension is empty; the job is then left
  // untouched and false is returned.
  const OutputFormatRow row = outputFormat(job.outputExtension);
  if (row.extension.isEmpty()) return false;
  job.outputFormatId = row.formatId;
  job.outputBpp = outputBpp(settings, job.outputExtension);
  job.saveFlags = saveFlags(job.outputExtension, settings);
  // Zero bits per pixel from the format's setting marks the depth as automatic, so the depth step
  // chooses it later.
  job.automaticDepth = job.outputBpp == 0 ? 1 : 0;
  return true;
}

StartCheck checkConversionStart(const Settings& settings, const FileQueue& queue,
                                const QString& outputFolderText, ConversionJob& job,
                                const FontLoader& loadFont) {
  if (queue.empty()) return {StartProblem::EmptyInput, {}};
  const QString folder = outputFolderText.trimmed();
  if (folder.isEmpty()) return {StartProblem::EmptyOutputFolder, {}};
  const QString withSeparator = platform::withTrailingSeparator(folder);
  if (!platform::isFolder(withSeparator)) return {StartProblem::InvalidOutputFolder, withSeparator};
  // The folder is stored before the remaining checks, so a job whose start fails on width, height
  // or watermark already holds it.
  job.outputFolder = withSeparator;

  const Settings::Transform& t = settings.transform;
  // Only zero is refused. A negative width or height passes here, and planResize then leaves the
  // picture as it is.
  if (t.doImageResize != 0 && t.imageWidth == 0) return {StartProblem::InvalidWidth, {}};
  if (t.doImageResize != 0 && t.imageHeight == 0) return {StartProblem::InvalidHeight, {}};

  const Settings::Watermark& w = settings.watermark;
  if (watermarkType(w) == WatermarkType::Text) {
    job.watermarkFont = loadFont ? loadFont(settings) : loadWatermarkFont(settings);
    // The detail is the font name exactly as written in the settings, untrimmed, although
    // loadWatermarkFont trims it before building the font.
    if (!job.watermarkFont) return {StartProblem::InvalidWatermarkFont, w.font};
  }
  if (watermarkType(w) == WatermarkType::Image) {
    if (w.image.isEmpty()) return {StartProblem::EmptyWatermarkImage, {}};
    if (platform::fileSize(w.image) <= 0) return {StartProblem::InvalidWatermarkImage, w.image};
  }
  return {};
}
