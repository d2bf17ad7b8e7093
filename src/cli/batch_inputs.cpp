/*
 * Turns the paths given to a batch into its list of inputs, each with an output folder and a
 * subfolder. Relative paths are first made absolute. A folder is expanded into its accepted,
 * non-empty files in path order, with or without its subfolders. Each file's output placement is
 * then derived from whether an output folder was named.
 */
#include "cli/batch_inputs.h"

#include "convert/format_tables.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace {

QString absolute(const QString& path) {
  // cleanPath folds the "." and ".." segments that the joining leaves.
  return platform::isAbsolutePath(path) ? path : QDir::cleanPath(platform::currentFolder() + path);
}

// The JPEG files of `folder` (with "/"), sorted by their path below it.
QStringList folderFiles(const QString& folder, bool recursive) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                  recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    const QString file = it.next();
    // A size of zero or below leaves out empty files and files whose size cannot be read.
    if (isAcceptedInputPath(file) && platform::fileSize(file) > 0) files << file;
  }
  // This is a plain string sort over full paths, so it is case-sensitive: "B.jpg" comes before
  // "a.jpg".
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<BatchInput> collectBatchInputs(const QStringList& paths, bool recursive,
                                           const QString& outputFolder, bool keepSubfolders) {
  std::vector<BatchInput> inputs;
  for (const QString& given : paths) {
    const QString path = absolute(given);
    // A path that is not a folder is taken as given, without an extension check.
    if (!platform::isFolder(path)) {
      inputs.push_back({path, outputFolder.isEmpty() ? platform::folderOf(path) : outputFolder, QString()});
      continue;
    }
    const QString base = platform::withTrailingSeparator(path);
    for (const QString& file : folderFiles(base, recursive)) {
      const QString folder = platform::folderOf(file);
      if (outputFolder.isEmpty()) {
        inputs.push_back({file, folder, QString()});
        continue;
      }
      // This is the part of the file's folder below the named one: for base "/in/" and a file in
      // "/in/x/", it is "x/".
      const QString subfolder = folder.mid(base.size());
      if (keepSubfolders && !subfolder.isEmpty()) QDir().mkpath(outputFolder + subfolder);
      inputs.push_back({file, outputFolder, subfolder});
    }
  }
  return inputs;
}
