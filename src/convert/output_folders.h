// The output-folder history and what the output folder combo shows.
#pragma once

#include "convert/conversion_job.h"
#include "settings/settings.h"

#include <QString>
#include <QStringList>

#include <optional>

// Puts `folder` first in `File/Recent Out Folders` (TAB-separated, at most
// `Advanced/Out Folders Number` entries, no duplicates ignoring letter case). False for "".
bool recordOutputFolder(Settings& settings, const QString& folder);

// Records `folder` and makes it the job's output folder (adding a path after an empty output
// field). True when the history changed, so the combo needs a refresh.
bool adoptOutputFolder(Settings& settings, ConversionJob& job, const QString& folder);

struct FolderComboContent {
  QStringList entries;
  int selected = 0;
};

// What the output folder combo shows: entries 1 to `number` of the history (trimmed, empty ones
// skipped), selecting the last one equal to `currentFolder`, else the first. Empty (leave the
// combo as it is) when the history text is empty.
std::optional<FolderComboContent> outputFolderCombo(const QString& history, int number,
                                                    const QString& currentFolder);
