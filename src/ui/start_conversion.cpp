/*
 * Starts a conversion from the main window's form. startConversion fills the queue and the job
 * from the input text in one of three ways: a quoted list merged as one bracket, a quoted list
 * converted file by file, or a single path. It then reads the output folder and format, checks the
 * start, prepares the run, records the folder and runs the progress dialog. A failed step sets the
 * status where needed, shows a warning and returns before the dialog opens. The bracket and the
 * watermark font serve one run only and are reset when preparation fails and after the dialog.
 */
#include "ui/start_conversion.h"

#include "convert/bracket_groups.h"
#include "convert/file_queue.h"
#include "convert/merge_road.h"
#include "convert/output_folders.h"

#include "i18n/string_table.h"
#include "settings/format_lists.h"
#include "ui/input_output.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/progress_dialog.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// None, and any value outside the enumeration, map to the empty key.
const char* problemKey(StartProblem problem) {
  switch (problem) {
    case StartProblem::None:
      return "";
    case StartProblem::EmptyInput:
      return "Empty input files";
    case StartProblem::EmptyOutputFolder:
      return "Empty output folder";
    case StartProblem::InvalidOutputFolder:
      return "Invalid output folder";
    case StartProblem::InvalidWidth:
      return "Invalid width";
    case StartProblem::InvalidHeight:
      return "Invalid height";
    case StartProblem::InvalidWatermarkFont:
      return "Invalid watermark font";
    case StartProblem::EmptyWatermarkImage:
      return "Empty watermark image";
    case StartProblem::InvalidWatermarkImage:
      return "Invalid watermark image";
  }
  return "";
}

// Why the listed files cannot be merged as one bracket; empty when they can.
QString bracketProblem(const Settings& settings, const QStringList& frames, int formatIndex) {
  // The checks run in order and only the first failure is reported: the frame count, then HDR
  // output, then a refused step, then the Exif data.
  if (frames.size() < kMinBracketFrames || frames.size() > kMaxBracketFrames)
    return QStringLiteral("A merge takes 2 to 9 frames.");
  if (outputFormatList().value(formatIndex) != QLatin1String("hdr"))
    return QStringLiteral("A merge writes HDR only.");
  const QString refused = mergeRefusedStep(settings);
  if (!refused.isEmpty())
    return QStringLiteral("A merge cannot apply the ") + refused + QStringLiteral(" step; turn it off.");
  const BracketPlan plan = planBracket(frames);
  // plan.missing names the frame that lacks the data.
  if (!plan.ok) return QStringLiteral("No exposure time or bias in the Exif data of ") + plan.missing + '.';
  return QString();
}

}  // namespace

QString startProblemText(const StringTable& strings, const StartCheck& check) {
  // The check's detail fills the first placeholder of the message.
  return fillPlaceholders(strings.text("Msg", problemKey(check.problem)), check.detail, QString(), QString(),
                          QString());
}

void startConversion(MainWindow& window) {
  GuiContext& context = window.context();
  const StringTable& strings = context.strings;

  const QString inputText = window.inputEdit()->text().trimmed();
  // The bracket is cleared first, so a bracket from an earlier start never reaches conversionOf.
  context.bracket.reset();
  if (mergesInputs(context) && inputText.startsWith(QLatin1Char('"'))) {
    // One bracket: its reference (the middle exposure) is the one file of the run.
    queueInputsForStart(inputListPaths(inputText), context.queue);
    QStringList frames;
    // The frames are what the queue holds after queuing, not the raw list.
    for (const auto& [path, entry] : context.queue) frames << path;
    const QString problem =
        bracketProblem(context.settings, frames, window.outputFormatList()->currentData().toInt());
    if (!problem.isEmpty()) {
      window.setStatusText(strings.text("Msg", "Conversion is not complete"));
      showWarning(context.dialogs, strings, &window, problem);
      return;
    }
    // The queue is refilled with the plan's first frame, which also becomes the job's input and
    // the file the merge function converts itself.
    context.bracket = planBracket(frames);
    queueInputForStart(context.bracket->frames.first(), context.queue);
    context.job.inputPath = context.bracket->frames.first();
  } else if (convertsEachInput(context) && inputText.startsWith(QLatin1Char('"'))) {
    const QStringList paths = inputListPaths(inputText);
    queueInputsForStart(paths, context.queue);
    // An empty list gives an empty input path.
    context.job.inputPath = paths.value(0);
  } else {
    queueInputForStart(inputText, context.queue);
    context.job.inputPath = inputText;
  }
  const QString outputFolderText = window.outputFolderList()->currentText().trimmed();
  const int formatIndex = window.outputFormatList()->currentData().toInt();
  // An index outside the format list gives an empty extension.
  context.job.outputExtension = outputFormatList().value(formatIndex);
  window.setStatusText(context.strings.text("General", "Preparing"));

  const StartCheck check =
      checkConversionStart(context.settings, context.queue, outputFolderText, context.job, context.loadFont);
  if (check.problem != StartProblem::None) {
    // stopsStatus decides whether a failed check also changes the status text.
    if (check.stopsStatus()) window.setStatusText(strings.text("Msg", "Conversion is not complete"));
    showWarning(context.dialogs, strings, &window, startProblemText(strings, check));
    return;
  }
  // The format list only offers writable formats; should one have no table row, say so rather
  // than write nothing.
  if (!prepareConversionRun(context.settings, context.job)) {
    // The watermark font is dropped here as well as after the dialog, so a failed preparation
    // leaves no font on the job.
    context.job.watermarkFont.reset();
    window.setStatusText(strings.text("Msg", "Conversion is not complete"));
    showWarning(context.dialogs, strings, &window, strings.text("Msg", "Invalid conversion type"));
    return;
  }

  // The folder list is refreshed only when recording the folder changed the history.
  if (recordOutputFolder(context.settings, context.job.outputFolder)) refreshOutputFolderList(window);
  window.setStatusText(context.strings.text("General", "Converting"));
  runProgressDialog(window);
  // The run's font and bracket belong to this run only.
  context.job.watermarkFont.reset();
  context.bracket.reset();
}
