#include "platform/whole_file.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_files.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

// A file written through a stream that starts the write-out of every few megabytes as it goes:
// the file system then allocates and submits them while the caller still computes, rather than
// all at once when the finished file replaces the old one (which ext4 does at that rename).
struct FlushingFile {
  int fd = -1;
  off_t written = 0;
  off_t started = 0;  // write-out started up to here
};

constexpr off_t kFlushStep = off_t{8} << 20;

ssize_t writeFlushing(void* cookie, const char* data, size_t size) {
  auto* f = static_cast<FlushingFile*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(f->fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  f->written += static_cast<off_t>(size);
  if (f->written - f->started >= kFlushStep) {
    ::sync_file_range(f->fd, f->started, f->written - f->started, SYNC_FILE_RANGE_WRITE);
    f->started = f->written;
  }
  return static_cast<ssize_t>(size);
}

int closeFlushing(void* cookie) {
  auto* f = static_cast<FlushingFile*>(cookie);
  const int result = ::close(f->fd);
  delete f;
  return result;
}

FILE* openFlushing(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto* f = new FlushingFile{fd};
  cookie_io_functions_t io{nullptr, writeFlushing, nullptr, closeFlushing};
  FILE* file = ::fopencookie(f, "wb", io);
  if (file == nullptr) closeFlushing(f);
  return file;
}

}  // namespace

bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget) {
  const QString temporary = createUniqueFile(folderOf(target), QStringLiteral(".quillet-"));
  if (temporary.isEmpty()) return false;
  // A signal during the write removes the temporary file.
  const TemporaryFileGuard guard(temporary);
  bool written = false;
  if (FilePtr file{openFlushing(nativePath(temporary))}) {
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
