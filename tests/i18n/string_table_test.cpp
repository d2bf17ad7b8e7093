/*
 * Tests a string table built from a built-in list of texts and optionally overridden from a
 * language file. The texts are grouped in a fixed order, and each group's keys sit in one sorted,
 * upper-cased run of a shared index. Lookups by group and key ignore letter case and return the
 * no-string marker on a miss. Loading rebuilds the table from the built-in list first and only
 * then applies a file, so a file can change texts but never add groups or entries. The tests also
 * cover placeholder filling and the language-file fixture, which writes each file into its own
 * temporary folder.
 */
#include "i18n/string_table.h"
#include "i18n/builtin_texts.h"
#include "i18n/product.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A miss returns this marker, not an empty string; an empty value in a language file gives an
// empty text, so the tests can tell the two apart.
const QString kMissing = QString::fromLatin1(kNoStringError);

QString q(const char* text) { return QString::fromUtf8(text); }

// An empty path loads the built-in texts alone; a test further down checks that an empty path
// leaves them untouched.
StringTable builtinTable() {
  StringTable table;
  table.load(QString());
  return table;
}

TEST(StringTable, BuiltinGroupsInOrderWithTheirEntryCounts) {
  const StringTable table = builtinTable();
  const QStringList names = {q("MENU"),  q("GENERAL"),          q("MSG"),      q("DIALOG"), q("PREFERENCES"),
                             q("ABOUT"), q("CUSTOM-CONVERTER"), q("UNINSTALL")};
  // These counts sum to 335 (27+10+41+16+230+4+4+3), the number of entries the built-in list
  // yields.
  const int counts[] = {27, 10, 41, 16, 230, 4, 4, 3};
  ASSERT_EQ(table.groups().size(), names.size());
  // Group ranges are contiguous and the first entry has index 1, so each group must start right
  // after the previous group's last entry.
  int next = 1;
  for (qsizetype g = 0; g < names.size(); ++g) {
    const TextGroup& group = table.groups()[g];
    EXPECT_EQ(group.name, names[g]);
    EXPECT_EQ(group.first, next) << group.name.toStdString();
    EXPECT_EQ(group.last - group.first + 1, counts[g]) << group.name.toStdString();
    next = group.last + 1;
  }
  EXPECT_EQ(next - 1, 335);
}

// Each run is sorted, and each first-character slot points at the first key of its character.
TEST(StringTable, GroupsAreSortedWithFirstCharacterSlots) {
  const StringTable table = builtinTable();
  for (const TextGroup& group : table.groups()) {
    SCOPED_TRACE(group.name.toStdString());
    for (int i = group.first; i <= group.last; ++i) {
      const QString& key = table.keyAt(i);
      // Keys are stored upper-cased, which is what lets the lower-case lookups find them.
      EXPECT_EQ(key, key.toUpper());
      if (i > group.first) {
        EXPECT_LE(table.keyAt(i - 1), key);
      }
      // The first character's code indexes a 256-slot table. This holds for every built-in key; a
      // lookup whose key starts beyond 256 is tested as a miss.
      const int slot = group.firstCharacter[key[0].unicode()];
      EXPECT_GE(slot, group.first);
      EXPECT_LE(slot, i);
      EXPECT_EQ(table.keyAt(slot)[0], key[0]);
      // The slot must hold the first key with this character: the key just before it, if it is in
      // the group, starts with a different character.
      if (slot > group.first) {
        EXPECT_NE(table.keyAt(slot - 1)[0], key[0]);
      }
    }
    // A zero slot means no key of the group starts with that character; index 0 can serve as that
    // mark because entries start at 1.
    for (int code = 0; code < 256; ++code) {
      const int slot = group.firstCharacter[code];
      if (slot != 0) {
        EXPECT_EQ(table.keyAt(slot)[0].unicode(), code);
      }
    }
  }
}

// Every entry of the built-in list is found under its group and key, in any letter case.
TEST(StringTable, EveryBuiltinEntryIsFound) {
  const StringTable table = builtinTable();
  QString group;
  int entries = 0;
  // The built-in list is flat: a "_GROUP_" pair switches the current group, "_END_" stops the
  // list, and every other pair is one entry.
  for (const BuiltinText& pair : builtinTexts()) {
    const QString first = QStringView(pair.first).toString();
    const QString second = QStringView(pair.second).toString();
    if (first == q("_END_")) break;
    if (first == q("_GROUP_")) {
      group = second;
      continue;
    }
    ++entries;
    EXPECT_EQ(table.text(group, first), second) << group.toStdString() << "/" << first.toStdString();
    EXPECT_EQ(table.text(group.toLower(), first.toLower()), second) << first.toStdString();
  }
  // The marker pairs are not counted, so this count must match the 335 indices the groups cover.
  EXPECT_EQ(entries, 335);
}

