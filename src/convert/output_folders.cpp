// The recent output folders history and what the output folder combo shows of it.
#include "convert/output_folders.h"

namespace {
// The separator of entries in the stored history text.
const QChar kSeparator = QLatin1Char('\t');
}

bool recordOutputFolder(Settings& settings, const QString& folder) {
  if (folder.isEmpty()) return false;
  const int number = settings.advanced.outFoldersNumber;
  const QStringList old = settings.file.recentOutFolders.split(kSeparator);
  QStringList folders{folder};
  // Only the first `number` old entries are read, and blanks and case-insensitive duplicates are
  // skipped. Example: number 3, old "B\tA\tC", folder "a" gives "a\tB\tC". With number 0 or less
  // only the new folder is kept.
  for (int i = 0; i < number && i < old.size() && folders.size() < number; ++i) {
    const QString entry = old[i].trimmed();
    if (!entry.isEmpty() && !folders.contains(entry, Qt::CaseInsensitive)) folders << entry;
  }
  settings.file.recentOutFolders = folders.join(kSeparator);
  return true;
}

bool adoptOutputFolder(Settings& settings, ConversionJob& job, const QString& folder) {
  if (!recordOutputFolder(settings, folder)) return false;
  job.outputFolder = folder;
  return true;
}

std::optional<FolderComboContent> outputFolderCombo(const QString& history, int number,
                                                    const QString& currentFolder) {
  if (history.isEmpty()) return std::nullopt;
  FolderComboContent content;
  const QStringList entries = history.split(kSeparator);
  for (int i = 0; i < number && i < entries.size(); ++i) {
    const QString entry = entries[i].trimmed();
    if (entry.isEmpty()) continue;
    // Case-sensitive match; a later match overrides, and none leaves the first entry selected.
    if (entry == currentFolder) content.selected = static_cast<int>(content.entries.size());
    content.entries << entry;
  }
  // Every entry was blank, so nothing is selected.
  if (content.entries.isEmpty()) content.selected = -1;
  return content;
}
