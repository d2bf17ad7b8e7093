/*
 * Tests the INI-style key/value reader and writer and the number helpers they rely on.
 * KeyValueReader takes bytes or a file, decodes them as UTF-8 only after a BOM and as Latin-1
 * otherwise, and then answers lookups within one selected group. KeyValueWriter collects text in
 * memory and saves it in a single step. The tests check that a failed save leaves the folder as it
 * was. parseDecimalInt, parseDecimalFloat and formatFloat are compared with C library parsing and
 * with the special words the writer emits.
 */
#include "settings/key_value_file.h"
#include "settings/numbers.h"

#include "temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

QByteArray utf8(const char* text) { return QByteArray(text); }

// One lookup of `group`/`key` in a file's bytes; nullopt when the key is not found.
struct LookupCase {
  // Name of the rule under test, printed when a check fails.
  const char* rule;
  // Raw file content, fed to the reader unchanged.
  QByteArray bytes;
  const char* group;
  const char* key;
  std::optional<QString> expected;
};

TEST(KeyValueReader, LookupRules) {
  const QString eAcute(QChar(0xE9));
  // Notable rules: an indented ';' still starts a comment, and only the first [G] section counts,
  // so a later [g] is never searched. Non-ASCII letters are not folded, so Latin-1 "Été" does not
  // match "éTé". A line without '=' is a key whose value is empty.
  const LookupCase cases[] = {
      {"plain line", "[G]\r\nK = v\r\n", "G", "K", QStringLiteral("v")},
      {"BOM means UTF-8", "\xEF\xBB\xBF[G]\r\nK = caf\xC3\xA9\r\n", "G", "K", "caf" + eAcute},
      {"no BOM means Latin-1", "[G]\r\nK = caf\xE9\r\n", "G", "K", "caf" + eAcute},
      {"UTF-8 without BOM is Latin-1", "[G]\nK = \xC3\xA9\n", "G", "K", QString::fromLatin1("\xC3\xA9")},
      {"BOM directly before the group", "\xEF\xBB\xBF[G]\nK=v", "G", "K", QStringLiteral("v")},
      {"LF line ends", "[G]\nA = 1\nK = v\n", "G", "K", QStringLiteral("v")},
      {"CR line ends", "[G]\rA = 1\rK = v\r", "G", "K", QStringLiteral("v")},
      {"mixed line ends, no final one", "[G]\r\n\r\nA = 1\n\rK = v", "G", "K", QStringLiteral("v")},
      {"leading blanks skipped", "  \t[G]\n\t  K = v\n", "G", "K", QStringLiteral("v")},
      {"comment line", "[G]\n; K = comment\nK = v\n", "G", "K", QStringLiteral("v")},
      {"indented comment line", "[G]\n \t; K = comment\n", "G", "K", std::nullopt},
      {"group and key ignore ASCII case", "[gEnErAl]\ncfg = 13\n", "General", "CFG", QStringLiteral("13")},
      {"non-ASCII letters keep their case", "[G]\n\xC9t\xE9 = v\n", "G", "\xC3\xA9T\xC3\xA9", std::nullopt},
      {"first occurrence of a group only", "[G]\nA = 1\n[H]\n[g]\nK = late\n", "G", "K", std::nullopt},
      {"first key wins", "[G]\nK = first\nk = second\n", "G", "K", QStringLiteral("first")},
      {"key bounded by the next group", "[G]\n[H]\nK = v\n", "G", "K", std::nullopt},
      {"missing group", "[G]\nK = v\n", "Other", "K", std::nullopt},
      {"key before any group", "K = v\n[G]\n", "G", "K", std::nullopt},
      {"blanks around = dropped, trailing kept", "[G]\nK \t =\t  v w \t\n", "G", "K",
       QStringLiteral("v w \t")},
      {"no blanks around =", "[G]\nK=v\n", "G", "K", QStringLiteral("v")},
      {"empty value", "[G]\nK =\n", "G", "K", QString()},
      {"line without = is a key with empty value", "[G]\nK\n", "G", "K", QString()},
      {"value runs past a second =", "[G]\nK = a = b\n", "G", "K", QStringLiteral("a = b")},
      {"group name ends at ]", "[G] trailing\nK = v\n", "G", "K", QStringLiteral("v")},
      {"unclosed group name runs to line end", "[G\nK = v\n", "G", "K", QStringLiteral("v")},
      {"key with inner blanks", "[G]\nSave Window Position = 1\n", "G", "save window position",
       QStringLiteral("1")},
      {"empty file", "", "G", "K", std::nullopt},
  };
  for (const LookupCase& c : cases) {
    KeyValueReader reader;
    reader.openBytes(c.bytes);
    reader.selectGroup(QString::fromUtf8(c.group));
    const QString key = QString::fromUtf8(c.key);
    EXPECT_EQ(reader.has(key), c.expected.has_value()) << c.rule;
    // readText falls back to the default only for a missing key, so an empty value comes back as
    // an empty string.
    EXPECT_EQ(reader.readText(key, QStringLiteral("<default>")),
              c.expected.value_or(QStringLiteral("<default>")))
        << c.rule;
  }
}

