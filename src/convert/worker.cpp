#include "convert/worker.h"

#include "convert/pipeline.h"
#include "convert/output_file.h"

namespace {

// Runs one conversion; anything thrown fails the file instead of ending the program.
bool convertGuarded(const ConvertFunction& convert, const Settings& settings, ConversionJob& job) {
  try {
    return convert(settings, job);
  } catch (...) {
    job.lastFailure = ConversionFailure::StepFailed;
    return false;
  }
}

}  // namespace

ConversionWorker::ConversionWorker(const Settings& settings, ConversionJob& job, const FileQueue& queue,
                                   ConvertFunction convert)
    : settings_(settings), job_(job), queue_(queue), convert_(convert ? std::move(convert) : convertFile) {}

ConversionWorker::~ConversionWorker() {
  requestStop();
  release();
  wait();
}

void ConversionWorker::start() {
  if (started_) return;
  {
    const std::lock_guard lock(status_.mutex);
    status_.processedCount = 0;
    status_.currentFile.clear();
    status_.convertedCount = 0;
    status_.keepRunning = true;
  }
  finished_ = false;
  started_ = true;
  thread_ = std::thread(&ConversionWorker::run, this);
}

void ConversionWorker::wait() {
  if (thread_.joinable()) thread_.join();
}

void ConversionWorker::requestStop() {
  const std::lock_guard lock(status_.mutex);
  status_.keepRunning = false;
}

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

void ConversionWorker::run() {
  int32_t processed = 0;
  int32_t converted = 0;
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
    const bool ok = convertGuarded(convert_, settings_, job_);
    if (events_ != nullptr) events_->fileFinished(job_, ok);
    if (ok) {
      ++converted;
      job_.randomValue = drawRandomValue();
      ++job_.counter;
      applyFileDate(settings_, job_.inputPath, job_.outputPath);
    }
  }
  {
    const std::lock_guard lock(status_.mutex);
    status_.convertedCount = converted;
  }
  {
    const std::lock_guard lock(holdMutex_);
    finished_ = true;
  }
  holdChanged_.notify_all();
}
