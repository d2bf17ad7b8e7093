// File queries and file dates.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Size of a regular file in bytes; -1 when the path is missing or is a folder.
int64_t fileSize(const QString& path);

bool isFolder(const QString& path);

// Modification time as seconds since 1970-01-01 UTC; false when the file cannot be read.
bool modificationTime(const QString& path, int64_t* secondsUtc);

// Sets only the modification time (the access time stays). False on failure.
bool setModificationTime(const QString& path, int64_t secondsUtc);

// Gives `target` the modification time of `source`, to the nanosecond (the access time stays).
// False on failure.
bool copyModificationTime(const QString& source, const QString& target);

// Creates one folder level; true when it exists afterwards.
bool makeFolder(const QString& path);

// Creates a new, empty file with a unique name beginning with `prefix` in `folder` ("" for the
// current folder), with the permissions a new file normally gets. Its path, or "" on failure.
QString createUniqueFile(const QString& folder, const QString& prefix);

// How a finished file takes an existing target's place.
enum class Replacement {
  // A rename over the target: ext4 then writes the new data out before the rename counts, so
  // that after a power cut the target holds the old file or the new one (settings files).
  WrittenOutFirst,
  // The two files swap names in one step and the old one is removed; nothing is written out in
  // the caller's time (converted images, which are large and can be made again). Where the file
  // system cannot swap names, a rename.
  Swapped,
};

// Moves `source` over `target` in one step, so that readers see the old or the new file, never
// a half-written one. Refuses when `target` exists but could not be opened for writing (as a
// direct write would fail) or is not a regular file (a device, a FIFO, a folder, also through a
// link); a replaced target keeps its permission bits.
bool replaceFile(const QString& source, const QString& target,
                 Replacement replacement = Replacement::WrittenOutFirst);

// True when `path` is missing or names a regular file (also through links): what a save may
// replace. False for devices, FIFOs, sockets and folders.
bool isMissingOrRegularFile(const QString& path);

// True when both paths name one existing file (the same inode, also through links).
bool isSameFile(const QString& first, const QString& second);

// Removes a file; false when it could not be removed.
bool removeFile(const QString& path);

}  // namespace platform
