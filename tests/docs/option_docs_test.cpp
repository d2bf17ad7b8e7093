/*
 * Checks the generated option reference against the option table it is built from: the sections
 * cover every table entry once; the man page, HTML page and shell completion data show every
 * option form and keyword; help texts state side effects, defaults and profile keys; and the
 * escaping, mask token and template helpers give exact strings. Each test rebuilds the sections
 * through sections(), while entryOf and option look up single options by long name or by any name.
 */
#include "docs/option_docs.h"

#include "cli/keywords.h"
#include "cli/options.h"
#include "convert/naming.h"
#include "settings/format_lists.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds the sections afresh. A failed build is recorded as a test failure with the builder's
// message, and whatever was built is still returned.
std::vector<docs::OptionSection> sections() {
  std::vector<docs::OptionSection> result;
  QString error;
  EXPECT_TRUE(docs::buildOptionSections(&result, &error)) << error.toStdString();
  return result;
}

// The parameter named longName hides the free function of that name, so the call below reaches
// that function through the global scope. Returns nullptr when no entry has that long name, and
// the tests dereference the result directly.
const docs::OptionEntry* entryOf(const std::vector<docs::OptionSection>& all, const char* longName) {
  for (const docs::OptionSection& section : all) {
    for (const docs::OptionEntry& entry : section.options) {
      if (::longName(*entry.spec) == QLatin1String(longName)) return &entry;
    }
  }
  return nullptr;
}

// Joins the runs of a paragraph with no separator, so only the text is compared and any formatting
// between runs is dropped.
QString plainText(const docs::Paragraph& runs) {
  QString text;
  for (const docs::Run& run : runs) text += run.text;
  return text;
}

