// The ConversionWorker thread that converts the queued files, with its shared WorkerStatus.
#pragma once

#include "convert/conversion_job.h"
#include "convert/file_queue.h"
#include "convert/pipeline.h"
#include "settings/settings.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Values the worker publishes, guarded by `mutex` (one per run).
struct WorkerStatus {
  std::mutex mutex;
  int32_t processedCount = 0;  // 1-based number of the file being converted; 0 before the first
  QString currentFile;
  int32_t convertedCount = 0;  // written once, at the end
  std::atomic<bool> keepRunning{true};
};

// The warning line for something a file went without (the watermark image, a layer).
QString conversionWarningLine(ConversionWarning warning, const Settings& settings, const ConversionJob& job);

// What the worker reports while it runs, on its own thread. The default does nothing.
class ConversionEvents {
 public:
  virtual ~ConversionEvents() = default;
  // A file is about to be converted.
  virtual void fileStarting(const QString& /*inputPath*/) {}
  // A file is done: `job` holds its output path and failure; `saved` says whether it was written.
  virtual void fileFinished(const ConversionJob& /*job*/, bool /*saved*/) {}
};

// Converts every queued file on its own thread. Settings, job and queue must stay unchanged
// while it runs. One object per run; destroying it stops the run after the current file and
// waits for the thread.
class ConversionWorker {
 public:
  ConversionWorker(const Settings& settings, ConversionJob& job, const FileQueue& queue,
                   ConvertFunction convert = {});
  ~ConversionWorker();
  ConversionWorker(const ConversionWorker&) = delete;
  ConversionWorker& operator=(const ConversionWorker&) = delete;

  // Receives the worker's events; set before start and kept alive until the thread has ended.
  void setEvents(ConversionEvents* events) { events_ = events; }

  // With `jobs` above 1 and more than one queued file, converts up to `jobs` files at once as a
  // batch (named as one after the other; a name taken earlier in the run fails the later file).
  // Only for the default conversion.
  void setParallelJobs(int jobs) { parallelJobs_ = jobs; }

  // False when the thread could not be started (no resources for it): nothing is converted and
  // the worker counts as ended.
  bool start();
  bool startFailed() const { return startFailed_; }
  bool isRunning() const { return started_ && !finished_.load(); }
  // Blocks until the thread has ended.
  void wait();

  // The worker finishes the file it is on (with its date) and starts no other.
  void requestStop();
  // The files in work fail at their next step (nothing is saved); with requestStop(), the user's
  // break of a run that is busy with a long file.
  void abortCurrentFile();

  // While held, the worker starts no new file (a question to the user is open); the file in
  // progress still completes.
  void hold();
  void release();
  // Blocks until the worker waits at the hold, or has ended. True when it is waiting there.
  bool waitUntilHeld();

  struct Progress {
    int32_t processedCount = 0;
    QString currentFile;
  };
  Progress progress();
  // Files saved successfully; final once the thread has ended.
  int32_t convertedCount();

 private:
  void run();
  int32_t runOneAfterTheOther();
  int32_t runAsBatch();
  bool mayStartNextFile();

  const Settings& settings_;
  ConversionJob& job_;
  const FileQueue& queue_;
  ConvertFunction convert_;
  ConversionEvents* events_ = nullptr;
  int parallelJobs_ = 0;
  bool customConvert_ = false;
  WorkerStatus status_;

  std::mutex holdMutex_;
  std::condition_variable holdChanged_;
  bool held_ = false;
  bool waitingAtHold_ = false;

  std::thread thread_;
  bool started_ = false;
  bool startFailed_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<bool> abortFile_{false};
};