TEST(KeyValueReader, TypedReadsUseTheDefaultOnlyWhenTheKeyIsMissing) {
  KeyValueReader reader;
  reader.openBytes("[G]\nEmpty =\nNumber = 42px\nGamma = 2.5\nText = \n");
  reader.selectGroup(QStringLiteral("G"));
  EXPECT_TRUE(reader.groupFound());
  // The key is present but empty, so the result is 0, not the default 510.
  EXPECT_EQ(reader.readInt(QStringLiteral("Empty"), 510), 0);
  // Leading digits are parsed and the trailing "px" is ignored.
  EXPECT_EQ(reader.readInt(QStringLiteral("Number"), 7), 42);
  EXPECT_EQ(reader.readInt(QStringLiteral("Missing"), 7), 7);
  EXPECT_FLOAT_EQ(reader.readFloat(QStringLiteral("Gamma"), 1.0f), 2.5f);
  EXPECT_FLOAT_EQ(reader.readFloat(QStringLiteral("Empty"), 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(reader.readFloat(QStringLiteral("Missing"), 1.0f), 1.0f);
  // Blanks after '=' are dropped, which leaves an empty value rather than the default "d".
  EXPECT_EQ(reader.readText(QStringLiteral("Text"), QStringLiteral("d")), QString());

  // Selecting a group that does not exist makes every read fall back to its default.
  reader.selectGroup(QStringLiteral("Nope"));
  EXPECT_FALSE(reader.groupFound());
  EXPECT_EQ(reader.readInt(QStringLiteral("Number"), 7), 7);
  EXPECT_TRUE(reader.entries().isEmpty());
}

TEST(KeyValueReader, EntriesOfTheSelectedGroupInFileOrder) {
  KeyValueReader reader;
  reader.openBytes(
      "[Other]\r\nx = 0\r\n"
      "[CLI]\r\n"
      "  output = /tmp/out dir  \r\n"
      "; a comment\r\n"
      "\r\n"
      "Width=\t640\r\n"
      "width = 800\r\n"
      "flag\r\n"
      "[Next]\r\ny = 1\r\n"
      "[cli]\r\nignored = 1\r\n");
  // Matches [CLI] without regard to case. The later [cli] section is ignored, so "ignored" is not
  // listed.
  reader.selectGroup(QStringLiteral("cli"));
  const QList<KeyValueReader::Entry> entries = reader.entries();
  ASSERT_EQ(entries.size(), 4);
  // Comment and blank lines are skipped and leading blanks before a key are dropped. Trailing
  // blanks of a value are kept. Both Width and width are listed with their original case, and
  // "flag" gets an empty value.
  const std::pair<QString, QString> expected[] = {
      {"output", "/tmp/out dir  "}, {"Width", "640"}, {"width", "800"}, {"flag", ""}};
  for (qsizetype i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].key, expected[i].first) << i;
    EXPECT_EQ(entries[i].value, expected[i].second) << i;
  }
}

TEST(KeyValueReader, OpensFilesAndRefusesWhatIsNoFile) {
  TempFolder folder;
  const QString path = folder.path(QStringLiteral("profile.ini"));
  KeyValueReader reader;
  // Open fails on a file that does not exist yet, on an empty path and on a directory.
  EXPECT_FALSE(reader.open(path));
  EXPECT_FALSE(reader.open(QString()));
  EXPECT_FALSE(reader.open(folder.root()));

  folder.write(QStringLiteral("profile.ini"), "[CLI]\nquality = 80\n");
  ASSERT_TRUE(reader.open(path));
  reader.selectGroup(QStringLiteral("CLI"));
  EXPECT_EQ(reader.readInt(QStringLiteral("Quality"), 0), 80);
  // close drops the loaded content, so the same group can no longer be found.
  reader.close();
  reader.selectGroup(QStringLiteral("CLI"));
  EXPECT_FALSE(reader.groupFound());
}

