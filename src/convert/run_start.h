// Run preparation shared by both front ends, and the graphical start's checks.
#pragma once

#include "convert/conversion_job.h"
#include "convert/file_queue.h"
#include "settings/settings.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

// Fills the run's output fields from job.outputExtension: format id, bits per pixel from the
// format's BPP setting, save flags, automatic depth. False when the extension has no output
// format. Both the console run and the graphical start call this; the watermark font is loaded
// separately (loadWatermarkFont).
bool prepareConversionRun(const Settings& settings, ConversionJob& job);

enum class StartProblem {
  None,
  EmptyInput,             // Msg/Empty input files
  EmptyOutputFolder,      // Msg/Empty output folder
  InvalidOutputFolder,    // Msg/Invalid output folder, detail = the folder
  InvalidWidth,           // Msg/Invalid width
  InvalidHeight,          // Msg/Invalid height
  InvalidWatermarkFont,   // Msg/Invalid watermark font, detail = the font name
  EmptyWatermarkImage,    // Msg/Empty watermark image
  InvalidWatermarkImage,  // Msg/Invalid watermark image, detail = the path
};

struct StartCheck {
  StartProblem problem = StartProblem::None;
  QString detail;  // the text for "%s1%", where the message has one

  // The first five problems also set the status text "Conversion stopped".
  bool stopsStatus() const {
    return problem != StartProblem::None && problem != StartProblem::InvalidWatermarkFont &&
           problem != StartProblem::EmptyWatermarkImage && problem != StartProblem::InvalidWatermarkImage;
  }
};

using FontLoader = std::function<std::optional<QFont>(const Settings&)>;

// The graphical start's checks, in order; the first failing one is returned. On success the
// job's output folder is the trimmed field text with a trailing separator, and for a text
// watermark the run's font (from `loadFont`, by default loadWatermarkFont) is in job.watermarkFont.
StartCheck checkConversionStart(const Settings& settings, const FileQueue& queue,
                                const QString& outputFolderText, ConversionJob& job,
                                const FontLoader& loadFont = {});
