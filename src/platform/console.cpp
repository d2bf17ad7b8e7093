/*
 * Console helpers. Lines go as UTF-8 to standard output or standard error and are flushed at once.
 * A progress line on standard error is redrawn in place, a pause waits for one key, and a check
 * tells whether a window display is reachable.
 */
#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void showProgress(const QString& text) {
  // Carriage return, the text, then erase to the end of the line.
  const QByteArray bytes = "\r" + text.toUtf8() + "\033[K";
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

void printLine(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printErrorLine(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void waitForKey() {
  char byte = 0;
  if (!::isatty(STDIN_FILENO)) {
    // One byte or end of input: a script never hangs here.
    [[maybe_unused]] const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    return;
  }
  termios saved{};
  // When the terminal settings cannot be read, it returns at once without waiting.
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // Without canonical mode and echo, one key press ends the read without Enter and is not shown.
  // VMIN 1 with VTIME 0 blocks until exactly one byte arrives.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // The saved settings are put back after the byte arrives.
  [[maybe_unused]] const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace platform

namespace platform {

bool windowDisplayAvailable() {
  const QString platformName =
      qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
  const bool desktop = platformName.isEmpty() || platformName == QLatin1String("xcb") ||
                       platformName.startsWith(QLatin1String("wayland"));
  if (!desktop) return true;  // offscreen, vnc, eglfs, ... need no display server
  return !qEnvironmentVariable("DISPLAY").trimmed().isEmpty() ||
         !qEnvironmentVariable("WAYLAND_DISPLAY").trimmed().isEmpty();
}

}  // namespace platform
