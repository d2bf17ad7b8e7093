#include "convert/batch_run.h"

#include "convert/file_date.h"
#include "convert/file_queue.h"
#include "convert/naming.h"
#include "platform/paths.h"

#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// True when a text watermark's text changes with "%n%": the picture then depends on the
// numbering, so a file starts only once every earlier file is settled.
bool pictureDependsOnCounter(const Settings& settings, const BatchInput& input) {
  if (settings.watermark.doWatermark != 1) return false;
  ConversionJob probe;
  probe.inputPath = input.inputPath;
  probe.counter = 1;
  probe.clock = [] { return std::tm{}; };
  const QString one = expandTokens(settings.watermark.text, probe);
  probe.counter = 2;
  return one != expandTokens(settings.watermark.text, probe);
}

// Hands out the files in input order and settles them in input order: the file whose turn it
// is names its output from the counter and the names already given.
class Sequencer {
 public:
  Sequencer(int count, int32_t firstCounter) : count_(count), counter_(firstCounter) {}

  // The next file to start, or -1 when none is left or a stop was asked.
  int take(const std::function<bool()>& stopAsked) {
    // Asked outside the lock: the question may wait (a caller holding the run), and the files
    // in work must still settle meanwhile.
    const bool stop = stopAsked && stopAsked();
    const std::lock_guard lock(mutex_);
    if (stop) stopped_ = true;
    if (stopped_ || nextToStart_ >= count_) return -1;
    return nextToStart_++;
  }

  // Blocks until every earlier file is settled.
  void waitTurn(int index) {
    std::unique_lock lock(mutex_);
    turnChanged_.wait(lock, [&] { return nextToSettle_ == index; });
  }

  // For the file whose turn it is.
  int32_t counter() {
    const std::lock_guard lock(mutex_);
    return counter_;
  }
  // The earlier input that has `path`, or "" when the name is free.
  QString owner(const QString& path) {
    const std::lock_guard lock(mutex_);
    return names_.value(path);
  }

  // Settles the file whose turn it is and passes the turn on.
  void settle(const BatchFileReport& report, BatchEvents* events) {
    {
      const std::lock_guard lock(mutex_);
      if (report.result.saved) {
        ++counter_;
        names_.insert(report.result.outputPath, report.inputPath);
      }
      if (events != nullptr) events->fileSettled(report);
      ++nextToSettle_;
    }
    turnChanged_.notify_all();
  }

  int started() {
    const std::lock_guard lock(mutex_);
    return nextToStart_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable turnChanged_;
  const int count_;
  bool stopped_ = false;
  int nextToStart_ = 0;
  int nextToSettle_ = 0;
  int32_t counter_;
  QHash<QString, QString> names_;
};

}  // namespace

int defaultJobCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

BatchSummary runBatch(const Settings& settings, const RunPreparation& run,
                      const std::vector<BatchInput>& inputs, const BatchOptions& options,
                      BatchEvents* events) {
  const int count = static_cast<int>(inputs.size());
  Sequencer sequencer(count, options.firstCounter);
  std::mutex summaryMutex;
  BatchSummary summary;
  const QString programFolder = platform::programFolder();

  auto convertOneInput = [&](int index) {
    const BatchInput& input = inputs[static_cast<size_t>(index)];
    if (events != nullptr) events->fileStarting(index, input.inputPath);
    // Until its turn, a file assumes that every earlier file is saved; its name is decided only
    // at its turn, from the real counter.
    FileToConvert file{input.inputPath,         input.outputFolder,
                       input.relativeSubfolder, options.firstCounter + index,
                       drawRandomValue(),       programFolder};
    bool holdsTurn = false;
    if (pictureDependsOnCounter(settings, input)) {
      sequencer.waitTurn(index);
      holdsTurn = true;
      file.counter = sequencer.counter();
    }
    QString takenBy;
    const OutputNamer namer = [&](const ConversionJob& named) {
      if (!holdsTurn) {
        sequencer.waitTurn(index);
        holdsTurn = true;
      }
      ConversionJob decided = named;
      decided.counter = sequencer.counter();
      const QString path = expandMask(settings, decided);
      takenBy = sequencer.owner(path);
      return takenBy.isEmpty() ? path : QString();
    };
    BatchFileReport report{index, input.inputPath, {}, {}};
    try {
      report.result = convertOne(settings, run, file, ConversionRoad::Automatic, namer);
    } catch (...) {
      report.result = ConversionResult{};
      report.result.failure = ConversionFailure::StepFailed;
    }
    if (report.result.failure == ConversionFailure::NameRefused) report.takenBy = takenBy;
    if (report.result.saved) applyFileDate(settings, input.inputPath, report.result.outputPath);
    if (!holdsTurn) sequencer.waitTurn(index);
    {
      const std::lock_guard lock(summaryMutex);
      ++(report.result.saved ? summary.converted : summary.failed);
    }
    sequencer.settle(report, events);
  };

  auto work = [&] {
    for (int index = sequencer.take(options.stopAsked); index >= 0;
         index = sequencer.take(options.stopAsked)) {
      convertOneInput(index);
    }
  };
  const int threads = std::clamp(options.jobs, 1, std::max(1, count));
  std::vector<std::thread> pool;
  // Threads the system refuses leave their share to the others.
  for (int i = 1; i < threads; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
  summary.notStarted = count - sequencer.started();
  return summary;
}
