/*
 * Sets a saved output's modification time from the timestamp setting: either copied from the input
 * file or taken from the custom local time converted to UTC.
 */
#include "convert/file_date.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "settings/choices.h"

void applyFileDate(const Settings& settings, const QString& inputPath, const QString& outputPath) {
  switch (fileTimestamp(settings.advanced)) {
    case FileTimestamp::Original:
      platform::copyModificationTime(inputPath, outputPath);
      break;
    case FileTimestamp::Custom:
      platform::setModificationTime(outputPath, platform::localToUtc(settings.advanced.customTimestamp));
      break;
    // Any other choice leaves the date the save gave.
    default:
      break;
  }
}
