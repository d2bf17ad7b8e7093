// Temporary files that an interrupting signal removes before the process ends.
#pragma once

#include <QString>

namespace platform {

// While it lives, `path` is removed when SIGINT, SIGTERM or SIGHUP ends the process; the signal
// then has its earlier effect (a signal that was ignored stays ignored). The handlers are
// installed on first use, and from then on a file-size limit no longer ends the process
// (SIGXFSZ): the write that passes it fails, so that the caller removes its file and says why.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(const QString& path);
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  int slot_ = -1;  // -1 when the table was full
};

// From now on the first SIGINT or SIGTERM only sets the flag that interruptRequested() reads, so
// that the files in work may finish; a second one (or SIGHUP) removes the guarded files and ends
// the process as above.
void catchInterrupts();
bool interruptRequested();

}  // namespace platform
