// Console facility: whole lines on standard output and standard error, and the exit pause.
#pragma once

#include <QString>

namespace platform {

// Writes one line (UTF-8) to standard output and flushes it.
void printLine(const QString& line);

// Writes one line (UTF-8) to standard error.
void printErrorLine(const QString& line);

// False when a window cannot open: the windowing platform is the desktop's (X11 or Wayland, the
// default) and neither DISPLAY nor WAYLAND_DISPLAY names a display (ssh, cron, a container).
bool windowDisplayAvailable();

// True when standard error is a terminal.
bool errorIsTerminal();

// Shows `text` as the one progress line on standard error, replacing the previous one; an empty
// text clears it.
void showProgress(const QString& text);

// Waits for one key on a terminal; without a terminal, for one byte or the end of input.
void waitForKey();

}  // namespace platform
