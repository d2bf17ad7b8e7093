/*
 * Runs one console conversion, a bracket merge or a batch from records that were filled earlier.
 * consoleRun and consoleBatchRun each build a RunPrinter from the quiet flag and the DEBUG output
 * mode, and keep a FontSupport and a RunFontScope alive for the whole run. They then pass the
 * options through checkOptions (folder, format, transforms, adjustments, watermark, HDR), which
 * prints debug lines along the way and stops at the first failed check, and they call
 * prepareConversionRun only after every check has passed. A single file goes through a
 * ConversionWorker with StepLines, and its problems are reported afterwards. A batch goes through
 * runBatch or runBrackets, with BatchLines writing one line per settled input and a progress line.
 */
#include "cli/console_run.h"

#include "cli/batch_inputs.h"
#include "cli/keywords.h"
#include "convert/bracket_groups.h"
#include "convert/file_date.h"
#include "convert/format_tables.h"
#include "convert/layers.h"
#include "convert/merge_road.h"
#include "convert/run_start.h"
#include "convert/worker.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_files.h"
#include "settings/choices.h"
#include "settings/fields.h"
#include "settings/format_lists.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Takes int64_t so that the int8_t and int32_t settings fields all print through one overload
// without changing sign.
QString number(int64_t value) { return QString::number(value); }

// Qt's own notices (about the runtime folder, the platform plugin, fonts) would mix with the
// console's lines; only its critical messages reach standard error.
void criticalQtMessagesOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Installed by FontSupport::ensure as the Qt message handler. Debug, info and warning messages
  // are dropped, and critical and fatal ones are printed as error lines.
  if (type == QtCriticalMsg || type == QtFatalMsg) platform::printErrorLine(message);
}

// A GUI application on the "offscreen" platform, created only when a text watermark needs
// fonts, so that the console never needs a display and a plain conversion starts no GUI at all.
class FontSupport {
 public:
  // Returns early when any QGuiApplication already exists, so repeated calls create at most one.
  // argc and argv are static because Qt needs them to stay valid for the application's lifetime.
  // The handler is installed before construction so that messages printed during startup are
  // filtered as well.
  void ensure() {
    if (QGuiApplication::instance() != nullptr) return;
    static int argc = 3;
    static char name[] = "quillet";
    static char platformOption[] = "-platform";
    static char platformName[] = "offscreen";
    static char* argv[] = {name, platformOption, platformName, nullptr};
    qInstallMessageHandler(criticalQtMessagesOnly);
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }

 private:
  // Owns the application it created, so the application ends with this object. This is why the run
  // functions declare their FontSupport before the RunFontScope.
  std::unique_ptr<QGuiApplication> app_;
};

// Status lines and debug lines are controlled independently: quiet hides status lines only, so
// with -d the debug lines still print in quiet mode.
class RunPrinter {
 public:
  RunPrinter(bool quiet, bool debug) : quiet_(quiet), debug_(debug) {}
  bool debug() const { return debug_; }
  void status(const QString& line) const {
    if (!quiet_) platform::printLine(line);
  }
  void debugLine(const QString& line) const {
    if (debug_) platform::printLine(line);
  }

 private:
  bool quiet_;
  bool debug_;
};

// What a file went without on standard error, and with -d the worker's steps as debug lines:
// "Processing:", "Saving As:" and "OK" or "Not OK".
class StepLines : public ConversionEvents {
 public:
  // Keeps a reference to the settings, so the settings must outlive the worker that sends these
  // events.
  StepLines(const Settings& settings, bool debug) : settings_(settings), debug_(debug) {}
  void fileStarting(const QString& inputPath) override {
    if (debug_) platform::printLine(QStringLiteral("Processing: ") + inputPath);
  }
  void fileFinished(const ConversionJob& job, bool saved) override {
    // The warnings of the finished file go to standard error whether or not debug is on. Only the
    // lines after this one depend on -d.
    for (const ConversionWarning warning : job.lastWarnings)
      platform::printErrorLine(conversionWarningLine(warning, settings_, job));
    if (!debug_) return;
    platform::printLine(QStringLiteral("Saving As: ") + job.outputPath);
    platform::printLine(saved ? QStringLiteral("OK") : QStringLiteral("Not OK"));
  }

 private:
  const Settings& settings_;
  bool debug_;
};

// Drops the run's watermark font when the run ends, before the font support it needs goes.
class RunFontScope {
 public:
  explicit RunFontScope(ConversionJob& job) : job_(job) {}
  // Locals are destroyed in reverse order, so this runs before the FontSupport declared above it
  // is destroyed. The font is therefore released while its QGuiApplication still exists.
  ~RunFontScope() { job_.watermarkFont.reset(); }
  RunFontScope(const RunFontScope&) = delete;
  RunFontScope& operator=(const RunFontScope&) = delete;

 private:
  ConversionJob& job_;
};

// Checks the output folder and makes it absolute, with a trailing separator.
ConsoleCheck normaliseOutputFolder(ConversionJob& job, const RunPrinter& out) {
  // When no folder is given, the input file's folder is used. The debug line shows the folder
  // before it is made absolute.
  QString folder = job.outputFolder;
  if (folder.isEmpty()) folder = platform::folderOf(job.inputPath);
  out.debugLine(QStringLiteral("Output: ") + folder);
  // The test is on the text, so it rejects "../out" and also any name that merely starts with two
  // dots. It runs before the folder is joined to the current directory.
  if (folder.startsWith(QLatin1String(".."))) return ConsoleCheck::IncorrectOutputFolder;
  // Relative folders, and the empty folder of a bare input name, are taken from the current
  // directory: the program's own folder is an installation folder.
  if (!platform::isAbsolutePath(folder)) {
    // Example: "./out" becomes "out", which is then appended to the current folder and given a
    // trailing separator.
    if (folder.startsWith(QLatin1String("./"))) folder.remove(0, 2);
    folder = platform::currentFolder() + folder;
  }
  folder = platform::withTrailingSeparator(folder);
  // The normalised folder is stored even when the existence test below fails.
  job.outputFolder = folder;
  if (!platform::isFolder(folder)) return ConsoleCheck::InvalidOutputFolder;
  return ConsoleCheck::Passed;
}

