// The files of a batch: the paths given, folders expanded to their JPEG files in name order.
#pragma once

#include "convert/batch_run.h"

#include <QString>
#include <QStringList>

#include <vector>

// Every path in order: a file as it is, a folder as its JPEG files (accepted input extensions)
// in name order, with its subfolders' files when `recursive`. Relative paths are taken from the
// current directory. Each file goes into `outputFolder` (absolute, ending with "/"), or beside
// itself when that is empty; a file found below a named folder has the folders between as its
// relative subfolder. With `keepSubfolders`, missing output subfolders are created.
std::vector<BatchInput> collectBatchInputs(const QStringList& paths, bool recursive,
                                           const QString& outputFolder, bool keepSubfolders);
