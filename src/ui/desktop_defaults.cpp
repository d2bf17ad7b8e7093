/*
 * Fills the defaults environment from the primary screen's pixel size, left unset without a
 * screen, and the local clock value.
 */
#include "ui/desktop_defaults.h"

#include "platform/clock.h"

#include <QGuiApplication>
#include <QScreen>

DefaultsEnvironment currentDefaultsEnvironment() {
  DefaultsEnvironment env;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    env.desktopWidth = screen->size().width();
    env.desktopHeight = screen->size().height();
  }
  env.now = static_cast<int32_t>(platform::localNow());
  return env;
}