ConsoleCheck checkOutputFormat(const Settings& settings, ConversionJob& job, const RunPrinter& out) {
  // With no extension given, the first entry of the output format list is used. If that list is
  // empty, the value is empty and fails isOutputFormat.
  if (job.outputExtension.isEmpty()) job.outputExtension = outputFormatList().value(0);
  const QString& type = job.outputExtension;
  out.debugLine(QStringLiteral("Conversion: ") + type);
  if (!isOutputFormat(type)) return ConsoleCheck::InvalidConversionType;
  // The debug lines for the format are printed before the bit-depth and quality tests, so a
  // failing run still shows the values it checked.
  const int32_t bpp = outputBpp(settings, type);
  out.debugLine(type.toUpper() + QStringLiteral(" BPP: ") + number(bpp));
  for (const QString& line : formatDebugLines(type, settings)) out.debugLine(line);
  if (!isAllowedBitDepth(type, bpp)) return ConsoleCheck::InvalidBitDepth;
  // The quality range 1 to 100 is enforced only for "jpg". Other formats ignore jpgQuality here.
  if (type == QLatin1String("jpg") && (settings.output.jpgQuality < 1 || settings.output.jpgQuality > 100))
    return ConsoleCheck::InvalidJpgQuality;
  return ConsoleCheck::Passed;
}

ConsoleCheck checkTransforms(const Settings& settings, const RunPrinter& out) {
  const Settings::Transform& t = settings.transform;
  // Rotation settings are only described, never checked. Resizing fails on a zero width before the
  // height is even printed.
  if (t.doImageRotation != 0) {
    out.debugLine(QStringLiteral("Image Rotation Type: ") +
                  valueToKeyword(KeywordList::RotationType, t.imageRotationType));
    out.debugLine(QStringLiteral("Image Rotation: ") + number(t.imageRotation));
    out.debugLine(QStringLiteral("Image Rotation Back Color: ") + t.imageRotationBackColor);
  }
  if (t.doImageResize != 0) {
    out.debugLine(QStringLiteral("Width: ") + number(t.imageWidth) + QLatin1Char(' ') +
                  valueToKeyword(KeywordList::SizeUnit, t.imageWidthUnit));
    if (t.imageWidth == 0) return ConsoleCheck::InvalidWidth;
    out.debugLine(QStringLiteral("Height: ") + number(t.imageHeight) + QLatin1Char(' ') +
                  valueToKeyword(KeywordList::SizeUnit, t.imageHeightUnit));
    if (t.imageHeight == 0) return ConsoleCheck::InvalidHeight;
    out.debugLine(QStringLiteral("Keep Aspect Ratio: ") + number(t.keepAspectRatio));
    out.debugLine(QStringLiteral("Image Resize Type: ") +
                  valueToKeyword(KeywordList::ResizeType, t.imageResizeType));
    out.debugLine(QStringLiteral("Image Resize Algorithm: ") +
                  valueToKeyword(KeywordList::ResizeAlgorithm, t.imageResizeAlgorithm));
  }
  out.debugLine(QStringLiteral("Flip Horizontal: ") + number(t.doImageFlipHorizontal));
  out.debugLine(QStringLiteral("Flip Vertical: ") + number(t.doImageFlipVertical));
  return ConsoleCheck::Passed;
}

ConsoleCheck checkAdjustments(const Settings& settings, const RunPrinter& out) {
  const Settings::Adjustment& a = settings.adjustment;
  if (a.doImageColorCorrection != 0) {
    out.debugLine(QStringLiteral("Brightness: ") + number(a.imageBrightness));
    // The values are tested in the order brightness, contrast, gamma, and the first one out of
    // range ends the check. Later values are then not printed.
    if (a.imageBrightness < -100 || a.imageBrightness > 100) return ConsoleCheck::InvalidBrightness;
    out.debugLine(QStringLiteral("Contrast: ") + number(a.imageContrast));
    if (a.imageContrast < -100 || a.imageContrast > 100) return ConsoleCheck::InvalidContrast;
    out.debugLine(QStringLiteral("Gamma: ") + QString::number(static_cast<double>(a.imageGamma), 'f', 2));
    // Written so that a gamma that is not a number fails too.
    if (!(a.imageGamma >= 0.01f && a.imageGamma <= 9.99f)) return ConsoleCheck::InvalidGamma;
    out.debugLine(QStringLiteral("Invert: ") + number(a.imageInvert));
  }
  out.debugLine(QStringLiteral("Greyscale: ") + number(a.doImageGreyscale));
  // The threshold value is printed only when thresholding is switched on. Greyscale is printed in
  // every case.
  if (a.doImageThreshold != 0) out.debugLine(QStringLiteral("Image Threshold: ") + number(a.imageThreshold));
  return ConsoleCheck::Passed;
}

void describeFrame(const Settings& settings, const RunPrinter& out) {
  const Settings::Frame& f = settings.frame;
  out.debugLine(QStringLiteral("Frame: ") + valueToKeyword(KeywordList::FrameType, f.doFrame));
  // Only a solid frame has its four sides, colours and opacity described. Any other frame type
  // stops after its type line.
  if (frameType(f) != FrameType::Solid) return;
  out.debugLine(QStringLiteral("Frame left: ") + number(f.solidLeft));
  out.debugLine(QStringLiteral("Frame right: ") + number(f.solidRight));
  out.debugLine(QStringLiteral("Frame top: ") + number(f.solidTop));
  out.debugLine(QStringLiteral("Frame bottom: ") + number(f.solidBottom));
  out.debugLine(QStringLiteral("Frame left color: ") + f.solidLeftColor);
  out.debugLine(QStringLiteral("Frame right color: ") + f.solidRightColor);
  out.debugLine(QStringLiteral("Frame top color: ") + f.solidTopColor);
  out.debugLine(QStringLiteral("Frame bottom color: ") + f.solidBottomColor);
  out.debugLine(QStringLiteral("Frame opacity: ") + number(f.solidOpacity));
}

// Shared by the text and image watermarks, which keep separate boundary, position, offset,
// rotation and size fields.
void describePlacement(int8_t boundary, int8_t position, int32_t x, int32_t y, int32_t rotation, int8_t size,
                       const RunPrinter& out) {
  out.debugLine(QStringLiteral("Watermark boundary: ") +
                valueToKeyword(KeywordList::WatermarkBoundary, boundary));
  out.debugLine(QStringLiteral("Watermark position: ") +
                valueToKeyword(KeywordList::WatermarkPosition, position));
  out.debugLine(QStringLiteral("Watermark offset (x/y): ") + number(x) + QLatin1Char('/') + number(y));
  out.debugLine(QStringLiteral("Watermark rotation: ") + number(rotation));
  out.debugLine(QStringLiteral("Watermark size/mode: ") + valueToKeyword(KeywordList::WatermarkSize, size));
}

