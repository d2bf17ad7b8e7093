// Conversion state reset and the FileQueue.
#include "convert/file_queue.h"
#include "convert/format_tables.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QRandomGenerator>

// Starts from a default-constructed job and carries over only the kept fields, so every other
// field takes its default. The clock is moved, so the old job's clock is left moved-from. The
// format tables are built last.
void resetConversionState(ConversionJob& job, FileQueue& queue) {
  ConversionJob fresh;
  fresh.programFolder = platform::programFolder();
  fresh.randomValue = drawRandomValue();
  fresh.counter = 1;
  fresh.consoleOutputMode = job.consoleOutputMode;
  fresh.resultWidth = job.resultWidth;
  fresh.resultHeight = job.resultHeight;
  fresh.clock = std::move(job.clock);
  fresh.pixelLimit = job.pixelLimit;
  job = std::move(fresh);
  queue.clear();
  buildFormatTables();
}

// The upper bound of bounded() is exclusive, so the value runs from 1 to 99999.
int32_t drawRandomValue() { return static_cast<int32_t>(QRandomGenerator::global()->bounded(1, 100000)); }

QString relativeSubfolder(const QString& path, const QString& baseFolder) {
  if (path.isEmpty() || baseFolder.isEmpty()) return {};
  QString folder = platform::folderOf(path);
  // contains() is a substring test, not a prefix test, and remove() drops every occurrence. For
  // example, folder "/in/a" with base "/in" gives "/a".
  if (!folder.contains(baseFolder)) return {};
  return folder.remove(baseFolder);
}

AddInputOutcome addInputFile(const QString& path, const ConversionJob& job, FileQueue& queue) {
  // A rejected path returns the default outcome and leaves the queue as it was, because the clear
  // below is never reached.
  if (platform::fileSize(path) == 0 || !isAcceptedInputPath(path)) return {};
  queue.clear();
  queue[path] = FileQueueEntry{1, relativeSubfolder(path, job.baseInputFolder)};
  AddInputOutcome outcome;
  outcome.queued = true;
  outcome.defaultOutputFolder =
      job.baseInputFolder.isEmpty() ? platform::folderOf(path) : job.baseInputFolder;
  return outcome;
}

void queueInputForStart(const QString& inputText, FileQueue& queue) {
  queue.clear();
  const QString path = inputText.trimmed();
  if (platform::fileSize(path) != 0 && isAcceptedInputPath(path)) queue[path] = FileQueueEntry{1, QString()};
}

QString inputListText(const QStringList& paths) {
  if (paths.size() == 1) return paths.first();
  QStringList quoted;
  for (const QString& path : paths) quoted << QLatin1Char('"') + path + QLatin1Char('"');
  return quoted.join(QLatin1Char(' '));
}

QStringList inputListPaths(const QString& inputText) {
  const QString text = inputText.trimmed();
  // Text that does not start with a quote is taken as one path, even when it holds spaces.
  if (!text.startsWith(QLatin1Char('"'))) return text.isEmpty() ? QStringList() : QStringList{text};
  QStringList paths;
  qsizetype position = 0;
  while (position < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('"'), position);
    if (open < 0) break;
    const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
    // An unmatched quote ends the scan and drops the text after it. Text between quoted pairs is
    // ignored, so "a" x "b" gives a and b.
    if (close < 0) break;
    const QString path = text.mid(open + 1, close - open - 1).trimmed();
    if (!path.isEmpty()) paths << path;
    position = close + 1;
  }
  return paths;
}

// Unlike the single-file start, paths are not trimmed. The map sorts them and merges duplicates
// into one entry.
void queueInputsForStart(const QStringList& paths, FileQueue& queue) {
  queue.clear();
  for (const QString& path : paths) {
    if (platform::fileSize(path) != 0 && isAcceptedInputPath(path))
      queue[path] = FileQueueEntry{1, QString()};
  }
}
