/*
 * Runs a conversion behind a fixed-size dialog. The constructor builds the worker with the
 * function chosen by conversionOf and starts it; if it started, a 15 ms timer starts too, and each
 * tick of poll copies the worker's progress into the title, the label and the bar. Once the worker
 * no longer runs, poll hands over to showEnd, which shows the final counts once and enables OK.
 * While the worker runs, reject turns the close box into a break question and holds the worker
 * during it, and asking_ keeps poll from showing the end meanwhile. A failed bracket merge leaves
 * its reason in the shared MergeFailure, which is read under its mutex after the end.
 */
#include "ui/progress_dialog.h"

#include "convert/batch_run.h"
#include "convert/merge_road.h"
#include "i18n/string_table.h"
#include "platform/console.h"
#include "ui/input_output.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/shorten_middle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 110;
// The label and the bar span the width less a 10-pixel margin on each side: 300 - 20 = 280.
constexpr int kLabelWidth = kWidth - 20;
constexpr int kPollMilliseconds = 15;

// What a file went without, on standard error.
class WarningLines : public ConversionEvents {
 public:
  explicit WarningLines(const Settings& settings) : settings_(settings) {}
  void fileFinished(const ConversionJob& job, bool /*saved*/) override {
    // Each warning the finished file collected becomes one line, built from the settings and the
    // job.
    for (const ConversionWarning warning : job.lastWarnings)
      platform::printErrorLine(conversionWarningLine(warning, settings_, job));
  }

 private:
  const Settings& settings_;
};

// What the worker runs: a test's function, the merge of the run's bracket, or else (empty) the
// conversion of each file. A failed merge leaves its reason in `failure`.
ConvertFunction conversionOf(const GuiContext& context, const std::shared_ptr<MergeFailure>& failure) {
  // A set function wins even when a bracket is planned.
  if (context.convert || !context.bracket) return context.convert;
  // The plan is captured by value, so the function does not depend on context.bracket, which
  // startConversion resets after the run. The shared pointer keeps the failure record alive for as
  // long as both sides hold it.
  return [plan = *context.bracket, failure](const Settings& settings, ConversionJob& job) {
    // Only the frames after the first, with their stops, go to the merge; the first frame is the
    // job's own input.
    const BracketReport report = convertBracket(settings, job, plan.frames.mid(1), plan.stops);
    // A report that is not Ok but left no failure on the job still counts as failed, marked
    // CannotOpen, so merged below is false.
    if (report.status != BracketStatus::Ok && job.lastFailure == ConversionFailure::None)
      job.lastFailure = ConversionFailure::CannotOpen;
    const bool merged = job.lastFailure == ConversionFailure::None;
    // An aborted merge records no reason, so no merge warning follows a break.
    if (!merged && job.lastFailure != ConversionFailure::Aborted) {
      // The mutex is needed because showEnd reads the reason on the dialog's thread.
      const std::lock_guard lock(failure->mutex);
      failure->reason = bracketFailureReason(report, job, plan.frames);
    }
    return merged;
  };
}

}  // namespace

ProgressDialog::ProgressDialog(MainWindow& window)
    : QDialog(&window),
      window_(window),
      warnings_(std::make_unique<WarningLines>(window.context().settings)),
      mergeFailure_(std::make_shared<MergeFailure>()),
      worker_(window.context().settings, window.context().job, window.context().queue,
              conversionOf(window.context(), mergeFailure_)) {
  const GuiContext& context = window.context();
  setObjectName(QStringLiteral("progressDialog"));
  setWindowTitle(context.strings.text("Dialog", "Convert Progress"));
  setFixedSize(kWidth, kHeight);
  fileCount_ = static_cast<int>(window.context().queue.size());

  fileLabel_ = new QLabel(this);
  fileLabel_->setGeometry(10, 13, kLabelWidth, 20);
  progressBar_ = new QProgressBar(this);
  progressBar_->setGeometry(10, 40, kLabelWidth, 20);
  // The range has one step beyond the file count. While the worker runs, poll sets the bar to the
  // processed count; only a completed end sets the last step. For example, with 3 files the range
  // is 0..4.
  progressBar_->setRange(0, fileCount_ + 1);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  okButton_ = new QPushButton(context.strings.text("Dialog", "OK"), this);
  okButton_->setGeometry(110, 75, 80, 25);
  okButton_->setDefault(true);
  okButton_->setEnabled(false);
  connect(okButton_, &QPushButton::clicked, this, [this] {
    // Accepting is possible only once the end is shown.
    if (endShown_) accept();
  });

  // Average character width of the dialog's font, for shortening long paths.
  const int sampleWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("abc123:\\-"));
  // The sample has 9 characters. A sample narrower than 9 pixels keeps the default width of 7, so
  // the division below never has a zero divisor.
  if (sampleWidth / 9 > 0) charWidth_ = sampleWidth / 9;
  // For example, a sample 54 pixels wide gives 6 pixels per character and a capacity of 280 / 6 =
  // 46.
  capacity_ = kLabelWidth / charWidth_;

  timer_ = new QTimer(this);
  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, &ProgressDialog::poll);
  // Several files converted each run as one batch on every core.
  if (convertsEachInput(context)) worker_.setParallelJobs(defaultJobCount());
  // The events are set before the worker starts.
  worker_.setEvents(warnings_.get());
  // A worker that cannot start leaves the dialog without progress: OK stays disabled and the
  // close box closes it.
  if (worker_.start()) timer_->start();
}