ConsoleCheck checkWatermark(const Settings& settings, ConversionJob& job, FontSupport& fonts,
                            const RunPrinter& out) {
  const Settings::Watermark& w = settings.watermark;
  out.debugLine(QStringLiteral("Watermark: ") + valueToKeyword(KeywordList::WatermarkType, w.doWatermark));
  if (watermarkType(w) == WatermarkType::Text) {
    out.debugLine(QStringLiteral("Watermark text: ") + w.text);
    out.debugLine(QStringLiteral("Watermark font: ") + w.font);
    out.debugLine(QStringLiteral("Watermark font size: ") + number(w.fontSize));
    out.debugLine(QStringLiteral("Watermark font leading: ") + number(w.fontLeading));
    out.debugLine(QStringLiteral("Watermark font color: ") + w.fontColor);
    out.debugLine(QStringLiteral("Watermark font style: ") +
                  valueToKeyword(KeywordList::FontStyle, w.fontStyle));
    out.debugLine(QStringLiteral("Watermark font effect: ") +
                  valueToKeyword(KeywordList::FontEffect, w.fontEffect));
    out.debugLine(QStringLiteral("Watermark text antialiasing: ") + number(w.textAntialiasing));
    out.debugLine(QStringLiteral("Watermark text alignment: ") +
                  valueToKeyword(KeywordList::TextAlignment, w.textAlignment));
    out.debugLine(QStringLiteral("Watermark text padding: ") + number(w.textPadding));
    out.debugLine(QStringLiteral("Watermark text opacity: ") + number(w.textOpacity));
    out.debugLine(QStringLiteral("Watermark background color: ") + w.backColor);
    out.debugLine(QStringLiteral("Watermark background opacity: ") + number(w.backOpacity));
    describePlacement(w.textBoundary, w.textPosition, w.textXOffset, w.textYOffset, w.textRotation,
                      w.textSize, out);
    // Fonts need the offscreen application, so the application is created here, and only for a
    // text watermark. The loaded font is kept on the job until RunFontScope releases it.
    fonts.ensure();
    job.watermarkFont = loadWatermarkFont(settings);
    if (!job.watermarkFont) return ConsoleCheck::InvalidWatermarkFont;
  } else if (watermarkType(w) == WatermarkType::Image) {
    out.debugLine(QStringLiteral("Watermark image: ") + w.image);
    out.debugLine(QStringLiteral("Watermark greyscale: ") + number(w.imageGreyscale));
    out.debugLine(QStringLiteral("Watermark opacity: ") + number(w.imageOpacity));
    describePlacement(w.imageBoundary, w.imagePosition, w.imageXOffset, w.imageYOffset, w.imageRotation,
                      w.imageSize, out);
    // An image watermark is refused when its file's size is not positive.
    if (platform::fileSize(w.image) <= 0) return ConsoleCheck::InvalidWatermarkImage;
  }
  return ConsoleCheck::Passed;
}

void describeNaming(const Settings& settings, const RunPrinter& out) {
  const Settings::Advanced& a = settings.advanced;
  out.debugLine(QStringLiteral("Filename Mask: ") + a.filenameMask);
  out.debugLine(QStringLiteral("File Timestamp: ") +
                valueToKeyword(KeywordList::FileTimestamp, a.fileTimestamp));
  // The custom timestamp value is printed only when the custom timestamp mode is chosen.
  if (fileTimestamp(a) == FileTimestamp::Custom)
    out.debugLine(QStringLiteral("Custom Timestamp: ") + number(a.customTimestamp));
  out.debugLine(QStringLiteral("Keep Subfolders: ") + number(a.keepSubfolders));
}

// The linear-light settings, after every specified line; at their defaults they print nothing,
// so that a run that uses no extension prints the plain lines only.
ConsoleCheck checkHdr(const Settings& settings, const RunPrinter& out) {
  const Settings::Hdr& h = settings.hdr;
  // When all three settings are at their defaults, nothing is printed and the exposure range is
  // not tested. Exposure is compared with exactly 0.0f.
  if (h.linear == 0 && h.exposure == 0.0f && h.colourProfile == 0) return ConsoleCheck::Passed;
  out.debugLine(QStringLiteral("Linear: ") + number(h.linear));
  out.debugLine(QStringLiteral("Exposure: ") + QString::number(static_cast<double>(h.exposure), 'f', 2));
  // Written so that an exposure that is not a number fails too.
  if (!(h.exposure >= kMinExposure && h.exposure <= kMaxExposure)) return ConsoleCheck::InvalidExposure;
  out.debugLine(QStringLiteral("Colour Profile: ") +
                valueToKeyword(KeywordList::ColourProfile, h.colourProfile));
  return ConsoleCheck::Passed;
}

// Every check of the run in its order, printing the debug lines on the way.
// The checks of the options, in order, with their debug lines; the output folder only when
// `checkFolder` says so.
ConsoleCheck checkOptions(ConsoleRecords& r, FontSupport& fonts, const RunPrinter& out, bool checkFolder) {
  // Without checkFolder, job.outputFolder stays exactly as given. A failure in any of the first
  // four checks returns at once, so the frame, watermark, naming and HDR lines are not printed.
  ConsoleCheck check = checkFolder ? normaliseOutputFolder(r.job, out) : ConsoleCheck::Passed;
  if (check == ConsoleCheck::Passed) check = checkOutputFormat(r.settings, r.job, out);
  if (check == ConsoleCheck::Passed) check = checkTransforms(r.settings, out);
  if (check == ConsoleCheck::Passed) check = checkAdjustments(r.settings, out);
  if (check != ConsoleCheck::Passed) return check;
  describeFrame(r.settings, out);
  // The frame has no check of its own. The watermark check may load a font, so it runs after the
  // cheaper checks have passed.
  check = checkWatermark(r.settings, r.job, fonts, out);
  if (check != ConsoleCheck::Passed) return check;
  describeNaming(r.settings, out);
  return checkHdr(r.settings, out);
}

