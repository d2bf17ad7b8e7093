// Where the program lives and where it keeps its per-user files.
#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, with a trailing "/".
QString programFolder();

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), with a trailing "/";
// empty when neither can be found.
QString userConfigFolder();

// Folder for per-session runtime files such as the instance lock, with a trailing "/":
// $XDG_RUNTIME_DIR, else a folder private to the user (mode 0700, owned by the user) in the
// temporary folder, or in the configuration folder when another user holds that name.
QString runtimeFolder();

// Creates every missing level of `path` (mode 0700); true when it is a folder afterwards.
bool makeFolderPath(const QString& path);

// The current working directory, with a trailing "/".
QString currentFolder();

// File names as the system's bytes. Names are UTF-8 as a rule; a byte that is not part of valid
// UTF-8 becomes the character U+DC80 + (byte - 0x80) and back, so that every existing name,
// also "lat\xf6.jpg", survives the round trip through a QString.
QString pathFromNative(const QByteArray& bytes);
QByteArray nativePath(const QString& path);

// Adds a trailing "/" unless the text already ends with one or is empty.
QString withTrailingSeparator(const QString& folder);

// The folder part of a path, up to and including its last "/"; empty when there is none.
QString folderOf(const QString& path);

// True when the path is absolute on this platform.
bool isAbsolutePath(const QString& path);

}  // namespace platform
