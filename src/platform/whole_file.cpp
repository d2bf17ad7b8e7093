#include "platform/whole_file.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_files.h"

#include <QFile>

#include <memory>

namespace platform {

namespace {

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

}  // namespace

bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget) {
  const QString temporary = createUniqueFile(folderOf(target), QStringLiteral(".quillet-"));
  if (temporary.isEmpty()) return false;
  // A signal during the write removes the temporary file.
  const TemporaryFileGuard guard(temporary);
  bool written = false;
  if (FilePtr file{std::fopen(nativePath(temporary).constData(), "wb")}) {
    written = write(file.get());
    // A write that fails only when the last buffered bytes go out (a full disk) shows here.
    written = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0 && written;
    written = std::fclose(file.release()) == 0 && written;
  }
  if (written) {
    const QString name = finalTarget ? finalTarget() : target;
    if (!name.isEmpty() && replaceFile(temporary, name)) return true;
  }
  removeFile(temporary);
  return false;
}

bool writeReplacing(const QString& target, const QByteArray& bytes) {
  return writeReplacing(target, [&](FILE* file) {
    const auto size = static_cast<size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, file) == size;
  });
}

}  // namespace platform