TEST(StringTable, QuotedTexts) {
  struct Case {
    const char* group;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      // The console run's texts.
      {"General", "Preparing", "Preparing..."},
      {"General", "Importing", "Importing..."},
      {"General", "Converting", "Converting..."},
      {"Msg", "Import complete", "Import complete, new files added: %s1%"},
      {"Msg", "Files converted", "Files converted: %s1% of %s2%"},
      {"Msg", "Conversion complete", "Conversion complete"},
      {"Msg", "Conversion is not complete", "Conversion stopped"},
      {"Msg", "Empty input files", "No input file(s) found. Please, add valid file(s) and try again!"},
      {"Msg", "Unable to open file", "Unable to open the file: %s1%!"},
      {"Msg", "Unable to save file", "Unable to save the file: %s1%!"},
      // Multi-line texts.
      {"Msg", "Invalid output folder",
       "The following output folder is invalid or doesn't exist:\r\n%s1%\r\n\r\n"
       "Please, correct the output path and try again!"},
      {"Msg", "Ask continue to find",
       "No matches of %s1% found!\r\n\r\nDo you want to search from the start of the list?"},
      // The product title.
      {"Msg", "New Update Text",
       "A new version of Lumavane JPG to HDR is available! Are you ready to download it right now?"},
      {"Msg", "No Update Text",
       "There is no update of Lumavane JPG to HDR yet. You're using the most recent version."},
      // Letter case of group and key.
      {"msg", "ask break conversion", "Do you want to break the conversion?"},
      {"MENU", "save as", "Save As..."},
      {"custom-converter", "FROM", "From:"},
      // Each form of the Preferences texts.
      {"Preferences", "Medium", "Medium"},
      {"Preferences", "Language", "Language:"},
      {"Preferences", "RGB48HS", "RGB 48-bit (HS)"},
      {"Preferences", "Title", "Preferences..."},
      {"Dialog", "Import Progress", "Importing"},
      {"About", "Title", "About..."},
      {"Uninstall", "Uninstall Text", "Full Uninstall - Visit Uninstall Center"},
  };
  const StringTable table = builtinTable();
  for (const Case& c : cases)
    EXPECT_EQ(table.text(q(c.group), q(c.key)), q(c.text)) << c.group << "/" << c.key;
  // Ties the update text to product::kTitle itself rather than to the literal spelled out in the
  // case above.
  EXPECT_TRUE(table.text(q("Msg"), q("New Update Text")).contains(q(product::kTitle)));
}

TEST(StringTable, AbsentGroupsAndKeys) {
  struct Case {
    const char* group;
    const char* key;
  };
  // The keys are chosen to land next to real keys in sorted order, past a group's last key, on an
  // empty slot, or outside the slot table.
  const Case cases[] = {
      {"Msg", "Empty input file"},       // sorts just before "Empty input files"
      {"Msg", "Empty input filez"},      // between "Empty input files" and "Empty input folder"
      {"Menu", "Zoom"},                  // no key of the group starts with Z
      {"About", "From"},                 // a key of the next group only
      {"Dialog", "Title"},               // after the group's last key; the next group has it
      {"Uninstall", "Uninstall Texts"},  // after the last key of the table
      {"Menu", ""},                      // empty key
      {"Menu", "Жук"},                   // first character beyond the table's 256 slots
      {"Menus", "File"},                 // unknown group
      {"", "File"},
  };
  const StringTable table = builtinTable();
  for (const Case& c : cases)
    EXPECT_EQ(table.text(q(c.group), q(c.key)), kMissing) << c.group << "/" << c.key;
}

// An unknown group clears the cached group, so the next lookup scans the groups again.
TEST(StringTable, UnknownGroupBetweenLookupsOfKnownGroups) {
  const StringTable table = builtinTable();
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Warning"));
  EXPECT_EQ(table.text(q("Msgs"), q("Warning")), kMissing);
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Warning"));
  // Switching to another known group: Warning is a key of Msg only, so it must not be found
  // through Menu.
  EXPECT_EQ(table.text(q("Menu"), q("Exit")), q("Exit"));
  EXPECT_EQ(table.text(q("Menu"), q("Warning")), kMissing);
  EXPECT_EQ(table.text(q("msg"), q("warning")), q("Warning"));
}

TEST(FillPlaceholders, ReplacesInOrderIgnoringCase) {
  struct Case {
    const char* text;
    const char* s1;
    const char* s2;
    const char* s3;
    const char* s4;
    const char* expected;
  };
  // Placeholders are filled in the order %s1% to %s4%, and an empty argument leaves its
  // placeholder as it is. For example, "%s1%" with s1 "<%s2%>" becomes "<%s2%>", and s2 then gives
  // "<two>". In the next case, the text that s2 brings in is not filled again.
  const Case cases[] = {
      {"(%s1%/%s2%)", "3", "10", "", "", "(3/10)"},
      {"(%s1%/%s2%)", "3", "", "", "", "(3/%s2%)"},
      {"%S1% and %s1%", "x", "", "", "", "x and x"},
      {"%s4%%s3%%s2%%s1%", "a", "b", "c", "d", "dcba"},
      {"%s1%", "<%s2%>", "two", "", "", "<two>"},  // an earlier argument brings in a later placeholder
      {"%s2%", "x", "%s1%", "", "", "%s1%"},       // but not an earlier one
      {"no placeholders", "x", "y", "", "", "no placeholders"},
      {"", "x", "y", "z", "w", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fillPlaceholders(q(c.text), q(c.s1), q(c.s2), q(c.s3), q(c.s4)), q(c.expected)) << c.text;
  }
}

