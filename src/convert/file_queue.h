// The FileQueue of input files, the conversion state reset and the input adding rules.
#pragma once

#include "convert/conversion_job.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

struct FileQueueEntry {
  int32_t marker = 1;
  QString relativeSubfolder;
};

// Input files by full path (case-sensitive), in path order. Holds at most one entry here: every
// successful add replaces the previous one.
using FileQueue = std::map<QString, FileQueueEntry>;

// Initial values of a conversion: a fresh job (program folder, counter 1, a new random value,
// everything else empty or 0) and an empty queue. Keeps the console output mode, the result
// size, the clock and the pixel limit.
void resetConversionState(ConversionJob& job, FileQueue& queue);

// A random value for "%rnd%", 1 to 99999.
int32_t drawRandomValue();

// The path's folder with every occurrence of `baseFolder` removed, when it contains it; empty
// when either is empty or the base does not occur.
QString relativeSubfolder(const QString& path, const QString& baseFolder);

struct AddInputOutcome {
  bool queued = false;
  // The folder a graphical caller adopts as output folder when its output field is empty (the
  // base input folder, else the file's folder); see adoptOutputFolder.
  QString defaultOutputFolder;
};

// Queues `path` as the only entry, unless the file is empty (size 0) or its extension is not an
// accepted input extension. A missing path is queued: it fails later, in the conversion.
AddInputOutcome addInputFile(const QString& path, const ConversionJob& job, FileQueue& queue);

// The graphical start's queue: the trimmed input text as the only entry, when it is not an empty
// file and its extension is accepted; otherwise the queue stays empty.
void queueInputForStart(const QString& inputText, FileQueue& queue);

// The input field's text for several files: each path in double quotes, separated by a space;
// one file is its plain path.
QString inputListText(const QStringList& paths);

// The paths of an input field's text: the quoted paths of a list, else the trimmed text.
QStringList inputListPaths(const QString& inputText);

// The graphical start's queue for several files: each of `paths` that is not an empty file and
// has an accepted extension, in path order.
void queueInputsForStart(const QStringList& paths, FileQueue& queue);
