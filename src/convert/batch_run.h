// Many files converted at once on a pool of threads, each named exactly as a one-at-a-time run
// in input order would name it.
#pragma once

#include "convert/pipeline.h"
#include "settings/settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct BatchInput {
  QString inputPath;
  QString outputFolder;       // ends with "/"
  QString relativeSubfolder;  // kept under the output folder when `Advanced/Keep Subfolders` is on
};

// One file of the batch, reported once it is settled.
struct BatchFileReport {
  int index = 0;  // position in input order, from 0
  QString inputPath;
  ConversionResult result;
  QString takenBy;  // with NameRefused: the earlier input that has the output name
};

class BatchEvents {
 public:
  virtual ~BatchEvents() = default;
  // A file starts (from the batch's threads, in input order, maybe at the same time as a settle).
  virtual void fileStarting(int /*index*/, const QString& /*inputPath*/) {}
  // A file is settled (saved or failed). Called in input order, one call at a time, from the
  // batch's threads.
  virtual void fileSettled(const BatchFileReport& report) = 0;
};

struct BatchSummary {
  int converted = 0;
  int failed = 0;
  int notStarted = 0;  // left out after a stop request
};

struct BatchOptions {
  int jobs = 1;                     // conversions at once
  int32_t firstCounter = 1;         // "%n%" of the first saved file
  std::function<bool()> stopAsked;  // read before each file starts; true starts no other
};

// Converts every input, at most `options.jobs` at once. The outputs get the names of a run of
// one file after the other in input order: "%n%" counts the saved files, "%rnd%" is drawn per
// file; a name an earlier file of the batch already has fails the later file (NameRefused),
// nothing is overwritten within the batch. Each saved output gets its file date. Files already
// started finish after a stop request.
BatchSummary runBatch(const Settings& settings, const RunPreparation& run,
                      const std::vector<BatchInput>& inputs, const BatchOptions& options,
                      BatchEvents* events = nullptr);

// The number of conversions to run at once by default: the number of cores.
int defaultJobCount();
