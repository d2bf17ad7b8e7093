/*
 * Runs the queued conversions on a worker thread, either one file after another through the
 * convert function or as one parallel batch, and publishes progress through the mutex-guarded
 * WorkerStatus. start() resets that status and spawns run(), which picks the mode, stores the
 * converted count and then sets finished_ under holdMutex_ before notifying. hold(), release() and
 * waitUntilHeld() talk to the thread through holdMutex_ and holdChanged_; the thread checks the
 * hold in mayStartNextFile() before each file, so a file already in progress always completes. The
 * destructor stops, releases and joins, in that order, so that a held thread can wake and leave.
 */
#include "convert/worker.h"

#include "convert/batch_run.h"
#include "convert/file_date.h"
#include "convert/pipeline.h"

#include <vector>

#include <system_error>

namespace {

// Runs one conversion; anything thrown fails the file instead of ending the program.
bool convertGuarded(const ConvertFunction& convert, const Settings& settings, ConversionJob& job) {
  // Any exception from the conversion, of any type, is turned into a StepFailed failure on the job
  // and a false result.
  try {
    return convert(settings, job);
  } catch (...) {
    job.lastFailure = ConversionFailure::StepFailed;
    return false;
  }
}

}  // namespace

// The two image warnings name the watermark image setting; the two drawing warnings name the input
// file. A value outside the enum falls through to an empty line.
QString conversionWarningLine(ConversionWarning warning, const Settings& settings, const ConversionJob& job) {
  switch (warning) {
    case ConversionWarning::WatermarkImageUnreadable:
      return QStringLiteral("Warning: The watermark image cannot be read: ") + settings.watermark.image;
    case ConversionWarning::WatermarkImageTooLarge:
      return QStringLiteral("Warning: The watermark image has too many pixels: ") + settings.watermark.image;
    case ConversionWarning::WatermarkNotDrawn:
      return QStringLiteral("Warning: The watermark cannot be drawn: ") + job.inputPath;
    case ConversionWarning::FrameNotDrawn:
      return QStringLiteral("Warning: The frame cannot be drawn: ") + job.inputPath;
  }
  return QString();
}

// Without a convert function the worker uses convertFile; customConvert_ records that a caller
// supplied its own, which keeps run() from choosing batch mode.
ConversionWorker::ConversionWorker(const Settings& settings, ConversionJob& job, const FileQueue& queue,
                                   ConvertFunction convert)
    : settings_(settings),
      job_(job),
      queue_(queue),
      convert_(convert ? std::move(convert) : convertFile),
      customConvert_(static_cast<bool>(convert)) {}

// Stop before release: once a held thread wakes, mayStartNextFile() already returns false. Without
// release() a thread waiting at the hold would never end and wait() would block forever.
ConversionWorker::~ConversionWorker() {
  requestStop();
  release();
  wait();
}

bool ConversionWorker::start() {
  // A second call starts nothing and repeats the first call's result.
  if (started_) return !startFailed_;
  {
    const std::lock_guard lock(status_.mutex);
    status_.processedCount = 0;
    status_.currentFile.clear();
    status_.convertedCount = 0;
    status_.keepRunning = true;
  }
  finished_ = false;
  started_ = true;
  // A thread that cannot be made (a process or memory limit) fails the run, not the program.
  try {
    thread_ = std::thread(&ConversionWorker::run, this);
  } catch (const std::system_error&) {
    // finished_ is set under holdMutex_ and announced, so waitUntilHeld() returns false instead of
    // sleeping on a thread that will never exist.
    startFailed_ = true;
    {
      const std::lock_guard lock(holdMutex_);
      finished_ = true;
    }
    holdChanged_.notify_all();
    return false;
  }
  return true;
}

void ConversionWorker::wait() {
  if (thread_.joinable()) thread_.join();
}

void ConversionWorker::requestStop() {
  const std::lock_guard lock(status_.mutex);
  status_.keepRunning = false;
}

void ConversionWorker::abortCurrentFile() { abortFile_ = true; }

void ConversionWorker::hold() {
  const std::lock_guard lock(holdMutex_);
  held_ = true;
}

void ConversionWorker::release() {
  {
    const std::lock_guard lock(holdMutex_);
    held_ = false;
  }
  holdChanged_.notify_all();
}

// Wakes when the thread parks at the hold, when run() has ended, or at once if start() was never
// called.
bool ConversionWorker::waitUntilHeld() {
  std::unique_lock lock(holdMutex_);
  holdChanged_.wait(lock, [this] { return waitingAtHold_ || finished_ || !started_; });
  return waitingAtHold_;
}

ConversionWorker::Progress ConversionWorker::progress() {
  const std::lock_guard lock(status_.mutex);
  return {status_.processedCount, status_.currentFile};
}

