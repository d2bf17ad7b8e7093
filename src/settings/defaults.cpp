/*
 * Fills a Settings record with the built-in option values. The record is reset to a fresh
 * Settings, its configPath is restored, and only the fields whose default differs from that reset
 * are then set. The window is centred on the desktop, and both dates are taken from the
 * environment.
 */
#include "settings/defaults.h"

#include "settings/choices.h"
#include "settings/format_lists.h"

namespace {
// Shared by the font and background colour lists; kBlack also colours the rotation background, the
// frame sides and the watermark background.
const QString kColourList = QStringLiteral("000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF");
const QString kBlack = QStringLiteral("000000");

// Centres size in desktop, e.g. (1920 - 510) / 2 = 705; a desktop no larger than the window, an
// unknown 0 included, gives 100.
int32_t centred(int desktop, int size) { return desktop > size ? (desktop - size) / 2 : 100; }
}  // namespace

QString defaultWatermarkText() { return QStringLiteral("Converted with Lumavane JPG to HDR"); }

void applyDefaults(Settings& s, bool consoleMode, const DefaultsEnvironment& env) {
  // Kept across the reset, which would otherwise clear it.
  const QString configPath = s.configPath;
  s = Settings{};
  s.configPath = configPath;

  s.general.cfg = kLayoutVersion;
  s.general.language = QStringLiteral("en");
  s.general.updateRange = 2;
  s.general.updateDate = env.now;
  s.general.saveWindowPosition = 1;

  s.window.isMaximized = 0;
  s.window.width = 510;
  s.window.height = 260;
  s.window.x = centred(env.desktopWidth, 510);
  s.window.y = centred(env.desktopHeight, 260);

  s.ui.uiTheme = QStringLiteral("handdrawn");
  s.ui.uiSize = 2;

  // value(0) yields an empty string when the list is empty instead of reading past its end.
  s.input.format = inputFormatList().value(0);
  s.input.rawToneMapping = 2;

  s.output.format = outputFormatList().value(0);
  s.output.jpgQuality = 95;

  s.transform.imageRotationBackColor = kBlack;
  s.transform.imageResizeAlgorithm = stored(ResizeAlgorithm::Bicubic);
  s.transform.keepAspectRatio = consoleMode ? 0 : 1;

  s.adjustment.imageGamma = 1.0f;

  s.frame.solidLeftColor = kBlack;
  s.frame.solidRightColor = kBlack;
  s.frame.solidTopColor = kBlack;
  s.frame.solidBottomColor = kBlack;
  s.frame.solidOpacity = 255;

  Settings::Watermark& w = s.watermark;
  w.doWatermark = stored(WatermarkType::None);
  w.text = defaultWatermarkText();
  w.fonts = QStringLiteral("Arial,Tahoma,Verdana");
  w.font = QStringLiteral("Arial");
  w.fontSize = 14;
  w.fontLeading = 0;
  w.fontColors = kColourList;
  w.fontColor = QStringLiteral("FFFFFF");
  w.textOpacity = 255;
  w.backColors = kColourList;
  w.backColor = kBlack;
  w.backOpacity = 1;
  w.textPosition = stored(WatermarkPosition::BottomRight);
  w.textXOffset = 10;
  w.textYOffset = 10;
  w.textScale = 10;
  w.imageOpacity = 255;
  w.imagePosition = stored(WatermarkPosition::BottomRight);
  w.imageXOffset = 10;
  w.imageYOffset = 10;
  w.imageScale = 10;

  s.advanced.filenameMask = QStringLiteral("%filename%.%ext%");
  s.advanced.fileTimestamp = stored(FileTimestamp::Current);
  s.advanced.customTimestamp = env.now;
  s.advanced.outFoldersHistory = 1;
  s.advanced.outFoldersNumber = 5;
  s.advanced.keepSubfolders = 1;
}
