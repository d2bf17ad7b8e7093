/*
 * Walks the command-line parameters once, left to right, turning each into an option name and
 * value and applying it to the settings, the conversion job or the console state. optionName and
 * optionValue split a parameter by its position. takeValue reads an option's value, rejoins a
 * split quoted text, and moves the shared position past what it used. Options apply in order, so a
 * later value for the same setting replaces an earlier one, including one read from a profile
 * loaded earlier. The first error stops the scan, leaving the state as filled so far.
 */
#include "cli/parameters.h"

#include "cli/options.h"
#include "cli/profile.h"

namespace {

// Trims surrounding spaces. A position outside the list reads as empty, so callers can look one
// past the end and see a missing value instead of failing.
QString parameter(const QStringList& parameters, int position) {
  if (position < 0 || position >= parameters.size()) return QString();
  return trimSpaces(parameters[position]);
}

// A value that the shell split at its blanks while keeping its quotes ("\"two", "words\"") is
// joined again with single spaces, up to the parameter that closes the quote.
QString rejoinQuoted(const QStringList& parameters, int& position, QString value) {
  // Only a value that opens a quote without closing it is extended: "\"two" and "words\"" become
  // "\"two words\"". When no later parameter ends with a quote, every remaining parameter is
  // appended.
  if (!value.startsWith(QLatin1Char('"')) || value.endsWith(QLatin1Char('"'))) return value;
  while (position + 1 < parameters.size()) {
    ++position;
    value += QLatin1Char(' ') + optionValue(parameters, position);
    if (value.endsWith(QLatin1Char('"'))) break;
  }
  return value;
}

// Reads the value of an option at `position`, advancing `position` past what it consumed.
// Empty result and an error in `state` when the value is missing.
bool takeValue(const QStringList& parameters, int& position, const OptionSpec& option, const QString& name,
               QString* value) {
  // In short form ("-i FILE"), input, output and conversion take their value from the next
  // parameter. Long forms and all other options read it after the "=" of the same parameter. For
  // "--input" without "=", optionValue returns "--input" itself, which the dash check below
  // refuses.
  const bool mainOption = option.role == OptionRole::Input || option.role == OptionRole::Output ||
                          option.role == OptionRole::Conversion;
  if (mainOption && !name.startsWith(QLatin1String("--"))) ++position;
  QString text = optionValue(parameters, position);
  // The three main options refuse any value that looks like an option; the others accept a
  // single "-" so that negative numbers pass.
  const QLatin1String refused(mainOption ? "-" : "--");
  // Returning false leaves `value` untouched, and scanParameters then reports
  // IncorrectParameterCount. Example: "--width=-5" passes because only "--" is refused, while "-o
  // -x" fails.
  if (text.isEmpty() || text.startsWith(refused)) return false;
  if (option.kind == ValueKind::Text) {
    if (option.rejoinQuotes) text = rejoinQuoted(parameters, position, text);
    text = withoutSurroundingQuotes(text);
  }
  *value = text;
  return true;
}

}  // namespace

// Upper-casing lets the table lookup ignore letter case. A short form keeps any "=" text, so
// "-w=5" yields "-W=5".
QString optionName(const QStringList& parameters, int position) {
  const QString text = parameter(parameters, position);
  if (text.startsWith(QLatin1String("--"))) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return (equals < 0 ? text : text.left(equals)).toUpper();
  }
  if (text.startsWith(QLatin1Char('-'))) return text.toUpper();
  return QString();
}

// Only double-dash parameters are split at "=". For a short form or a bare path the whole trimmed
// parameter is the value, which is how "-o DIR" reads DIR at the next position.
QString optionValue(const QStringList& parameters, int position) {
  const QString text = parameter(parameters, position);
  if (text.startsWith(QLatin1String("--"))) {
    const qsizetype equals = text.indexOf(QLatin1Char('='), 2);
    if (equals >= 0) return text.mid(equals + 1);
  }
  return text;
}

void scanParameters(const QStringList& parameters, Settings& settings, ConversionJob& job,
                    ConsoleState& state) {
  for (int position = 0; position < parameters.size(); ++position) {
    const QString name = optionName(parameters, position);
    const OptionSpec* option = name.isEmpty() ? nullptr : findOption(name, false);
    // Unknown dash parameters are only noted. Any other non-empty parameter becomes a batch path,
    // so bare names are collected in order alongside -i values.
    if (option == nullptr) {
      const QString text = parameter(parameters, position);
      if (!name.isEmpty())
        state.ignoredOptions << text;
      else if (!text.isEmpty())
        state.batchPaths.append(text);
      continue;
    }

    // Set before takeValue, so console mode holds even when the scan stops on a missing input
    // value.
    if (option->role == OptionRole::Input) job.consoleMode = 1;  // before the value is examined

    QString value;
    // Flags take no value and their parameter is not examined for one. The position advances only
    // inside takeValue.
    if (option->kind != ValueKind::None && !takeValue(parameters, position, *option, name, &value)) {
      state.error = ScanError::IncorrectParameterCount;
      return;
    }

    switch (option->role) {
      case OptionRole::Setting:
        applySettingOption(*option, value, settings);
        break;
      case OptionRole::Input:
        // The input path also joins batchPaths, keeping its place among the bare parameters.
        state.inputPath = value;
        state.batchPaths.append(value);
        break;
      case OptionRole::Output:
        job.outputFolder = value;
        break;
      case OptionRole::Conversion:
        job.outputExtension = value;
        break;
      case OptionRole::Profile:
        // A profile that cannot be read stops the scan, and options after it are not applied.
        if (!loadProfile(value, settings, &state.ignoredOptions)) {
          state.error = ScanError::InvalidProfile;
          return;
        }
        break;
      case OptionRole::Debug:
        job.consoleOutputMode = QStringLiteral("DEBUG");
        break;
      case OptionRole::Quiet:
        state.quiet = true;
        break;
      case OptionRole::Pause:
        state.pause = true;
        break;
      case OptionRole::MergeFrame:
        state.mergePaths.append(value);
        break;
      case OptionRole::MergeExposures:
        state.mergeExposures = value;
        break;
      case OptionRole::Batch:
        state.batch = true;
        job.consoleMode = 1;
        break;
      case OptionRole::Jobs:
        // parseOptionInteger gives 0 for text without digits, so "--jobs=abc" fails just like
        // "--jobs=0".
        state.jobs = parseOptionInteger(value);
        if (state.jobs < 1) {
          state.error = ScanError::InvalidJobs;
          return;
        }
        break;
      case OptionRole::Recursive:
        state.recursive = true;
        break;
      case OptionRole::Bracket:
        // Only -1 (from "auto", in any letter case) and 2 to 9 pass. "--bracket=1", "=0" or "=10"
        // stop the scan with InvalidBracket.
        state.bracket =
            value.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ? -1 : parseOptionInteger(value);
        if (state.bracket == 0 || state.bracket < -1 || state.bracket == 1 || state.bracket > 9) {
          state.error = ScanError::InvalidBracket;
          return;
        }
        break;
      // These roles change nothing during the scan.
      case OptionRole::Help:
      case OptionRole::Version:
      case OptionRole::Uninstall:
      case OptionRole::Screenshot:
        break;
    }
  }
}
