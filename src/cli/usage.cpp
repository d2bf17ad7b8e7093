/*
 * Builds the usage text as a list of lines: a usage line, four examples, then three groups of
 * options. Each option line comes from the option table, so names, value hints and descriptions
 * match what parsing accepts. Each example is filled with the program name and a randomly chosen
 * input format, so the examples differ between runs. programNameFrom derives the name shown from
 * the program's first argument.
 */
#include "cli/usage.h"

#include "cli/options.h"
#include "i18n/string_table.h"
#include "settings/format_lists.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr qsizetype kDescriptionColumn = 28;
const QString kBlank = QStringLiteral(" ");

// "  -i FILE, --input=FILE" padded to the description column, then the description.
QString optionLine(const char* name) {
  // Looked up with firstParameter true, so first-parameter switches are found too. A name missing
  // from the table yields an empty line.
  const OptionSpec* option = findOption(QString::fromLatin1(name), true);
  if (option == nullptr) return QString();
  const QString hint = QString::fromLatin1(option->valueHint);
  QStringList forms;
  for (const char* candidate : option->names) {
    if (candidate == nullptr) continue;
    const QString form = QString::fromLatin1(candidate).toLower();
    if (hint.isEmpty())
      forms.append(form);
    else
      forms.append(form + (form.startsWith(QLatin1String("--")) ? QLatin1Char('=') : QLatin1Char(' ')) +
                   hint);
  }
  const QString left = QStringLiteral("  ") + forms.join(QStringLiteral(", "));
  // The left part is padded to 27 characters plus one space, so descriptions start at column 28. A
  // longer left part is not cut, and its description follows after a single space.
  return left.leftJustified(kDescriptionColumn - 1) + QLatin1Char(' ') +
         QString::fromLatin1(option->description);
}

QString example(const QString& pattern, const QString& programName) {
  const QStringList& formats = inputFormatList();
  // bounded needs a bound of at least 1. With an empty format list, value(0) gives an empty
  // extension.
  const QString format = formats.value(static_cast<qsizetype>(
      QRandomGenerator::global()->bounded(static_cast<quint32>(std::max<qsizetype>(formats.size(), 1)))));
  return fillPlaceholders(pattern, programName, format, QString(), QString());
}

}  // namespace

QStringList usageLines(const QString& programName) {
  QStringList lines;
  lines << kBlank
        << fillPlaceholders(QStringLiteral("Usage: %s1% -i <filename> [options]"), programName, QString(),
                            QString(), QString());
  lines << kBlank;
  lines << example(QStringLiteral("  %s1% -i example.%s2%"), programName);
  lines << example(QStringLiteral("  %s1% -i /tmp/example.%s2%"), programName);
  lines << example(QStringLiteral("  %s1% -i /tmp/example.%s2% -o /tmp/converted"), programName);
  lines << example(QStringLiteral("  %s1% -i /tmp/example.%s2% -o /tmp/converted --jpg-quality=95"),
                   programName);

  lines << kBlank << QStringLiteral("Options:") << kBlank;
  for (const char* name : {"-H", "-I", "-O", "-C"}) lines << optionLine(name);

  lines << kBlank << QStringLiteral("Advanced options:") << kBlank;
  for (const char* name : {"--WIDTH", "--HEIGHT", "--FILENAME-MASK", "--FLIP-HORIZONTAL", "--FLIP-VERTICAL",
                           "--BRIGHTNESS", "--CONTRAST", "--GAMMA", "--INVERT", "--GREYSCALE", "--PROFILE"})
    lines << optionLine(name);
  // Padded to the full 28 columns, matching optionLine's 27 characters plus a space.
  lines << QStringLiteral("    ...").leftJustified(kDescriptionColumn) +
               QStringLiteral("Refer documentation for all available options");

  lines << kBlank << QStringLiteral("Other options:") << kBlank;
  for (const char* name : {"-Q", "-D", "-P", "-V"}) lines << optionLine(name);
  return lines;
}

QString programNameFrom(const char* argument0) {
  // Without folder and extension: "/opt/my.conv" shows as "my". A name that is all extension
  // (".conv") stays whole.
  const QString file = argument0 == nullptr ? QString() : QFileInfo(QString::fromLocal8Bit(argument0)).fileName();
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  // dot > 0 keeps a leading-dot name whole. An empty result, from a null or folder-only argument,
  // falls back to a fixed name.
  const QString name = dot > 0 ? file.left(dot) : file;
  return name.isEmpty() ? QStringLiteral("quillet") : name;
}