ConsoleCheck checkRun(ConsoleRecords& r, FontSupport& fonts, const RunPrinter& out) {
  const QString& input = r.state.inputPath;
  // An input with no extension is rejected before the file is touched.
  if (pathExtension(input).isEmpty()) return ConsoleCheck::InvalidInputFile;
  // The path is stored on the job before the size test because normaliseOutputFolder falls back to
  // the folder of job.inputPath.
  r.job.inputPath = input;
  if (platform::fileSize(input) <= 0) return ConsoleCheck::InvalidInputFile;
  return checkOptions(r, fonts, out, true);
}

// One line on standard error saying why the file was not converted, and a warning for a
// JPEG that decoded with errors.
void reportFileProblems(const ConversionJob& job, bool converted, const StringTable& strings) {
  // Fills only the first placeholder of the localised text, with the given path.
  auto message = [&](const char* key, const QString& path) {
    return fillPlaceholders(strings.text("Msg", key), path, QString(), QString(), QString());
  };
  // The decode and colour-profile warnings print even when the file converted. They come from the
  // job's fields for the last file.
  if (job.lastDecodeWarning)
    platform::printErrorLine(QStringLiteral("Warning: The JPEG data is damaged or incomplete: ") +
                             job.inputPath);
  if (!job.lastProfileProblem.empty())
    platform::printErrorLine(QStringLiteral("Warning: ") + QString::fromStdString(job.lastProfileProblem) +
                             QStringLiteral(", so it is treated as sRGB: ") + job.inputPath);
  // A converted file needs no reason. None and Aborted print nothing below.
  if (converted) return;
  switch (job.lastFailure) {
    case ConversionFailure::CannotOpen:
      platform::printErrorLine(message("Unable to open file", job.inputPath));
      break;
    case ConversionFailure::TooLarge:
      platform::printErrorLine(message("Unable to open file", job.inputPath) +
                               QStringLiteral(" The image has too many pixels."));
      break;
    case ConversionFailure::TooManyScans:
      platform::printErrorLine(message("Unable to open file", job.inputPath) +
                               QStringLiteral(" The image has too many progressive scans."));
      break;
    case ConversionFailure::StepFailed:
      platform::printErrorLine(QStringLiteral("Unable to convert the file: ") + job.inputPath +
                               QLatin1Char('!'));
      break;
    case ConversionFailure::CannotSave:
    case ConversionFailure::NameRefused:
      platform::printErrorLine(message("Unable to save file", job.outputPath));
      break;
    case ConversionFailure::OutputIsInput:
      platform::printErrorLine(message("Unable to save file", job.outputPath) +
                               QStringLiteral(" The output would replace the input file."));
      break;
    case ConversionFailure::None:
    case ConversionFailure::Aborted:
      break;
  }
}

// The checks of a batch: the options once, without an input file; the output folder only when
// one is given.
ConsoleCheck checkBatch(ConsoleRecords& r, FontSupport& fonts, const RunPrinter& out) {
  // A batch has no single input yet, so the folder check would fall back to the folder of an empty
  // path. The folder is therefore checked only when one was given; otherwise it stays empty and is
  // passed to collectBatchInputs as it is.
  return checkOptions(r, fonts, out, !r.job.outputFolder.isEmpty());
}

// Turns the failure kind into the text after "FAILED <input>: ". NameRefused names the file that
// already holds the output name.
QString failureReason(const BatchFileReport& report) {
  switch (report.result.failure) {
    case ConversionFailure::CannotOpen:
      return QStringLiteral("cannot read it as a JPEG image");
    case ConversionFailure::TooLarge:
      return QStringLiteral("the image has too many pixels");
    case ConversionFailure::TooManyScans:
      return QStringLiteral("the image has too many progressive scans");
    case ConversionFailure::StepFailed:
      return QStringLiteral("a step of the conversion failed");
    case ConversionFailure::CannotSave:
      return QStringLiteral("cannot save ") + report.result.outputPath;
    case ConversionFailure::NameRefused:
      return QStringLiteral("its output name is already taken by ") + report.takenBy;
    case ConversionFailure::OutputIsInput:
      return QStringLiteral("the output would replace the input file");
    case ConversionFailure::Aborted:
      return QStringLiteral("stopped");
    case ConversionFailure::None:
      break;
  }
  // Reached for ConversionFailure::None, meaning the file was not saved but no failure kind was
  // recorded.
  return QStringLiteral("not converted");
}

// One line per settled file, and the progress line on a terminal.
class BatchLines : public BatchEvents {
 public:
  // The progress line is used only when standard error is a terminal. The clock starts at
  // construction, so the elapsed time counts from the start of the batch.
  BatchLines(const Settings& settings, bool quiet, int total)
      : settings_(settings), quiet_(quiet), total_(total), progress_(platform::errorIsTerminal()) {
    clock_.start();
  }
  // Clears the progress line, so that the summary printed after the block does not share a line
  // with it. This is why both callers scope their BatchLines inside a block.
  ~BatchLines() override {
    if (progress_) platform::showProgress(QString());
  }
  BatchLines(const BatchLines&) = delete;
  BatchLines& operator=(const BatchLines&) = delete;

  // Warnings come before the file's own OK or FAILED line.
  void fileSettled(const BatchFileReport& report) override {
    if (report.result.decodeWarning)
      warning(QStringLiteral("Warning: The JPEG data is damaged or incomplete: ") + report.inputPath);
    if (!report.result.profileProblem.empty())
      warning(QStringLiteral("Warning: ") + QString::fromStdString(report.result.profileProblem) +
              QStringLiteral(", so it is treated as sRGB: ") + report.inputPath);
    // conversionWarningLine takes a job, so a temporary job is built that carries only the input
    // path.
    ConversionJob file;
    file.inputPath = report.inputPath;
    for (const ConversionWarning w : report.result.warnings)
      warning(conversionWarningLine(w, settings_, file));
    settled(report.inputPath, report.result.saved, report.result.outputPath, failureReason(report));
  }

  // A line on standard error, clear of the progress line.
  void warning(const QString& line) {
    if (progress_) platform::showProgress(QString());
    platform::printErrorLine(line);
  }

