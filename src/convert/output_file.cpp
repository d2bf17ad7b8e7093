#include "convert/output_file.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QFile>

bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget) {
  const QString temporary =
      platform::createUniqueFile(platform::folderOf(target), QStringLiteral(".quillet-"));
  if (temporary.isEmpty()) return false;
  bool written = false;
  if (FILE* file = std::fopen(QFile::encodeName(temporary).constData(), "wb")) {
    written = write(file);
    // A write that fails only when the last buffered bytes go out (a full disk) shows here.
    written = std::fflush(file) == 0 && std::ferror(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
  }
  if (written) {
    const QString name = finalTarget ? finalTarget() : target;
    if (!name.isEmpty() && platform::replaceFile(temporary, name)) return true;
  }
  platform::removeFile(temporary);
  return false;
}

void applyFileDate(const Settings& settings, const QString& inputPath, const QString& outputPath) {
  switch (settings.advanced.fileTimestamp) {
    case 1:
      platform::copyModificationTime(inputPath, outputPath);
      break;
    case 2:
      platform::setModificationTime(outputPath, platform::localToUtc(settings.advanced.customTimestamp));
      break;
    default:
      break;
  }
}
