/*
 * Keeps a fixed table of paths to remove when SIGINT, SIGTERM or SIGHUP ends the process. A
 * TemporaryFileGuard claims a Free slot by compare-and-swap, copies its path in and only then
 * marks it Ready. The handler unlinks only Ready slots, so it never reads a half-copied path.
 * Handlers are installed once, by the first guard or by catchInterrupts.
 */
#include "platform/temporary_files.h"

#include "platform/paths.h"

#include <QFile>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// A fixed table, so that the handler touches no allocator and no lock: a slot is Free, being
// Filled by its owner, or Ready for the handler to remove.
enum SlotState : int { Free, Filling, Ready };
constexpr int kSlots = 64;
// A path of this many bytes or more, including its NUL, gets no slot.
constexpr size_t kPathBytes = 4096;

struct Slot {
  std::atomic<int> state{Free};
  char path[kPathBytes];
};
Slot guarded[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

std::atomic<bool> deferFirstInterrupt{false};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void removeTemporaryFiles(int signal) {
  // With deferral on, exchange lets the first SIGINT or SIGTERM only set the flag and return,
  // while a later one goes on to clean up. SIGHUP is never deferred.
  if (signal != SIGHUP && deferFirstInterrupt.load() && !interrupted.exchange(true)) return;
  for (Slot& slot : guarded) {
    if (slot.state.load() == Ready) ::unlink(slot.path);
  }
  // The earlier disposition takes over; the signal, blocked while this runs, arrives on return.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    if (kSignals[i] == signal) ::sigaction(signal, &previous[i], nullptr);
  }
  ::raise(signal);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      struct sigaction current {};
      if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
      previous[i] = current;
      // A signal already ignored gets no handler and stays ignored.
      if (current.sa_handler == SIG_IGN) continue;  // nohup and the like
      struct sigaction action {};
      action.sa_handler = removeTemporaryFiles;
      sigemptyset(&action.sa_mask);
      // The other two signals are blocked while the handler runs, so none can interrupt the
      // cleanup halfway.
      for (const int other : kSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(kSignals[i], &action, nullptr);
    }
    struct sigaction size {};
    // SIGXFSZ is ignored only when it still has its default action.
    if (::sigaction(SIGXFSZ, nullptr, &size) == 0 && size.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
  });
}

}  // namespace

TemporaryFileGuard::TemporaryFileGuard(const QString& path) {
  installHandlers();
  const QByteArray name = nativePath(path);
  // A path that is too long gets no slot: slot_ stays -1 and the file is not guarded.
  if (name.size() >= static_cast<qsizetype>(kPathBytes)) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = Free;
    if (!guarded[i].state.compare_exchange_strong(expected, Filling)) continue;
    // The +1 copies the NUL that QByteArray keeps after its data.
    std::memcpy(guarded[i].path, name.constData(), static_cast<size_t>(name.size()) + 1);
    guarded[i].state.store(Ready);
    slot_ = i;
    return;
  }
}

TemporaryFileGuard::~TemporaryFileGuard() {
  // Freeing the slot only stops the handler from removing the path; the file itself stays.
  if (slot_ >= 0) guarded[slot_].state.store(Free);
}

void catchInterrupts() {
  deferFirstInterrupt = true;
  installHandlers();
}

bool interruptRequested() { return interrupted.load(); }

}  // namespace platform