  // The line of one settled input (a file, or the frames of a bracket), then the progress.
  void settled(const QString& input, bool saved, const QString& output, const QString& reason) {
    // Failures count as done too, so the progress shows how many inputs were tried, not how many
    // were converted. In quiet mode OK lines are hidden, and failures move to standard error.
    ++done_;
    if (progress_) platform::showProgress(QString());
    if (saved) {
      if (!quiet_) platform::printLine(QStringLiteral("OK ") + input + QStringLiteral(" -> ") + output);
    } else {
      const QString line = QStringLiteral("FAILED ") + input + QStringLiteral(": ") + reason;
      if (quiet_)
        platform::printErrorLine(line);
      else
        platform::printLine(line);
    }
    if (progress_) {
      // Example: after 125000 ms, seconds is 125, so the line reads "3 of 10 files, 2:05"
      // (minutes, then seconds padded to two digits).
      const qint64 seconds = clock_.elapsed() / 1000;
      platform::showProgress(QStringLiteral("%1 of %2 files, %3:%4")
                                 .arg(done_)
                                 .arg(total_)
                                 .arg(seconds / 60)
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    }
  }

 private:
  const Settings& settings_;
  bool quiet_;
  int total_;
  bool progress_;
  int done_ = 0;
  QElapsedTimer clock_;
};
// The debug lines of a merge, after the specified ones.
void describeMerge(const Settings& settings, const ConsoleState& state, const RunPrinter& out) {
  // The frame list and the EV text are printed only when they were given. The response, align and
  // deghost settings always print.
  if (!state.mergePaths.isEmpty())
    out.debugLine(QStringLiteral("Merge frames: ") + state.mergePaths.join(QStringLiteral(", ")));
  if (!state.mergeExposures.isEmpty()) out.debugLine(QStringLiteral("Merge EV: ") + state.mergeExposures);
  out.debugLine(QStringLiteral("Merge Response: ") +
                valueToKeyword(KeywordList::MergeResponse, settings.hdr.mergeResponse));
  out.debugLine(QStringLiteral("Merge Align: ") +
                valueToKeyword(KeywordList::OnOff, settings.hdr.mergeAlign != 0));
  out.debugLine(QStringLiteral("Merge Deghost: ") +
                valueToKeyword(KeywordList::OnOff, settings.hdr.mergeDeghost != 0));
}

// Example: the stops {-2, 0, 2} become "-2.00, 0.00, 2.00".
QString stopsText(const std::vector<double>& stops) {
  QStringList parts;
  for (double s : stops) parts.append(QString::number(s, 'f', 2));
  return parts.join(QStringLiteral(", "));
}

// The line of a merge that failed on one of its frames.
QString bracketFailureLine(const BracketReport& report, const QString& path) {
  // Ok and SinkFailed give no line. For those the caller prints the localised "Unable to save
  // file" with the output path instead.
  switch (report.status) {
    case BracketStatus::Ok:
    case BracketStatus::SinkFailed:
      return QString();
    case BracketStatus::TooFewFrames:
      return QStringLiteral("Error: A merge takes 2 to 9 frames");
    case BracketStatus::CannotOpen:
    case BracketStatus::NotJpeg:
      return QStringLiteral("Error: Unable to open the frame: ") + path;
    case BracketStatus::TooLarge:
      return QStringLiteral("Error: The frame has too many pixels: ") + path;
    case BracketStatus::TooManyScans:
      return QStringLiteral("Error: The frame has too many progressive scans: ") + path;
    case BracketStatus::Unsupported:
      return QStringLiteral("Error: The frame is neither colour nor grey (CMYK cannot be merged): ") + path;
    case BracketStatus::Rotated:
      return QStringLiteral(
                 "Error: The frame is stored turned unlike the -i frame and could not be turned: ") +
             path;
    case BracketStatus::SizeMismatch:
      return QStringLiteral("Error: The frame differs in size from the -i frame: ") + path;
    case BracketStatus::DecodeFailed:
      return QStringLiteral("Error: The frame's JPEG data is damaged: ") + path;
  }
  return QString();
}

// A bracket merge instead of the conversion of one file. True when the file was written.
bool consoleMergeRun(ConsoleRecords& r, const RunPrinter& out,
                     const std::function<QString(const char*, const char*)>& text) {
  // The frames are the -i file plus each --merge file, hence the + 1. Errors here go to standard
  // output, and the -i frame's size was already checked by checkRun.
  describeMerge(r.settings, r.state, out);
  const QStringList& others = r.state.mergePaths;
  const int count = static_cast<int>(others.size()) + 1;
  if (count < kMinBracketFrames || count > kMaxBracketFrames) {
    platform::printLine(QStringLiteral("Error: A merge takes 2 to 9 frames"));
    return false;
  }
  for (const QString& path : others) {
    if (platform::fileSize(path) <= 0) {
      platform::printLine(QStringLiteral("Error: Invalid merge frame: ") + path);
      return false;
    }
  }
  // The checks run in this order: frame count, sizes of the --merge frames, HDR output, then steps
  // a merge cannot apply. Each failure prints one line and ends the merge.
  if (r.job.outputExtension != QLatin1String("hdr")) {
    platform::printLine(QStringLiteral("Error: A merge writes HDR only"));
    return false;
  }
  const QString refused = mergeRefusedStep(r.settings);
  if (!refused.isEmpty()) {
    platform::printLine(QStringLiteral("Error: A merge cannot apply the ") + refused +
                        QStringLiteral(" step; turn it off"));
    return false;
  }
  QStringList all{r.job.inputPath};
  all.append(others);
  std::vector<double> stops;
  if (!r.state.mergeExposures.isEmpty()) {
    // Exactly one number per frame is required, in the order of all. Example: -i plus two --merge
    // frames needs three numbers.
    const std::optional<std::vector<double>> list = parseExposureList(r.state.mergeExposures);
    if (!list || static_cast<int>(list->size()) != count) {
      platform::printLine(
          QStringLiteral("Error: Invalid merge-ev value (one number per frame: -i, then each --merge)"));
      return false;
    }
    stops = *list;
  } else {
    // Without --merge-ev, the stops are read from each frame's Exif data. reading.missing indexes
    // all, so 0 names the -i frame.
    const ExposureReading reading = readBracketExposures(all);
    if (!reading.ok) {
      platform::printLine(QStringLiteral("Error: No exposure time or bias in the Exif data of ") +
                          all.value(reading.missing) + QStringLiteral(" (give --merge-ev)"));
      return false;
    }
    stops = reading.stops;
  }
  out.debugLine(QStringLiteral("Merge exposures (EV): ") + stopsText(stops));

  out.status(text("General", "Converting"));
  const BracketReport report = convertBracket(r.settings, r.job, others, stops);
  if (out.debug()) {
    // Index 0 is skipped, and k picks the frame in all. The angle is converted from radians to
    // degrees for the line.
    for (size_t k = 1; k < report.transforms.size(); ++k) {
      const RigidTransform& t = report.transforms[k];
      out.debugLine(QStringLiteral("Merge alignment of ") + all.value(static_cast<qsizetype>(k)) +
                    QStringLiteral(": ") + QString::number(t.dx, 'f', 2) + QStringLiteral(", ") +
                    QString::number(t.dy, 'f', 2) + QStringLiteral(" px, ") +
                    QString::number(t.angle * 180.0 / 3.14159265358979, 'f', 3) + QStringLiteral(" degrees"));
    }
    if (report.responseRecovered)
      out.debugLine(QStringLiteral("Merge response: recovered, residual ") +
                    QString::number(report.responseResidual, 'f', 3) + QStringLiteral(" EV"));
    out.debugLine(QStringLiteral("Saving As: ") + r.job.outputPath);
  }
  if (!report.responseWarning.empty())
    platform::printErrorLine(
        QStringLiteral("Warning: The camera response could not be recovered from the frames (") +
        QString::fromStdString(report.responseWarning) + QStringLiteral("); sRGB is assumed"));
  if (r.job.lastDecodeWarning)
    platform::printErrorLine(QStringLiteral("Warning: The JPEG data of a frame is damaged or incomplete"));
  for (const ConversionWarning warning : r.job.lastWarnings)
    platform::printErrorLine(conversionWarningLine(warning, r.settings, r.job));
  // Success needs both a bracket status of Ok and no failure recorded on the job.
  const bool converted = report.status == BracketStatus::Ok && r.job.lastFailure == ConversionFailure::None;
  if (!converted) {
    // report.frame indexes all. An index outside it gives an empty path from value().
    const QString line = bracketFailureLine(report, all.value(report.frame));
    if (!line.isEmpty())
      platform::printErrorLine(line);
    else
      platform::printErrorLine(fillPlaceholders(text("Msg", "Unable to save file"), r.job.outputPath,
                                                QString(), QString(), QString()));
    platform::printLine(text("Msg", "Conversion is not complete"));
    return false;
  }
  out.status(text("Msg", "Conversion complete"));
  // A merge writes one file, so the count reads 1 of 1.
  out.status(fillPlaceholders(text("Msg", "Files converted"), number(1), number(1), QString(), QString()));
  return true;
}

// A batch whose inputs are merged as exposure brackets, one bracket after the other (a merge
// keeps every core busy by itself). Numbers and names follow the brackets' order.
BatchRunStatus runBrackets(ConsoleRecords& r, const RunPrinter& out, const std::vector<BatchInput>& inputs) {
  // The HDR and refused-step tests come before any input is read, so a refused batch stops without
  // scanning Exif data.
  if (r.job.outputExtension != QLatin1String("hdr")) {
    platform::printLine(QStringLiteral("Error: A merge writes HDR only"));
    return BatchRunStatus::NotAll;
  }
  const QString refused = mergeRefusedStep(r.settings);
  if (!refused.isEmpty()) {
    platform::printLine(QStringLiteral("Error: A merge cannot apply the ") + refused +
                        QStringLiteral(" step; turn it off"));
    return BatchRunStatus::NotAll;
  }
  const int size = r.state.bracket;
  std::vector<double> given;
  if (!r.state.mergeExposures.isEmpty()) {
    const std::optional<std::vector<double>> list = parseExposureList(r.state.mergeExposures);
    // Given stops need a fixed bracket size of at least 2 with one number per frame. With size 0
    // (grouping by capture) they are always refused.
    if (!list || size < 2 || static_cast<int>(list->size()) != size) {
      platform::printLine(
          QStringLiteral("Error: Invalid merge-ev value (one number per frame of --bracket=N)"));
      return BatchRunStatus::NotAll;
    }
    given = *list;
  }
  describeMerge(r.settings, r.state, out);
  std::vector<std::vector<int>> groups;
  if (size > 0) {
    // With a fixed size, the groups are cut from the inputs in their collected order. Otherwise
    // readShot is called for every input and the inputs are grouped by capture.
    groups = bracketsOfSize(static_cast<int>(inputs.size()), size);
  } else {
    std::vector<Shot> shots;
    for (const BatchInput& input : inputs) shots.push_back(readShot(input.inputPath));
    groups = bracketsByCapture(shots);
  }

  out.status(r.strings.text("General", "Converting"));
  platform::catchInterrupts();
  const int total = static_cast<int>(groups.size());
  int converted = 0;
  // Holds the output paths written so far in this run. The predicate passed to convertBracket asks
  // this map whether a path was written earlier.
  QHash<QString, bool> saved;
  {
    // The total here is the number of groups, so the progress line counts brackets rather than
    // files.
    BatchLines lines(r.settings, r.state.quiet, total);
    for (const std::vector<int>& group : groups) {
      // The interrupt is checked only between brackets, so a bracket that has started runs to its
      // end.
      if (platform::interruptRequested()) break;
      QStringList paths;
      for (const int index : group) paths << inputs[static_cast<size_t>(index)].inputPath;
      const QString named = paths.join(QStringLiteral(" + "));
      const int count = static_cast<int>(paths.size());
      // A group of one, or one smaller than the fixed size, is reported as failed without
      // converting anything. Which reason is given depends on how the groups were formed.
      if (count < 2 || (size > 0 && count < size)) {
        lines.settled(named, false, QString(),
                      size > 0
                          ? QStringLiteral("an incomplete bracket of %1 of %2 frames").arg(count).arg(size)
                          : QStringLiteral("no other exposure was taken within 2 seconds"));
        continue;
      }
      const BracketPlan plan = planBracket(paths, given);
      if (!plan.ok) {
        lines.settled(named, false, QString(),
                      QStringLiteral("no exposure time or bias in the Exif data of ") + plan.missing);
        continue;
      }
      // The reference (the middle exposure) names the output and places it.
      const auto reference = static_cast<size_t>(group[static_cast<size_t>(paths.indexOf(plan.frames[0]))]);
      ConversionJob job = r.job;
      job.inputPath = plan.frames[0];
      job.outputFolder = inputs[reference].outputFolder;
      job.relativeSubfolder = inputs[reference].relativeSubfolder;
      // Only converted brackets advance the counter. Example: with a base of 1 and two brackets
      // already converted, the next one uses 3.
      job.counter = r.job.counter + converted;
      job.randomValue = drawRandomValue();
      const BracketReport report = convertBracket(r.settings, job, plan.frames.mid(1), plan.stops,
                                                  [&](const QString& path) { return saved.contains(path); });
      if (!report.responseWarning.empty())
        lines.warning(
            QStringLiteral("Warning: The camera response could not be recovered from the frames (") +
            QString::fromStdString(report.responseWarning) + QStringLiteral("); sRGB is assumed: ") + named);
      if (job.lastDecodeWarning)
        lines.warning(QStringLiteral("Warning: The JPEG data of a frame is damaged or incomplete: ") + named);
      for (const ConversionWarning warning : job.lastWarnings)
        lines.warning(conversionWarningLine(warning, r.settings, job));
      const bool ok = report.status == BracketStatus::Ok && job.lastFailure == ConversionFailure::None;
      if (ok) {
        ++converted;
        saved.insert(job.outputPath, true);
        // The date is applied, and the path recorded as written, only after a successful
        // conversion.
        applyFileDate(r.settings, job.inputPath, job.outputPath);
      }
      lines.settled(named, ok, job.outputPath,
                    ok ? QString() : bracketFailureReason(report, job, plan.frames));
    }
  }
  if (converted > 0) {
    out.status(r.strings.text("Msg", "Conversion complete"));
    out.status(fillPlaceholders(r.strings.text("Msg", "Files converted"), number(converted), number(total),
                                QString(), QString()));
  } else {
    platform::printLine(r.strings.text("Msg", "Conversion is not complete"));
  }
  // Incomplete or skipped groups count against total, so any of them makes the result NotAll.
  return converted == total ? BatchRunStatus::AllConverted : BatchRunStatus::NotAll;
}

}  // namespace