int32_t ConversionWorker::convertedCount() {
  const std::lock_guard lock(status_.mutex);
  return status_.convertedCount;
}

// Announces waitingAtHold_ so waitUntilHeld() can return, then sleeps until release(). keepRunning
// is read only after the hold is lifted, so a stop requested while held takes effect before the
// next file.
bool ConversionWorker::mayStartNextFile() {
  std::unique_lock lock(holdMutex_);
  if (held_) {
    waitingAtHold_ = true;
    holdChanged_.notify_all();
    holdChanged_.wait(lock, [this] { return !held_; });
    waitingAtHold_ = false;
  }
  return status_.keepRunning;
}

int32_t ConversionWorker::runOneAfterTheOther() {
  int32_t processed = 0;
  int32_t converted = 0;
  // The job points at abortFile_ only while this loop runs; it is cleared at the end so the job
  // keeps no pointer into the worker.
  job_.abortFile = &abortFile_;
  for (const auto& [path, entry] : queue_) {
    if (!mayStartNextFile()) break;
    ++processed;
    job_.inputPath = path;
    job_.relativeSubfolder = entry.relativeSubfolder;
    {
      const std::lock_guard lock(status_.mutex);
      status_.processedCount = processed;
      status_.currentFile = path;
    }
    if (events_ != nullptr) events_->fileStarting(path);
    // Cleared for each file so that fileFinished sees only this file's warnings.
    job_.lastWarnings.clear();
    const bool ok = convertGuarded(convert_, settings_, job_);
    if (events_ != nullptr) events_->fileFinished(job_, ok);
    // Only a saved file draws a new random value and advances the counter, so the next name
    // differs; a failed file leaves both unchanged. The file date is applied to the output path
    // the conversion left in the job.
    if (ok) {
      ++converted;
      job_.randomValue = drawRandomValue();
      ++job_.counter;
      applyFileDate(settings_, job_.inputPath, job_.outputPath);
    }
  }
  job_.abortFile = nullptr;
  return converted;
}

// The queue as one batch on a pool of threads; the job gets what the last file left and the
// counter after the saved files.
int32_t ConversionWorker::runAsBatch() {
  std::vector<BatchInput> inputs;
  for (const auto& [path, entry] : queue_)
    inputs.push_back({path, job_.outputFolder, entry.relativeSubfolder});

  class Progress : public BatchEvents {
   public:
    explicit Progress(WorkerStatus& status) : status_(status) {}
    void fileStarting(int index, const QString& inputPath) override {
      const std::lock_guard lock(status_.mutex);
      // Pool threads may report files out of order, so processedCount only rises: index 4 arriving
      // after index 5 has set it to 6 leaves it at 6.
      if (index + 1 <= status_.processedCount) return;
      status_.processedCount = index + 1;
      status_.currentFile = inputPath;
    }
    // Each settled report overwrites the last, so what remains is the report of whichever file
    // settled last.
    void fileSettled(const BatchFileReport& report) override { last = report; }
    BatchFileReport last;

   private:
    WorkerStatus& status_;
  } progress(status_);

  BatchOptions options;
  options.jobs = parallelJobs_;
  options.firstCounter = job_.counter;
  // The batch calls this before each file, so the hold and a stop request work as they do in
  // sequential mode.
  options.stopAsked = [this] { return !mayStartNextFile(); };
  RunPreparation run = runPreparationOf(job_);
  run.abortFile = &abortFile_;
  const BatchSummary summary = runBatch(settings_, run, inputs, options, &progress);
  // An empty path means no file settled, and the job is left as it was.
  if (!progress.last.inputPath.isEmpty()) {
    job_.inputPath = progress.last.inputPath;
    storeResult(progress.last.result, job_);
  }
  // Advances the counter by the number of saved files, the same total the sequential loop reaches
  // one file at a time.
  job_.counter += summary.converted;
  if (summary.converted > 0) job_.randomValue = drawRandomValue();
  return summary.converted;
}

void ConversionWorker::run() {
  // Batch mode needs more than one job, more than one queued file and the default conversion;
  // anything else runs sequentially.
  const bool batch = parallelJobs_ > 1 && queue_.size() > 1 && !customConvert_;
  const int32_t converted = batch ? runAsBatch() : runOneAfterTheOther();
  {
    const std::lock_guard lock(status_.mutex);
    status_.convertedCount = converted;
  }
  {
    // finished_ is written under holdMutex_ so a waiter in waitUntilHeld() cannot check its
    // predicate and then miss this notification.
    const std::lock_guard lock(holdMutex_);
    finished_ = true;
  }
  holdChanged_.notify_all();
}
