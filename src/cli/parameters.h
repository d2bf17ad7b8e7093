// The scan of the command-line parameters: option names and values by position, and the
// console state the options fill.
#pragma once

#include "convert/conversion_job.h"
#include "settings/settings.h"

#include <QStringList>

#include <QString>
#include <QStringList>

enum class ScanError {
  None,
  IncorrectParameterCount,  // a missing, empty or dash-prefixed value
  InvalidProfile,           // "--profile=FILE" names a file that cannot be read
  InvalidJobs,              // "--jobs=N" with N below 1
  InvalidBracket,           // "--bracket=" neither 2..9 nor "auto"
};

struct ConsoleState {
  QString inputPath;
  bool quiet = false;
  bool pause = false;
  QStringList mergePaths;             // --merge frames in their order
  QString mergeExposures;             // --merge-ev text; empty when not given
  ScanError error = ScanError::None;  // the first error; the scan stops there
  QStringList ignoredOptions;         // option-like parameters and profile keys that match nothing
  // Batch conversion.
  bool batch = false;
  int jobs = 0;  // 0: the number of cores
  bool recursive = false;
  int bracket = 0;         // frames per bracket; -1: grouped by capture; 0: no merge
  QStringList batchPaths;  // -i values and the parameters that are no option, in order
};

// The option name of a parameter, upper-cased: for "--NAME=VALUE" the text before the first
// "=", for "-x" the whole text, otherwise (and past the last parameter) empty.
QString optionName(const QStringList& parameters, int position);

// The value of a parameter, letter case kept: for "--NAME=VALUE" the text after the first "=",
// otherwise the whole parameter; empty past the last parameter.
QString optionValue(const QStringList& parameters, int position);

// Applies every recognised option in order, stopping at the first error. First-parameter
// switches are not options here; unrecognised parameters are ignored, and those that look like
// options ("-x", "--name=...") and profile keys that match nothing are noted in `ignoredOptions`.
void scanParameters(const QStringList& parameters, Settings& settings, ConversionJob& job,
                    ConsoleState& state);