BatchRunStatus consoleBatchRun(ConsoleRecords& r) {
  // Debug output is on only when the output mode is exactly "DEBUG", compared case-sensitively.
  const RunPrinter out(r.state.quiet, r.job.consoleOutputMode == QLatin1String("DEBUG"));
  auto text = [&](const char* group, const char* key) {
    return r.strings.text(QString::fromLatin1(group), QString::fromLatin1(key));
  };
  FontSupport fonts;  // declared before the font it serves, so it outlives it
  const RunFontScope runFont(r.job);

  out.status(text("General", "Preparing"));
  // Merge frames are refused before any option check runs, since a batch merges through --bracket
  // instead.
  if (!r.state.mergePaths.isEmpty()) {
    platform::printLine(
        QStringLiteral("Error: A merge takes one -i frame and its --merge frames, not --batch"));
    return BatchRunStatus::NotAll;
  }
  const ConsoleCheck check = checkBatch(r, fonts, out);
  if (check != ConsoleCheck::Passed) {
    // An exposure error goes to standard error, and every other check line goes to standard
    // output, the same as in consoleRun.
    if (check == ConsoleCheck::InvalidExposure)
      platform::printErrorLine(consoleCheckLine(check, r.job.outputExtension));
    else
      platform::printLine(consoleCheckLine(check, r.job.outputExtension));
    return BatchRunStatus::NotAll;
  }
  // Runs only after every check has passed, and before the inputs are collected.
  prepareConversionRun(r.settings, r.job);

  const std::vector<BatchInput> inputs = collectBatchInputs(
      r.state.batchPaths, r.state.recursive, r.job.outputFolder, r.settings.advanced.keepSubfolders != 0);
  const int total = static_cast<int>(inputs.size());
  if (total == 0) {
    platform::printLine(text("Msg", "Conversion is not complete"));
    platform::printLine(text("Msg", "Empty input files"));
    return BatchRunStatus::NotAll;
  }
  // Bracket merging takes over the whole batch, with its own summary and status.
  if (r.state.bracket != 0) return runBrackets(r, out, inputs);

  out.status(text("General", "Converting"));
  platform::catchInterrupts();
  BatchOptions options;
  // A job count of zero or less falls back to defaultJobCount().
  options.jobs = r.state.jobs > 0 ? r.state.jobs : defaultJobCount();
  // Given to runBatch as its stop question, and answered from the interrupt state set up by
  // catchInterrupts.
  options.stopAsked = [] { return platform::interruptRequested(); };
  BatchSummary summary;
  {
    BatchLines lines(r.settings, r.state.quiet, total);
    // The block ends BatchLines, which clears the progress line before the summary prints.
    summary = runBatch(r.settings, runPreparationOf(r.job), inputs, options, &lines);
  }

  if (summary.converted > 0) {
    out.status(text("Msg", "Conversion complete"));
    out.status(fillPlaceholders(text("Msg", "Files converted"), number(summary.converted), number(total),
                                QString(), QString()));
  } else {
    platform::printLine(text("Msg", "Conversion is not complete"));
  }
  // AllConverted requires every collected input to have been converted.
  return summary.converted == total ? BatchRunStatus::AllConverted : BatchRunStatus::NotAll;
}

