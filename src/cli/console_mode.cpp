/*
 * Decides what the command line asks for. With no parameters, or with nothing to do in the
 * console, it returns the default outcome and prints nothing. The switches that only count in
 * first position are handled before the full scan. Otherwise scanParameters fills the settings,
 * job and state, errors are reported, and a single or batch conversion runs. Every console path
 * ends in pauseIfAsked, so a requested pause also follows errors and refusals.
 */
#include "cli/console_mode.h"

#include "cli/options.h"
#include "cli/usage.h"
#include "convert/format_tables.h"
#include "i18n/product.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "settings/defaults.h"

namespace {

// Finished outcomes carry no screenshot target.
ConsoleOutcome finished(int exitStatus) { return {ConsoleOutcomeKind::Finished, exitStatus, QString()}; }

// The console's title would be the title with version; a plain terminal has no title to set.

void pauseIfAsked(const ConsoleState& state) {
  if (!state.pause) return;
  platform::printLine(QStringLiteral("Press any key to exit."));
  platform::waitForKey();
}

QString scanErrorText(ScanError error) {
  switch (error) {
    case ScanError::IncorrectParameterCount:
      return QStringLiteral("Incorrect number of parameters");
    case ScanError::InvalidProfile:
      return QStringLiteral("Invalid profile file");
    case ScanError::InvalidJobs:
      return QStringLiteral("Invalid jobs value");
    case ScanError::InvalidBracket:
      return QStringLiteral("Invalid bracket value");
    case ScanError::None:
      break;
  }
  // Only reached for ScanError::None, which callers never pass because they check for an error
  // first.
  return QString();
}

ConsoleOutcome refuseSecondInstance(const ConsoleState& state) {
  platform::printLine(QStringLiteral("Error: Another instance is running"));
  pauseIfAsked(state);
  return finished(kExitFailure);
}

}  // namespace

bool asksForBatch(const QStringList& parameters) {
  // Every position is checked, so a batch switch anywhere on the line counts.
  for (int position = 0; position < parameters.size(); ++position) {
    const OptionSpec* option = findOption(optionName(parameters, position), false);
    if (option != nullptr && option->role == OptionRole::Batch) return true;
  }
  return false;
}

QStringList bannerLines() {
  return {product::fullTitle(), QString::fromLatin1(product::kNotice),
          QString::fromLatin1(product::kHomepage), QStringLiteral(" ")};
}

ConsoleOutcome runConsoleMode(const QStringList& parameters, const ConsoleEnvironment& environment,
                              ConsoleRecords& r) {
  // This returns before the format tables, defaults or strings are set up.
  if (parameters.isEmpty()) return {};

  buildFormatTables();
  resetConversionState(r.job, r.queue);
  // The defaults take the local time, the first DefaultsEnvironment field set to anything but zero
  // here.
  applyDefaults(r.settings, true, DefaultsEnvironment{0, 0, static_cast<int32_t>(platform::localNow())});
  r.strings.load(QString());

  // The switches that count only as the first parameter.
  const OptionSpec* first = findOption(optionName(parameters, 0), true);
  if (first != nullptr && isFirstParameterSwitch(*first)) {
    // The instance check comes before any role, so even the version or usage text is refused while
    // another instance runs.
    if (environment.anotherInstanceRunning) return refuseSecondInstance(r.state);
    switch (first->role) {
      case OptionRole::Uninstall:
        return {ConsoleOutcomeKind::UninstallFeedback, kExitSuccess, QString()};
      case OptionRole::Screenshot:
        r.job.consoleOutputMode = QStringLiteral("T");
        // The target is the second parameter and may be empty.
        return {ConsoleOutcomeKind::Screenshot, kExitSuccess, optionValue(parameters, 1)};
      case OptionRole::Version:
        platform::printLine(product::versionText(product::kVersion));
        return finished(kExitSuccess);
      default:
        for (const QString& line : usageLines(environment.programName)) platform::printLine(line);
        return finished(kExitSuccess);
    }
  }

  scanParameters(parameters, r.settings, r.job, r.state);
  for (const QString& ignored : r.state.ignoredOptions)
    platform::printErrorLine(QStringLiteral("Warning: Unrecognised option ignored: ") + ignored);
  // A scan error counts as console work, so its message is printed rather than lost to the window
  // start.
  const bool wantsConsole = r.state.error != ScanError::None || r.job.consoleMode != 0;
  // A batch keeps no state another instance could disturb: it ignores the lock.
  if (wantsConsole && !r.state.batch && environment.anotherInstanceRunning)
    return refuseSecondInstance(r.state);

  if (r.state.error != ScanError::None) {
    platform::printLine(QStringLiteral("Error: ") + scanErrorText(r.state.error));
    pauseIfAsked(r.state);
    // A scan error exits with the usage status, which is kept apart from a failed conversion.
    return finished(kExitUsage);
  }
  // With no error and no console mode set, the window start follows.
  if (r.job.consoleMode == 0) return {};

  if (!r.state.quiet) {
    for (const QString& line : bannerLines()) platform::printLine(line);
  }
  if (r.state.batch) {
    const BatchRunStatus status = consoleBatchRun(r);
    pauseIfAsked(r.state);
    // A batch reports success only if every file was converted.
    return finished(status == BatchRunStatus::AllConverted ? kExitSuccess : kExitFailure);
  }
  const bool converted = consoleRun(r);
  pauseIfAsked(r.state);
  return finished(converted ? kExitSuccess : kExitFailure);
}