void ProgressDialog::poll() {
  // Nothing moves behind the break question: the answer decides the end that is shown.
  if (endShown_ || asking_) return;
  if (worker_.isRunning()) {
    const ConversionWorker::Progress progress = worker_.progress();
    // The display is redrawn only when the processed count rises, so the title, the label and the
    // bar change once per processed file rather than on every tick.
    if (progress.processedCount > shownCount_) {
      const GuiContext& context = window_.context();
      const QString counts =
          fillPlaceholders(context.strings.text("Msg", "Progress"), QString::number(progress.processedCount),
                           QString::number(fileCount_), QString(), QString());
      setWindowTitle(context.strings.text("Dialog", "Convert Progress") + QLatin1Char(' ') + counts);
      QString path = progress.currentFile;
      // For example, with 7-pixel characters a 50-character path needs 350 pixels, more than 280,
      // so it is shortened in the middle to the capacity of 40 characters.
      if (path.size() * charWidth_ > kLabelWidth) path = shortenMiddle(path, capacity_);
      fileLabel_->setText(path);
      progressBar_->setValue(progress.processedCount);
      shownCount_ = progress.processedCount;
    }
    return;
  }
  // The worker has ended, on its own or after a break. Because endShown_ turns every later poll
  // into a no-op, the end is shown only once.
  showEnd();
}

void ProgressDialog::showEnd() {
  timer_->stop();
  const GuiContext& context = window_.context();
  // The final counts: the worker has ended, so they no longer change.
  const int processed = worker_.progress().processedCount;
  const int converted = worker_.convertedCount();
  const QString counts = fillPlaceholders(context.strings.text("Msg", "Progress"), QString::number(processed),
                                          QString::number(fileCount_), QString(), QString());
  // A broken run leaves the bar where the last poll put it.
  if (stopped_) {
    const QString stoppedText = context.strings.text("Msg", "Conversion is not complete");
    window_.setStatusText(stoppedText);
    setWindowTitle(stoppedText + QLatin1Char(' ') + counts);
    fileLabel_->setText(stoppedText);
  } else {
    const QString completeText = context.strings.text("Msg", "Conversion complete");
    window_.setStatusText(completeText);
    setWindowTitle(completeText + QLatin1Char(' ') + counts);
    fileLabel_->setText(fillPlaceholders(context.strings.text("Msg", "Files converted"),
                                         QString::number(converted), QString::number(fileCount_), QString(),
                                         QString()));
    // The extra step fills the bar only for a run that completed.
    progressBar_->setValue(fileCount_ + 1);
  }
  okButton_->setEnabled(true);
  okButton_->setFocus();
  endShown_ = true;
  QString mergeProblem;
  {
    const std::lock_guard lock(mergeFailure_->mutex);
    mergeProblem = mergeFailure_->reason;
  }
  // The warning comes after endShown_ is set, so the dialog already shows its end behind it; a
  // broken run shows none.
  if (!stopped_ && !mergeProblem.isEmpty())
    showWarning(context.dialogs, context.strings, this,
                QStringLiteral("The bracket was not merged: ") + mergeProblem + QLatin1Char('.'));
}

void ProgressDialog::reject() {
  if (worker_.isRunning()) {
    // The worker is held and asking_ is set before the question opens, so no new file starts and
    // poll does nothing while the user decides.
    worker_.hold();
    asking_ = true;
    const bool breakRun = askBreakConversion(window_.context().dialogs, window_.context().strings, this);
    asking_ = false;
    // The worker is released after either answer.
    worker_.release();
    if (breakRun) {
      // A break aborts the file in work and requests a stop; poll then shows the end once the
      // worker no longer runs, and stopped_ selects the incomplete texts.
      worker_.abortCurrentFile();
      worker_.requestStop();
      stopped_ = true;
    }
    // While the worker runs, the close box and Escape never close the dialog.
    return;
  }
  QDialog::reject();
}

void runProgressDialog(MainWindow& window) {
  ProgressDialog dialog(window);
  dialog.exec();
  // After the modal dialog closes, activation and focus go back to the main window.
  window.activateWindow();
  window.setFocus();
}