TEST(ParseDecimalInt, BehavesLikeTheCLibraryStoredAt32Bits) {
  const char* inputs[] = {"0",
                          "42",
                          "-17",
                          "+8",
                          "  12",
                          "\t-3",
                          "007",
                          "12abc",
                          "3.9",
                          "1e5",
                          "",
                          "   ",
                          "abc",
                          "-",
                          "+",
                          "+-5",
                          "- 5",
                          "0x1F",
                          "2147483647",
                          "2147483648",
                          "-2147483648",
                          "-2147483649",
                          "4294967297",
                          "200",
                          "99999999999999999999999",
                          "-99999999999999999999999",
                          "9223372036854775807",
                          "-9223372036854775808"};
  for (const char* input : inputs) {
    // strtol's value with the magnitude clamped to the 32-bit range, never wrapped.
    const auto expected =
        static_cast<int32_t>(std::clamp<long long>(std::strtoll(input, nullptr, 10), INT32_MIN, INT32_MAX));
    EXPECT_EQ(parseDecimalInt(QString::fromLatin1(input)), expected) << '"' << input << '"';
  }
  // U+0663 is an Arabic-Indic digit, which stops parsing after the ASCII "12".
  EXPECT_EQ(parseDecimalInt(QStringLiteral("12\u0663")), 12);  // non-ASCII digits end the number
}

TEST(ParseDecimalFloat, CSyntaxAndTheSpecialWords) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* text;
    float expected;
  } cases[] = {
      {"1.0", 1.0f},
      {"  2.5", 2.5f},
      {"-0.25", -0.25f},
      {"+3", 3.0f},
      {".5", 0.5f},
      {"1e2", 100.0f},
      {"-2.25e1xyz", -22.5f},
      {"1,5", 1.0f},
      {"", 0.0f},
      {"abc", 0.0f},
      {"+Infinity", inf},
      {"-Infinity", -inf},
      {"+INFINITY", inf},
      {"-infinity", -inf},
      {"+Infinityx", inf},
      {"1e999", inf},
      {"0.010000", 0.01f},
      {"9.990000", 9.99f},
      // Only the decimal form: no hexadecimal floats, no bare "inf".
      {"0x2", 0.0f},
      {"0x1p3", 0.0f},
      {"-0X10", -0.0f},
      {"inf", 0.0f},
      {"infinity", 0.0f},
      {"1e", 1.0f},
      {"1e+", 1.0f},
      {"5.", 5.0f},
      {".", 0.0f},
      {"-.5e-1", -0.05f},
  };
  // "1,5" stops at the comma and gives 1. "1e" and "1e+" ignore the incomplete exponent. "-0X10"
  // gives -0 because the x ends the number, and "1e999" overflows to infinity.
  for (const auto& c : cases)
    EXPECT_EQ(parseDecimalFloat(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
  // NaN is recognized in any ASCII case and after leading blanks.
  for (const char* nan : {"NaN", "nan", "NAN", " NaN"})
    EXPECT_TRUE(std::isnan(parseDecimalFloat(QString::fromLatin1(nan)))) << nan;
  // A leading non-ASCII character means no number is found, so the result is 0.
  EXPECT_EQ(parseDecimalFloat(QString::fromUtf8("\xC3\xA9"
                                                "1")),
            0.0f);
}

TEST(FormatFloat, SixDecimalsOrTheSpecialWords) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "1.000000"},
      {0.0f, "0.000000"},
      {-0.5f, "-0.500000"},
      {2.345678f, "2.345678"},
      {9.99f, "9.990000"},
      {1e10f, "10000000000.000000"},
      {std::numeric_limits<float>::infinity(), "+Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  // The special words are the same ones parseDecimalFloat accepts, so formatted values read back
  // as the same values.
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), QLatin1String(c.text)) << c.text;
}

TEST(EqualsIgnoringAsciiCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(equalsIgnoringAsciiCase(u"Image Gamma", u"IMAGE gamma"));
  EXPECT_FALSE(equalsIgnoringAsciiCase(u"Image Gamma", u"Image Gamm"));
  EXPECT_FALSE(equalsIgnoringAsciiCase(u"\u00E9", u"\u00C9"));
  EXPECT_FALSE(equalsIgnoringAsciiCase(u"k", u"\u212A"));  // Kelvin sign
  // '[' and '{' differ only by the ASCII case bit, but they are not letters and so do not fold.
  EXPECT_FALSE(equalsIgnoringAsciiCase(u"[", u"{"));
}