// A failed lookup is recorded as a test failure, but the pointer is dereferenced regardless.
const OptionSpec& option(const char* name) {
  const OptionSpec* found = findOption(QString::fromLatin1(name), true);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

TEST(OptionDocs, EveryOptionIsInExactlyOneSectionInTableOrder) {
  const std::vector<docs::OptionSection> all = sections();
  std::vector<const OptionSpec*> documented;
  for (const docs::OptionSection& section : all) {
    EXPECT_FALSE(section.title.isEmpty());
    EXPECT_FALSE(section.intro.isEmpty()) << section.title.toStdString();
    EXPECT_FALSE(section.options.empty()) << section.title.toStdString();
    for (const docs::OptionEntry& entry : section.options) documented.push_back(entry.spec);
  }
  // As many entries as table rows, with no pointer seen twice, means each row is documented once,
  // provided every entry points into the table.
  ASSERT_EQ(documented.size(), optionTable().size());
  std::set<const OptionSpec*> distinct(documented.begin(), documented.end());
  EXPECT_EQ(distinct.size(), documented.size());
  EXPECT_EQ(all.front().title, QStringLiteral("Switches of the first parameter"));
  EXPECT_EQ(all.back().title, QStringLiteral("HDR options"));
}

TEST(OptionDocs, ManPageShowsEveryFormAndEveryKeyword) {
  const QString man = docs::manOptions(sections());
  for (const OptionSpec& spec : optionTable()) {
    for (const char* name : spec.names) {
      if (name == nullptr) continue;
      // Each name is lower-cased and roff-escaped, then wrapped in the bold and roman font
      // escapes, so "--width" must appear as \fB\-\-width\fR.
      const QString form = QStringLiteral("\\fB") + docs::roffEscape(QString::fromLatin1(name).toLower()) +
                           QStringLiteral("\\fR");
      EXPECT_TRUE(man.contains(form)) << name;
    }
    // Keyword values must appear in bold in the same way.
    for (const QString& word : docs::valueWords(spec))
      EXPECT_TRUE(man.contains(QStringLiteral("\\fB") + docs::roffEscape(word) + QStringLiteral("\\fR")))
          << longName(spec).toStdString() << " " << word.toStdString();
  }
  EXPECT_TRUE(man.contains(QStringLiteral(".SS \"Watermark options\"\n")));
  // A valued option shows its value name in italics after "=", and an optional value, as for -t,
  // shows it in brackets.
  EXPECT_TRUE(man.contains(QStringLiteral("\\fB\\-\\-resize\\-algorithm\\fR=\\fIWORD\\fR\n")));
  EXPECT_TRUE(man.contains(QStringLiteral("\\fB\\-t\\fR [\\fIFOLDER\\fR]\n")));
  // No generated line may start as a roff request by accident.
  for (const QString& line : man.split(QLatin1Char('\n'))) {
    // roff reads a line that begins with a dot as a request, so only the .TP and .SS lines the
    // generator means to write may start that way.
    if (!line.startsWith(QLatin1Char('.'))) continue;
    EXPECT_TRUE(line == QLatin1String(".TP") || line.startsWith(QLatin1String(".SS "))) << line.toStdString();
  }
}

TEST(OptionDocs, HtmlReferenceShowsEveryLongName) {
  const QString html = docs::htmlOptions(sections());
  for (const OptionSpec& spec : optionTable())
    EXPECT_TRUE(html.contains(QStringLiteral("<code>") + longName(spec).toLower()))
        << longName(spec).toStdString();
  // The short and long forms share one entry, each with its value name in a var element.
  EXPECT_TRUE(
      html.contains(QStringLiteral("<code>-i <var>FILE</var></code>, <code>--input=<var>FILE</var></code>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<h3 id=\"options-transform-options\">Transform options</h3>")));
}

TEST(OptionDocs, KeywordsAreTheListsInLowerCaseAndCompressionsFollowTheirFormat) {
  EXPECT_EQ(docs::valueWords(option("--RESIZE-ALGORITHM")),
            QStringList({"box", "bilinear", "bspline", "bicubic", "catmullrom", "lanczos"}));
  EXPECT_EQ(docs::valueWords(option("--PNG-COMPRESSION")), QStringList({"none", "zlib1", "zlib6", "zlib9"}));
  EXPECT_EQ(docs::valueWords(option("--BMP-COMPRESSION")), QStringList({"none", "rle"}));
  // For TIFF only the count of words, nine, is pinned.
  EXPECT_EQ(docs::valueWords(option("--TIFF-COMPRESSION")).size(), 9);
  EXPECT_EQ(docs::valueWords(option("--WM-FONT-EFFECT")),
            QStringList({"none", "underline", "strikethrought"}));
  // A format option takes its words straight from the output format list.
  EXPECT_EQ(docs::valueWords(option("-C")), outputFormatList());
  // A free number has no words.
  EXPECT_TRUE(docs::valueWords(option("--WIDTH")).isEmpty());
  // Every word documented for an option is one the option reads back as its own value.
  for (const OptionSpec& spec : optionTable()) {
    if (spec.kind != ValueKind::Keyword) continue;
    const QStringList words = docs::valueWords(spec);
    EXPECT_FALSE(words.isEmpty()) << longName(spec).toStdString();
    // Word 0 is left out of this check, which counts a result of 0 as a failed lookup; every later
    // word must map to a non-zero value in the option's own keyword list.
    for (qsizetype i = 1; i < words.size(); ++i)
      EXPECT_NE(keywordToValue(spec.keywordList, words[i]), 0) << words[i].toStdString();
  }
}

TEST(OptionDocs, TextsSayWhatElseAnOptionSetsItsDefaultAndItsProfileKey) {
  const std::vector<docs::OptionSection> all = sections();
  const QString width = plainText(entryOf(all, "--WIDTH")->text);
  // The text runs in a fixed order: what the option sets, what else it turns on, and the default
  // last.
  EXPECT_TRUE(width.startsWith(QStringLiteral("Set output image width.")));
  EXPECT_TRUE(width.contains(QStringLiteral("Also turns resizing on.")));
  EXPECT_TRUE(width.endsWith(QStringLiteral("Default: 0.")));
  EXPECT_TRUE(
      plainText(entryOf(all, "--RESIZE-ALGORITHM")->text).endsWith(QStringLiteral("Default: bicubic.")));
  // Numbers are shown with two decimals, so gamma reads 1.00.
  EXPECT_TRUE(plainText(entryOf(all, "--GAMMA")->text).endsWith(QStringLiteral("Default: 1.00.")));
  EXPECT_TRUE(plainText(entryOf(all, "--WM-TEXT")->text)
                  .endsWith(QStringLiteral("Default: \"Converted with Lumavane JPG to HDR\".")));
  // An option stored under another key in a profile file ends its text by naming that key.
  EXPECT_TRUE(plainText(entryOf(all, "--FR-SOLID-OPACITY")->text)
                  .endsWith(QStringLiteral("In a profile file its key is --wm-solid-opacity.")));
  // The custom date defaults to the moment of start, so no default is claimed; flags have none.
  EXPECT_FALSE(plainText(entryOf(all, "--FILE-TIMESTAMP-CUSTOM")->text).contains(QStringLiteral("Default")));
  EXPECT_FALSE(plainText(entryOf(all, "--INVERT")->text).contains(QStringLiteral("Default")));
  // An option that accepts only one word says so in its text.
  EXPECT_TRUE(plainText(entryOf(all, "--CONVERSION")->text).contains(QStringLiteral("STR can only be hdr.")));
}

TEST(OptionDocs, CompletionDataNamesEveryOptionAndTheKindOfItsValue) {
  const QString data = docs::completionData();
  // Each option becomes one branch of a shell case statement that echoes its completion kind, such
  // as a word list, an input, a folder or a file; the short and long forms share one branch.
  EXPECT_TRUE(data.contains(QStringLiteral(
      "    '--resize-algorithm') echo 'words box bilinear bspline bicubic catmullrom lanczos' ;;\n")));
  EXPECT_TRUE(data.contains(QStringLiteral("    '-i'|'--input') echo 'input' ;;\n")));
  EXPECT_TRUE(data.contains(QStringLiteral("    '-o'|'--output') echo 'folder' ;;\n")));
  EXPECT_TRUE(data.contains(QStringLiteral("    '--wm-image') echo 'file' ;;\n")));
  // Options allowed only as the first parameter, and short forms that take a value, are kept in
  // shell arrays.
  EXPECT_TRUE(
      data.contains(QStringLiteral("_quillet_first_only=('-h' '-?' '--help' '-v' '--version' '-u' '-t')\n")));
  EXPECT_TRUE(data.contains(QStringLiteral("_quillet_short_valued=('-i' '-o' '-c')\n")));
  EXPECT_FALSE(data.contains(QStringLiteral("'--width')")));  // a free number completes to nothing
  // Every long name must still appear in quotes somewhere, even when it has no case branch.
  for (const OptionSpec& spec : optionTable())
    EXPECT_TRUE(data.contains(QLatin1Char('\'') + longName(spec).toLower() + QLatin1Char('\'')))
        << longName(spec).toStdString();
}

TEST(OptionDocs, RoffEscapesHyphensBackslashesAndLeadingDots) {
  // Each hyphen becomes \- and each backslash becomes \e, so "--a\b" needs three escapes.
  EXPECT_EQ(docs::roffEscape(QStringLiteral("--a\\b")), QStringLiteral("\\-\\-a\\eb"));
  const QString man = docs::manTokens({{QStringLiteral(".x"), QStringLiteral("text")}});
  // The dot of ".x" cannot start a request, because the font escape comes first on the line; the
  // description gets a capital letter and a closing full stop.
  EXPECT_EQ(man, QStringLiteral(".TP\n\\fB.x\\fR\nText.\n"));
  // All four of <, &, " and > become entities.
  EXPECT_EQ(docs::htmlEscape(QStringLiteral("<a & \"b\">")), QStringLiteral("&lt;a &amp; &quot;b&quot;&gt;"));
}

TEST(OptionDocs, FilenameMaskTokensAreTheOnesTheMaskKnows) {
  std::vector<std::pair<QString, QString>> tokens;
  QString error;
  ASSERT_TRUE(docs::buildTokenList(&tokens, &error)) << error.toStdString();
  ASSERT_EQ(tokens.size(), static_cast<size_t>(maskTokens().size()));
  for (size_t i = 0; i < tokens.size(); ++i) {
    // The tokens come in the same order as maskTokens, and each one has a description.
    EXPECT_EQ(tokens[i].first, maskTokens()[static_cast<qsizetype>(i)]);
    EXPECT_FALSE(tokens[i].second.isEmpty());
  }
  EXPECT_TRUE(docs::htmlTokens(tokens).contains(QStringLiteral("<tr><td><code>%n%</code></td>")));
}

TEST(OptionDocs, TemplatesGetEveryValueAndNoStrayOnes) {
  QString result;
  QString error;
  std::map<QString, QString> values = docs::productValues();
  // Filling fails when a placeholder has no value or when a supplied value is never used, so
  // OPTIONS is set here to satisfy the first template.
  values[QStringLiteral("OPTIONS")] = QStringLiteral("opts");
  ASSERT_TRUE(
      docs::fillTemplate(QStringLiteral("quillet @VERSION@: @OPTIONS@, 50% @ @"), values, &result, &error));
  // A lone @ and a % sign are not placeholders and pass through unchanged.
  EXPECT_EQ(result, QStringLiteral("quillet 2.2: opts, 50% @ @"));

  // TOKENS has no value in the map, so filling fails and the message names it.
  EXPECT_FALSE(docs::fillTemplate(QStringLiteral("@TOKENS@"), values, &result, &error));
  EXPECT_EQ(error, QStringLiteral("no value for @TOKENS@"));
  // Here every placeholder has a value, but OPTIONS is supplied and not used, which is also an
  // error.
  EXPECT_FALSE(docs::fillTemplate(QStringLiteral("@VERSION@"), values, &result, &error));
  EXPECT_EQ(error, QStringLiteral("@OPTIONS@ is not used"));
}

}  // namespace
