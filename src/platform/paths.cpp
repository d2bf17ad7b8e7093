/*
 * Path helpers for a POSIX system. Folder strings end in "/", and the per-user configuration and
 * runtime folders come from XDG variables with fallbacks. nativePath and pathFromNative convert
 * between QString and file-name bytes, keeping bytes that are not valid UTF-8 as lone low
 * surrogates U+DC80..U+DCFF. The other functions pass their paths through them. runtimeFolder
 * prefers a fallback folder that isPrivateFolder accepts.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>

namespace platform {

QString withTrailingSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // "/a/b.jpg" gives "/a/"; "b.jpg" gives "".
  return slash < 0 ? QString() : path.left(slash + 1);
}

bool isAbsolutePath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

QString programFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating NUL, so exactly `length` bytes are taken; on failure the current
  // folder is used.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return currentFolder();
  return folderOf(pathFromNative(QByteArray(buffer, length)));
}

QString userConfigFolder() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME").trimmed();
  // A relative XDG_CONFIG_HOME is ignored.
  if (!xdg.isEmpty() && isAbsolutePath(xdg)) return withTrailingSeparator(xdg);
  const QString home = qEnvironmentVariable("HOME").trimmed();
  if (home.isEmpty()) return QString();
  return withTrailingSeparator(home) + QStringLiteral(".config/");
}

namespace {

// A folder only this user can enter: created 0700 when missing; an existing one must be a real
// folder (not a link) owned by the user that no one else could ever enter or write.
bool isPrivateFolder(const QByteArray& path) {
  // A missing folder is created with mode 0700. lstat then refuses a link, even one to a folder.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // The group and other permission bits must all be zero.
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString runtimeFolder() {
  const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR").trimmed();
  if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return withTrailingSeparator(xdg);
  // Without one: a per-user folder in the temporary folder; when another user has taken its
  // name, one in the user's configuration folder, which no one else can create.
  const QString shared =
      withTrailingSeparator(QDir::tempPath()) + QStringLiteral("quillet-%1").arg(::geteuid());
  if (isPrivateFolder(nativePath(shared))) return withTrailingSeparator(shared);
  const QString config = userConfigFolder();
  if (!config.isEmpty()) {
    makeFolderPath(config);
    const QString own = config + QStringLiteral("quillet-runtime");
    if (isPrivateFolder(nativePath(own))) return withTrailingSeparator(own);
  }
  // When neither candidate is private, the temporary-folder name is returned without that check.
  return withTrailingSeparator(shared);
}

bool makeFolderPath(const QString& path) {
  const QByteArray name = nativePath(path);
  // The search starts at 1 so a leading "/" makes no empty level. "/a/b" tries "/a", then "/a/b",
  // and a level that already exists is passed over; the final stat decides.
  for (qsizetype slash = name.indexOf('/', 1);; slash = name.indexOf('/', slash + 1)) {
    const QByteArray level = slash < 0 ? name : name.left(slash);
    if (!level.isEmpty() && ::mkdir(level.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (slash < 0) break;
  }
  struct stat info {};
  return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and values above
// U+10FFFF are not valid).
int utf8Length(const QByteArray& b, qsizetype at) {
  // A position past the end reads as 0, which is no continuation byte, so a cut-off sequence is
  // invalid.
  const auto byte = [&](qsizetype i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
  const unsigned c = byte(at);
  const auto follows = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  // Lead bytes C0 and C1 could only give overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) return follows(at + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned d = byte(at + 1);
    if (!follows(at + 1) || !follows(at + 2)) return 0;
    // E0 followed by a byte below A0 is overlong; ED followed by A0 or above would encode a
    // surrogate.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned d = byte(at + 1);
    if (!follows(at + 1) || !follows(at + 2) || !follows(at + 3)) return 0;
    // F0 followed by a byte below 90 is overlong; F4 followed by 90 or above lies beyond U+10FFFF.
    if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

QString pathFromNative(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  qsizetype at = 0;
  while (at < bytes.size()) {
    const int length = utf8Length(bytes, at);
    if (length == 0) {
      // ASCII is always valid, so only bytes 0x80..0xFF land here: 0xF6 becomes U+DCF6.
      text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
      continue;
    }
    text += QString::fromUtf8(bytes.constData() + at, length);
    at += length;
  }
  return text;
}

QByteArray nativePath(const QString& path) {
  QByteArray bytes;
  bytes.reserve(path.size());
  qsizetype start = 0;
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path[i].unicode();
    // A low surrogate after a high one is half of a real pair and stays text; only a lone one in
    // U+DC80..U+DCFF turns back into a byte.
    const bool stray = u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !path[i - 1].isHighSurrogate());
    if (!stray) continue;
    // The text between stray characters is encoded as UTF-8 in one piece.
    bytes += QStringView(path).mid(start, i - start).toUtf8();
    bytes += static_cast<char>(u - 0xDC00);
    start = i + 1;
  }
  bytes += QStringView(path).mid(start).toUtf8();
  return bytes;
}

QString currentFolder() { return withTrailingSeparator(QDir::currentPath()); }

}  // namespace platform