// The extension appears only in the bit-depth line. Example: "png" gives "Error: Invalid png-bpp
// value". Passed gives an empty string.
QString consoleCheckLine(ConsoleCheck check, const QString& extension) {
  switch (check) {
    case ConsoleCheck::Passed:
      return QString();
    case ConsoleCheck::InvalidInputFile:
      return QStringLiteral("Error: Invalid input file");
    case ConsoleCheck::IncorrectOutputFolder:
      return QStringLiteral("Error: Incorrect output folder");
    case ConsoleCheck::InvalidOutputFolder:
      return QStringLiteral("Error: Invalid output folder");
    case ConsoleCheck::InvalidConversionType:
      return QStringLiteral("Error: Invalid conversion type");
    case ConsoleCheck::InvalidBitDepth:
      return QStringLiteral("Error: Invalid ") + extension + QStringLiteral("-bpp value");
    case ConsoleCheck::InvalidJpgQuality:
      return QStringLiteral("Error: Invalid jpg-quality value");
    case ConsoleCheck::InvalidWidth:
      return QStringLiteral("Error: Invalid width value");
    case ConsoleCheck::InvalidHeight:
      return QStringLiteral("Error: Invalid height value");
    case ConsoleCheck::InvalidBrightness:
      return QStringLiteral("Error: Invalid brightness value");
    case ConsoleCheck::InvalidContrast:
      return QStringLiteral("Error: Invalid contrast value");
    case ConsoleCheck::InvalidGamma:
      return QStringLiteral("Error: Invalid gamma value");
    case ConsoleCheck::InvalidWatermarkFont:
      return QStringLiteral("Error: Invalid watermark font");
    case ConsoleCheck::InvalidWatermarkImage:
      return QStringLiteral("Error: Invalid watermark image");
    case ConsoleCheck::InvalidExposure:
      return QStringLiteral("Error: Invalid exposure value, EV = -20.00..20.00");
  }
  return QString();
}

