#include "platform/whole_file.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_files.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

// A stream on the new, empty file. It is not truncated again: on ext4, a file truncated to
// nothing is written out whole when it is closed, in the caller's time.
FILE* openEmpty(const QString& path) {
  const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

bool writeReplacingBy(Replacement replacement, const QString& target, const std::function<bool(FILE*)>& write,
                      const std::function<QString()>& finalTarget) {
  const QString temporary = createUniqueFile(folderOf(target), QStringLiteral(".quillet-"));
  if (temporary.isEmpty()) return false;
  // A signal during the write removes the temporary file.
  const TemporaryFileGuard guard(temporary);
  bool written = false;
  if (FilePtr file{openEmpty(temporary)}) {
    written = write(file.get());
    // A write that fails only when the last buffered bytes go out (a full disk) shows here.
    written = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0 && written;
    written = std::fclose(file.release()) == 0 && written;
  }
  if (written) {
    const QString name = finalTarget ? finalTarget() : target;
    if (!name.isEmpty() && replaceFile(temporary, name, replacement)) return true;
  }
  removeFile(temporary);
  return false;
}

}  // namespace

bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget) {
  return writeReplacingBy(Replacement::Swapped, target, write, finalTarget);
}

bool writeReplacing(const QString& target, const QByteArray& bytes) {
  return writeReplacingBy(Replacement::WrittenOutFirst, target,
                          [&](FILE* file) {
                            const auto size = static_cast<size_t>(bytes.size());
                            return std::fwrite(bytes.constData(), 1, size, file) == size;
                          },
                          {});
}

}  // namespace platform