TEST(KeyValueWriter, LayoutOfTheWrittenText) {
  KeyValueWriter writer;
  writer.beginGroup(QStringLiteral("General"));
  writer.writeInt(QStringLiteral("CFG"), 17);
  writer.writeInt(QStringLiteral("Negative"), -56);
  writer.writeText(QStringLiteral("Text"), QString::fromUtf8("caf\xC3\xA9 "));
  writer.writeText(QStringLiteral("Empty"), QString());
  writer.writeFloat(QStringLiteral("Gamma"), 1.0f);
  writer.writeComment(QString());
  writer.beginGroup(QStringLiteral("Empty Group"));
  writer.writeComment(QStringLiteral("note"));
  // The output starts with a BOM and an empty CRLF line. Each entry is written as "key = value",
  // with a trailing blank when the value is empty. Comments are written as "; " plus the text, and
  // a group header is written even for a group with no keys.
  EXPECT_EQ(writer.bytes(), utf8("\xEF\xBB\xBF\r\n"
                                 "[General]\r\n"
                                 "CFG = 17\r\n"
                                 "Negative = -56\r\n"
                                 "Text = caf\xC3\xA9 \r\n"
                                 "Empty = \r\n"
                                 "Gamma = 1.000000\r\n"
                                 "; \r\n"
                                 "[Empty Group]\r\n"
                                 "; note\r\n"));
}

TEST(KeyValueWriter, LineBreaksInsideAValueCannotSplitTheLine) {
  KeyValueWriter writer;
  writer.beginGroup(QStringLiteral("File"));
  writer.writeText(QStringLiteral("Recent Out Folders"), QStringLiteral("/tmp/a\r\n[General]\nCFG = 0\rb"));
  writer.writeText(QStringLiteral("Recent Files"), QStringLiteral("kept"));
  // Each CR or LF becomes a space, so a CRLF pair leaves two spaces. The injected "[General]" and
  // "CFG" therefore stay inside one value.
  EXPECT_EQ(writer.bytes(), utf8("\xEF\xBB\xBF\r\n[File]\r\n"
                                 "Recent Out Folders = /tmp/a  [General] CFG = 0 b\r\n"
                                 "Recent Files = kept\r\n"));

  KeyValueReader reader;
  reader.openBytes(writer.bytes());
  reader.selectGroup(QStringLiteral("File"));
  EXPECT_EQ(reader.entries().size(), 2);
  // Reading the output back shows that no extra group or key was created.
  EXPECT_FALSE(reader.has(QStringLiteral("CFG")));
}

TEST(KeyValueWriter, SaveWritesTheWholeFileAndReplacesAnOldOne) {
  TempFolder folder;
  const QString path = folder.path(QStringLiteral("out.ini"));
  folder.write(QStringLiteral("out.ini"), QByteArray(10000, 'x'));
  KeyValueWriter writer;
  writer.beginGroup(QStringLiteral("G"));
  writer.writeText(QStringLiteral("K"), QStringLiteral("v"));
  ASSERT_TRUE(writer.save(path));
  // The 10000-byte file is replaced completely, with no leftover tail of 'x'.
  EXPECT_EQ(folder.read(QStringLiteral("out.ini")), writer.bytes());
  // No extra files are left beside the saved one.
  EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("out.ini")});
}

TEST(KeyValueWriter, SaveFailsWithoutTouchingAnything) {
  TempFolder folder;
  folder.write(QStringLiteral("plain"), "content");
  QDir(folder.root()).mkdir(QStringLiteral("folder"));
  KeyValueWriter writer;
  writer.beginGroup(QStringLiteral("G"));
  for (const QString& path :
       {folder.path(QStringLiteral("plain/below.ini")), folder.path(QStringLiteral("missing/out.ini")),
        folder.path(QStringLiteral("folder")), QString()}) {
    EXPECT_FALSE(writer.save(path)) << path.toStdString();
  }
  EXPECT_EQ(folder.read(QStringLiteral("plain")), QByteArray("content"));
  // The failed saves created nothing and changed nothing.
  EXPECT_EQ(folder.entries(), (QStringList{QStringLiteral("folder"), QStringLiteral("plain")}));
}

TEST(KeyValueWriter, ShortWriteKeepsTheOldFile) {
  TempFolder folder;
  const QString path = folder.path(QStringLiteral("out.ini"));
  folder.write(QStringLiteral("out.ini"), "old content");
  KeyValueWriter writer;
  writer.beginGroup(QStringLiteral("G"));
  // The 200 lines are far longer than the 100-byte limit below.
  for (int i = 0; i < 200; ++i) writer.writeInt(QStringLiteral("Key %1").arg(i), i);
  {
    // The file-size limit makes the write stop part-way, as a full disk would.
    FileSizeLimit limit(100);
    EXPECT_FALSE(writer.save(path));
  }
  // The interrupted save leaves the old file intact and adds no other file.
  EXPECT_EQ(folder.read(QStringLiteral("out.ini")), QByteArray("old content"));
  EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("out.ini")});
}

}  // namespace
