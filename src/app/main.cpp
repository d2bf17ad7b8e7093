// Process entry: the instance lock, the console hand-off, then the graphical start.
#include "app/graphical_mode.h"
#include "app/startup.h"
#include "cli/console_mode.h"
#include "cli/usage.h"
#include "convert/conversion_job.h"
#include "convert/file_queue.h"
#include "i18n/string_table.h"
#include "platform/console.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "themes/image_sets.h"
#include "themes/themes.h"

#include <QStringList>

int main(int argc, char** argv) {
  QStringList parameters;
  for (int i = 1; i < argc; ++i) parameters.append(platform::pathFromNative(argv[i]));

  // The process-wide records, owned here and handed to whoever needs them.
  Settings settings;
  ConversionJob job;
  FileQueue queue;
  ConsoleState consoleState;
  StringTable strings;
  themes::ImageSets images;
  themes::ThemeRegistry themeRegistry;

  platform::InstanceLock lock;
  // A batch keeps no state that another instance could disturb: it leaves the lock alone.
  const bool firstInstance = asksForBatch(parameters) || lock.acquire(instanceLockName());

  ConsoleRecords records{settings, job, queue, consoleState, strings};
  GraphicalRecords graphical{settings, job, queue, strings, images, themeRegistry};
  const ConsoleOutcome outcome = runConsoleMode(
      parameters, ConsoleEnvironment{programNameFrom(argc > 0 ? argv[0] : nullptr), !firstInstance}, records);
  switch (outcome.kind) {
    case ConsoleOutcomeKind::Finished:
      return outcome.exitStatus;
    case ConsoleOutcomeKind::UninstallFeedback:
      return runUninstallFeedback(argc, argv, strings);
    case ConsoleOutcomeKind::Screenshot:
      return runScreenshotMode(argc, argv, graphical, outcome.screenshotTarget);
    case ConsoleOutcomeKind::Graphical:
      break;
  }

  // A second graphical start ends silently.
  if (!firstInstance) return 0;
  // Without a display Qt would abort; say so, and how to convert without a window.
  if (!platform::windowDisplayAvailable()) {
    platform::printErrorLine(
        QStringLiteral("Error: No display is available for the window (DISPLAY is not set). "
                       "To convert in the console: quillet -i FILE [-o FOLDER]"));
    return 1;
  }
  settings.configPath = configFilePath(resolveSettingsFolder());
  return runGraphicalMode(argc, argv, graphical, fileToOpen(parameters));
}
