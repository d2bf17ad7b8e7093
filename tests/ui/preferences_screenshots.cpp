// Writes a PNG of every Preferences page (and of each watermark panel) into the folder given,
// for checking the layout by eye: xvfb-run -a preferences_screenshots <folder>
#include "convert/conversion_job.h"
#include "convert/file_queue.h"
#include "i18n/string_table.h"
#include "settings/choices.h"
#include "settings/defaults.h"
#include "themes/image_sets.h"
#include "themes/themes.h"
#include "ui/dialog_service.h"
#include "ui/gui_context.h"
#include "ui/preferences_window.h"
#include "ui/shell.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdio>

// Builds a full GuiContext from defaults plus a few chosen settings, opens the Preferences window
// and saves pictures of it; returns 2 when no folder argument is given, otherwise 0 after the last
// picture.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preferences_screenshots <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  StringTable strings;
  strings.load(QString());
  Settings settings;
  // Rotation, a solid frame and a text watermark are switched on after the defaults so that their
  // dependent rows show enabled and their panels show in the pictures.
  applyDefaults(settings, false, DefaultsEnvironment{1920, 1080, 1700000000});
  settings.transform.doImageRotation = 1;
  settings.frame.doFrame = stored(FrameType::Solid);
  settings.watermark.doWatermark = stored(WatermarkType::Text);
  ConversionJob job;
  FileQueue queue;
  themes::ImageSets images;
  themes::loadBuiltInImages(images);
  themes::ThemeRegistry registry;
  registry.names = {{QStringLiteral("handdrawn"), QStringLiteral("Hand Drawn")}};
  QtDialogService dialogs;
  DesktopShell shell;
  GuiContext gui(settings, job, queue, strings, images, registry, dialogs, shell);
  PreferencesWindow* window = openPreferences(PreferencesContext{gui, {}, {}}, nullptr);
  const char* names[] = {"general",    "interface", "input",     "output",   "transform",
                         "adjustment", "frame",     "watermark", "advanced", "hdr"};
  // One file name per page is required, so adding a page without a name here fails to compile.
  static_assert(std::size(names) == kPageCount);
  for (int page = 0; page < kPageCount; ++page) {
    window->pageTree()->setCurrentItem(window->pageTree()->topLevelItem(page));
    // processEvents lets the page switch and layout take effect before grab() paints the window.
    app.processEvents();
    window->grab().save(
        folder.filePath(QStringLiteral("%1-%2.png").arg(page).arg(QLatin1String(names[page]))));
    // Scrolling pages and panels once more, scrolled to the end.
    bool scrolled = false;
    QList<QScrollArea*> areas = window->page(page)->findChildren<QScrollArea*>();
    // The page itself may be a scroll area, so it is added too; qobject_cast gives null for other
    // pages, and the loop skips nulls along with hidden areas.
    areas << qobject_cast<QScrollArea*>(window->page(page));
    for (QScrollArea* area : areas) {
      if (area == nullptr || !area->isVisible()) continue;
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      scrolled = true;
    }
    // The extra "-end" picture is written only when at least one visible scroll area was moved to
    // its end.
    if (scrolled) {
      app.processEvents();
      window->grab().save(
          folder.filePath(QStringLiteral("%1-%2-end.png").arg(page).arg(QLatin1String(names[page]))));
    }
  }
  // Index 2 of the watermark list picks the image watermark, swapping its panel in; page 7 is
  // "watermark" in the names above.
  window->findChild<QComboBox*>(QStringLiteral("Watermark/Do Watermark"))->setCurrentIndex(2);
  window->pageTree()->setCurrentItem(window->pageTree()->topLevelItem(7));
  app.processEvents();
  window->grab().save(folder.filePath(QStringLiteral("7-watermark-image.png")));
  return 0;
}
