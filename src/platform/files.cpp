/*
 * File queries and changes made with POSIX calls, each QString path first turned into system bytes
 * by nativePath. The stat queries share statPath, which fails on an empty path. Times are set with
 * utimensat, where UTIME_OMIT leaves the access time alone. createUniqueFile and replaceFile
 * together let a caller write a new file beside a target and then move it over the target in one
 * step.
 */
#include "platform/files.h"

#include "platform/paths.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {
bool statPath(const QString& path, struct stat* info) {
  if (path.isEmpty()) return false;
  return ::stat(nativePath(path).constData(), info) == 0;
}
}  // namespace

int64_t fileSize(const QString& path) {
  struct stat info {};
  // A folder counts as no file and gives -1, like a missing path.
  if (!statPath(path, &info) || S_ISDIR(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool isFolder(const QString& path) {
  struct stat info {};
  return statPath(path, &info) && S_ISDIR(info.st_mode);
}

bool modificationTime(const QString& path, int64_t* secondsUtc) {
  struct stat info {};
  if (!statPath(path, &info)) return false;
  *secondsUtc = static_cast<int64_t>(info.st_mtim.tv_sec);
  return true;
}

bool setModificationTime(const QString& path, int64_t secondsUtc) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // With UTIME_OMIT the access time is left alone and its tv_sec is ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(secondsUtc);
  // Zero nanoseconds: the file gets whole seconds.
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

bool copyModificationTime(const QString& source, const QString& target) {
  struct stat info {};
  if (!statPath(source, &info) || target.isEmpty()) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  // The whole st_mtim is copied, nanoseconds included.
  times[1] = info.st_mtim;
  return ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) == 0;
}

bool makeFolder(const QString& path) {
  if (::mkdir(nativePath(path).constData(), 0755) == 0) return true;
  // mkdir also fails with EEXIST when a file holds the name, so success needs an existing folder.
  return errno == EEXIST && isFolder(path);
}

QString createUniqueFile(const QString& folder, const QString& prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name is prefix, a random 64-bit number in base 36 and ".tmp". O_EXCL makes a taken name
    // fail instead of opening that file, so a clash tries another name, up to 100 times; any other
    // error stops at once.
    const QString path = folder + prefix + QString::number(QRandomGenerator::global()->generate64(), 36) +
                         QStringLiteral(".tmp");
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

bool replaceFile(const QString& source, const QString& target, Replacement replacement) {
  const QByteArray targetName = nativePath(target);
  const QByteArray sourceName = nativePath(source);
  struct stat info {};
  // A missing target goes straight to the plain rename at the end.
  if (::stat(targetName.constData(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    // Opening without truncating changes nothing, and fails exactly where a direct write would.
    const int fd = ::open(targetName.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    // The temporary file takes the target's permission bits before it takes its place.
    if (::chmod(sourceName.constData(), info.st_mode & 07777) != 0) return false;
    // A rename over a file makes ext4 allocate and write out the new one first; a swap does not.
    if (replacement == Replacement::Swapped && ::renameat2(AT_FDCWD, sourceName.constData(), AT_FDCWD,
                                                           targetName.constData(), RENAME_EXCHANGE) == 0) {
      ::unlink(sourceName.constData());  // the old file, under the temporary name
      return true;
    }
  }
  return std::rename(sourceName.constData(), targetName.constData()) == 0;
}

bool isMissingOrRegularFile(const QString& path) {
  struct stat info {};
  if (::stat(nativePath(path).constData(), &info) == 0) return S_ISREG(info.st_mode);
  // A stat failure other than a missing path, such as a permission error, gives false.
  return errno == ENOENT;
}

bool isSameFile(const QString& first, const QString& second) {
  struct stat a {};
  struct stat b {};
  if (::stat(nativePath(first).constData(), &a) != 0) return false;
  if (::stat(nativePath(second).constData(), &b) != 0) return false;
  // One file means the same device and the same inode.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool removeFile(const QString& path) { return ::unlink(nativePath(path).constData()) == 0; }

}  // namespace platform