class LanguageFile : public ::testing::Test {
 protected:
  // Every call writes the same file name and truncates it, so one test can rewrite its file.
  // EXPECT is used here because ASSERT cannot return from a function that returns a value.
  QString write(const QByteArray& content) {
    const QString path = dir_.filePath(QStringLiteral("language.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
  }

  // Each test gets its own folder, which is removed together with the fixture.
  QTemporaryDir dir_;
};

TEST_F(LanguageFile, SectionInAnyCaseOverridesItsGroup) {
  StringTable table;
  // Covers comment lines, section names in any case, an empty value, a key and a section the table
  // does not have, and spaces around the value.
  table.load(
      write("; German\r\n"
            "[msg]\r\n"
            "Warning = Achtung\r\n"
            "error=\r\n"
            "Unknown key = ignored\r\n"
            "[Dialog]\r\n"
            "Cancel =  Abbrechen  \r\n"
            "[custom-converter]\r\n"
            "TITLE=Konverter finden\r\n"
            "[Nowhere]\r\n"
            "Warning = ignored\r\n"));
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Achtung"));
  EXPECT_EQ(table.text(q("Msg"), q("Error")), QString());  // empty value gives an empty text
  EXPECT_EQ(table.text(q("Msg"), q("Unknown key")), kMissing);
  EXPECT_EQ(table.text(q("Msg"), q("Conversion complete")), q("Conversion complete"));
  // Spaces after "=" are dropped, but trailing spaces are kept as part of the text.
  EXPECT_EQ(table.text(q("Dialog"), q("Cancel")), q("Abbrechen  "));
  EXPECT_EQ(table.text(q("Dialog"), q("OK")), q("OK"));
  EXPECT_EQ(table.text(q("Custom-Converter"), q("Title")), q("Konverter finden"));
  // The file changes texts only: the group count and the last index stay as they were built.
  EXPECT_EQ(table.groups().size(), 8);
  EXPECT_EQ(table.groups().last().last, 335);
}

TEST_F(LanguageFile, LineUnderAnotherSectionChangesNothing) {
  StringTable table;
  // A key is looked up only within its own section's group, so Warning under Menu neither changes
  // Msg nor adds an entry to Menu.
  table.load(write("[Menu]\r\nWarning = Achtung\r\n"));
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Warning"));
  EXPECT_EQ(table.text(q("Menu"), q("Warning")), kMissing);
}

TEST_F(LanguageFile, OneLineChangesBothMediumEntries) {
  StringTable table;
  // The file starts with a UTF-8 byte-order mark and uses bare LF line endings. Group 4 is
  // Preferences, which holds the key MEDIUM twice.
  table.load(write("\xEF\xBB\xBF[Preferences]\nmedium=Mittelgroß\n"));
  EXPECT_EQ(table.text(q("Preferences"), q("Medium")), q("Mittelgroß"));
  const TextGroup& group = table.groups()[4];
  int changed = 0;
  for (int i = group.first; i <= group.last; ++i) {
    if (table.keyAt(i) == q("MEDIUM")) {
      EXPECT_EQ(table.textAt(i), q("Mittelgroß"));
      ++changed;
    }
  }
  EXPECT_EQ(changed, 2);
}

TEST_F(LanguageFile, MissingOrUnreadableFileKeepsBuiltinTexts) {
  // A missing file, a directory and an empty path each leave the built-in texts in place.
  for (const QString& path : {dir_.filePath(q("absent.ini")), dir_.path(), QString()}) {
    StringTable table;
    table.load(path);
    EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Warning")) << path.toStdString();
    EXPECT_EQ(table.text(q("Preferences"), q("Medium")), q("Medium"));
  }
}

// Loading again rebuilds the table from the built-in list.
TEST_F(LanguageFile, ReloadWithoutFileRestoresEnglish) {
  StringTable table;
  table.load(write("[Msg]\r\nWarning = Achtung\r\n"));
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Achtung"));
  // A second load rebuilds from the built-in list, so the earlier file's override does not
  // survive.
  table.load(QString());
  EXPECT_EQ(table.text(q("Msg"), q("Warning")), q("Warning"));
  EXPECT_EQ(table.groups().size(), 8);
}

}  // namespace
