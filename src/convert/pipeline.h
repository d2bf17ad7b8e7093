// One input file to one output file through the fixed chain of steps.
#pragma once

#include "convert/conversion_job.h"
#include "settings/settings.h"

#include <QFont>
#include <QString>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What every file of a run shares, read-only: the output format and depth, the watermark font,
// the pixel limit and the clock of the date tokens.
struct RunPreparation {
  int32_t outputFormatId = 0;
  QString outputExtension;
  int32_t outputBpp = 0;  // target depth; 0 with automaticDepth
  int32_t saveFlags = 0;
  int8_t automaticDepth = 0;
  std::optional<QFont> watermarkFont;
  int64_t pixelLimit = kDefaultPixelLimit;
  std::function<std::tm()> clock;  // empty: the local clock
  // When it reads true, every file in work stops at its next step and fails with Aborted.
  const std::atomic<bool>* abortFile = nullptr;
};

// One file of a run and the values its name is made of.
struct FileToConvert {
  QString inputPath;
  QString outputFolder;       // ends with "/"
  QString relativeSubfolder;  // added under the output folder when subfolders are kept
  int32_t counter = 1;        // "%n%"
  int32_t randomValue = 1;    // "%rnd%"
  QString programFolder;
};

// What one conversion did.
struct ConversionResult {
  bool saved = false;
  ConversionFailure failure = ConversionFailure::None;
  bool named = false;  // the output was named: outputPath and the result size are set
  QString outputPath;
  int32_t resultWidth = 0;  // size after rotation and resizing
  int32_t resultHeight = 0;
  int32_t inputBpp = 0;        // bits per pixel of the file as loaded; 0 when it could not be read
  int32_t outputBpp = 0;       // the target depth (chosen for this file when automatic)
  bool decodeWarning = false;  // the JPEG decoded with a warning (for example truncated data)
  bool streamed = false;       // it went row by row from JPEG to Radiance, not through the chain
  std::string profileProblem;  // linear light: why the embedded colour profile was not used
  std::vector<ConversionWarning> warnings;  // what the file went without, in step order
};

// Decides the final output path once the whole output is written to its temporary file, from the
// file's own record (the provisional path, the result size and depth). An empty path refuses the
// name: the temporary file is removed and the file fails with NameRefused. Without it the path
// built from the file's counter is final.
using OutputNamer = std::function<QString(const ConversionJob& file)>;

// The name a written output takes: the namer's (the provisional path without one). Empty when
// the name is refused, with `refusal` saying why: NameRefused, or OutputIsInput when the name is
// the input file's, which is never written over.
QString decideOutputName(const OutputNamer& namer, const ConversionJob& file, ConversionFailure& refusal);

enum class ConversionRoad {
  Automatic,  // streams when it can
  General,    // always decodes the whole image and runs the chain
};

// Loads the file, applies the chain, names the output and saves it through a temporary file.
// Touches nothing shared that is writable: two conversions may run at once on two threads.
ConversionResult convertOne(const Settings& settings, const RunPreparation& run, const FileToConvert& file,
                            ConversionRoad road = ConversionRoad::Automatic, const OutputNamer& namer = {});

// The run's shared values and the current file, as the job holds them.
RunPreparation runPreparationOf(const ConversionJob& job);
FileToConvert fileOf(const ConversionJob& job);

// Stores a result in the job as a conversion always did: depths, failure and flags; the output path
// and result size only when the file was named.
void storeResult(const ConversionResult& result, ConversionJob& job);

// Converts job.inputPath with the job's run values and stores the result in the job. True when
// the save succeeded; on failure job.lastFailure says why. A plain JPEG to Radiance conversion
// streams (job.lastStreamed): the same file and job fields, without the whole image in memory.
bool convertFile(const Settings& settings, ConversionJob& job);
bool convertFileBy(ConversionRoad road, const Settings& settings, ConversionJob& job);

// What the worker runs for each file; convertFile unless a test puts another one.
using ConvertFunction = std::function<bool(const Settings&, ConversionJob&)>;