// The match is case-sensitive, so "PNG" is not accepted where "png" is listed.
bool isOutputFormat(const QString& type) { return outputFormatList().contains(type, Qt::CaseSensitive); }

// A depth of 0 passes without looking at the format. Otherwise the format's comma list is
// searched. Example: "8, 24" splits into "8" and " 24", and after trimming a bpp of 24 matches. An
// empty list refuses every non-zero depth.
bool isAllowedBitDepth(const QString& extension, int32_t bitsPerPixel) {
  if (bitsPerPixel == 0) return true;
  const QString depths = outputFormat(extension).bitDepths;
  if (depths.isEmpty()) return false;
  for (const QString& depth : depths.split(QLatin1Char(','))) {
    if (depth.trimmed() == QString::number(bitsPerPixel)) return true;
  }
  return false;
}

// The extension is lower-cased here. Any format not named below gives no lines.
QStringList formatDebugLines(const QString& extension, const Settings& settings) {
  const Settings::Output& o = settings.output;
  const QString format = extension.toLower();
  if (format == QLatin1String("bmp"))
    return {
        QStringLiteral("BMP Compression: ") +
            valueToKeyword(KeywordList::Compression, o.bmpCompression, format),
        QStringLiteral("BMP Color Table: ") + valueToKeyword(KeywordList::BmpColorTable, o.bmpColorTable)};
  if (format == QLatin1String("exr"))
    return {QStringLiteral("EXR Compression: ") +
            valueToKeyword(KeywordList::Compression, o.exrCompression, format)};
  if (format == QLatin1String("jpg"))
    return {QStringLiteral("JPG Quality: ") + number(o.jpgQuality),
            QStringLiteral("JPG Chroma Subsampling: ") + valueToKeyword(KeywordList::JpgChroma, o.jpgChroma),
            QStringLiteral("JPG Save As: ") + valueToKeyword(KeywordList::JpgSaveAs, o.jpgSaveAs)};
  if (format == QLatin1String("png"))
    return {QStringLiteral("PNG Compression: ") +
                valueToKeyword(KeywordList::Compression, o.pngCompression, format),
            QStringLiteral("PNG Interlaced: ") + number(o.pngInterlaced)};
  if (format == QLatin1String("tga"))
    return {QStringLiteral("TGA Compression: ") +
            valueToKeyword(KeywordList::Compression, o.tgaCompression, format)};
  if (format == QLatin1String("tiff"))
    return {
        QStringLiteral("TIFF Compression: ") +
            valueToKeyword(KeywordList::Compression, o.tiffCompression, format),
        QStringLiteral("TIFF Color Model: ") + valueToKeyword(KeywordList::TiffColorModel, o.tiffColorModel)};
  return {};
}

// A single-file run, or a merge when --merge frames were given. --bracket is refused because it
// belongs to batches.
bool consoleRun(ConsoleRecords& r) {
  const RunPrinter out(r.state.quiet, r.job.consoleOutputMode == QLatin1String("DEBUG"));
  FontSupport fonts;  // declared before the font it serves, so it outlives it
  const RunFontScope runFont(r.job);

  out.status(r.strings.text("General", "Preparing"));
  if (r.state.bracket != 0) {
    platform::printLine(QStringLiteral("Error: --bracket merges the inputs of a batch; add --batch"));
    return false;
  }
  // Printed before the checks, so a rejected input still shows up in debug output.
  out.debugLine(QStringLiteral("Input: ") + r.state.inputPath);
  const ConsoleCheck check = checkRun(r, fonts, out);
  if (check != ConsoleCheck::Passed) {
    if (check == ConsoleCheck::InvalidExposure) {
      platform::printErrorLine(consoleCheckLine(check, r.job.outputExtension));
    } else {
      platform::printLine(consoleCheckLine(check, r.job.outputExtension));
    }
    return false;
  }

  // Runs after all checks and before the merge branch, so a merge is prepared the same way as a
  // single conversion.
  prepareConversionRun(r.settings, r.job);

  if (!r.state.mergePaths.isEmpty()) {
    return consoleMergeRun(r, out,
                           [&](const char* group, const char* key) { return r.strings.text(group, key); });
  }

  out.status(r.strings.text("General", "Importing"));
  int imported = 0;
  const QString extension = pathExtension(r.job.inputPath).toLower();
  // An input with a "txt" or "lst" extension is never queued here. It leaves imported at 0 and
  // ends with "Empty input files".
  if (extension != QLatin1String("txt") && extension != QLatin1String("lst"))
    imported = addInputFile(r.job.inputPath, r.job, r.queue).queued ? 1 : 0;
  out.status(fillPlaceholders(r.strings.text("Msg", "Import complete"), number(imported), QString(),
                              QString(), QString()));
  if (imported == 0) {
    platform::printLine(r.strings.text("Msg", "Conversion is not complete"));
    platform::printLine(r.strings.text("Msg", "Empty input files"));
    return false;
  }

  out.status(r.strings.text("General", "Converting"));
  int32_t converted = 0;
  {
    // The block ends the worker and its event sink before the job's results are reported below.
    // wait() is called even if start() failed.
    StepLines steps(r.settings, out.debug());
    ConversionWorker worker(r.settings, r.job, r.queue);
    worker.setEvents(&steps);
    if (!worker.start())
      platform::printErrorLine(
          QStringLiteral("Unable to start the conversion: the system refused a new thread"));
    worker.wait();
    converted = worker.convertedCount();
  }
  // Uses the last-file warning and failure fields held on r.job after the worker has finished.
  reportFileProblems(r.job, converted > 0, r.strings);

  if (converted > 0) {
    out.status(r.strings.text("Msg", "Conversion complete"));
    out.status(fillPlaceholders(r.strings.text("Msg", "Files converted"), number(converted), number(imported),
                                QString(), QString()));
  } else {
    platform::printLine(r.strings.text("Msg", "Conversion is not complete"));
  }
  // True when at least one file was converted; the single-file path queues at most one.
  return converted > 0;
}
