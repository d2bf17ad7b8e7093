/*
 * Checks how Settings are written to and read from config.ini. saveConfig writes the bytes
 * configFileBytes builds, and loadConfig reads them back through the field table, applying
 * defaults, layout upgrades and range checks. Comparisons go through fieldText, which renders any
 * field as the text the file would hold, so fields of every type compare the same way, and
 * settingFields() lets a test walk all of them. The ConfigFile fixture owns a TempFolder and
 * points settings.configPath at its config.ini. kEnv fixes the environment the defaults depend on,
 * including the time that a missing Update Date takes.
 */
#include "settings/config_file.h"

#include "settings/fields.h"
#include "settings/key_value_file.h"
#include "support/field_text.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace {

const DefaultsEnvironment kEnv{1920, 1080, 1700000000};

// Any field by group and key as the text the file would hold.
QString fieldText(const Settings& settings, const QString& group, const QString& key) {
  // A misspelt group or key gives a marker text that fails the comparison, instead of
  // dereferencing null.
  const SettingField* field = findSettingField(group, key);
  // The global qualification reaches the two-argument fieldText that renders a SettingField.
  return field == nullptr ? QStringLiteral("<no such field>") : ::fieldText(settings, *field);
}

Settings graphicalDefaults() {
  Settings settings;
  // These are the values that a file which cannot be opened must load as.
  applyDefaults(settings, false, kEnv);
  return settings;
}

class ConfigFile : public ::testing::Test {
 protected:
  ConfigFile() { settings.configPath = folder.path(QStringLiteral("config.ini")); }

  // Loads `bytes` as config.ini into a record that holds unrelated values beforehand.
  Settings load(const QByteArray& bytes) {
    folder.write(QStringLiteral("config.ini"), bytes);
    Settings loaded;
    // The stale value, which the file never mentions, shows that loadConfig replaces every field
    // and not just the keys it finds.
    loaded.watermark.text = QStringLiteral("stale");
    // loadConfig reads from configPath, so the fixture's path is copied in.
    loaded.configPath = settings.configPath;
    loadConfig(loaded, kEnv);
    return loaded;
  }

  QByteArray saved() const { return folder.read(QStringLiteral("config.ini")); }

  TempFolder folder;
  Settings settings;
};

TEST_F(ConfigFile, SavedDefaultsMatchTheReferenceFileByteForByte) {
  QFile reference(QStringLiteral(QUILLET_TEST_DATA_DIR "/config_defaults.ini"));
  ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
  // Any change to a default, to the key order or to the line format shows up as a byte difference
  // from the reference file.
  applyDefaults(settings, false, kEnv);
  ASSERT_TRUE(saveConfig(settings));
  EXPECT_EQ(saved(), reference.readAll());
}

TEST_F(ConfigFile, SavingTwiceOrSavingWhatWasLoadedGivesIdenticalBytes) {
  applyDefaults(settings, false, kEnv);
  // Non-ASCII text with trailing blanks, a float with no exact binary form and a negative 8-bit
  // value test the writer's formatting.
  settings.watermark.text = QString::fromUtf8(
      "\xC2\xA9 %yyyy% Ren\xC3\xA9"
      "e  ");
  settings.adjustment.imageGamma = 0.3f;
  settings.advanced.outFoldersNumber = -56;
  ASSERT_TRUE(saveConfig(settings));
  const QByteArray first = saved();
  ASSERT_TRUE(saveConfig(settings));
  EXPECT_EQ(saved(), first);

  // Loading and then saving must reproduce the file, so every written value has to parse back to
  // the same text.
  Settings loaded = load(first);
  ASSERT_TRUE(saveConfig(loaded));
  EXPECT_EQ(saved(), first);
}

TEST_F(ConfigFile, ValuesAsRead) {
  // Without a byte order mark the bytes are read as Latin-1, and with one as UTF-8; group and key
  // names match regardless of case. 8-bit fields keep the low byte as signed, so 200 reads as 200
  // − 256 = −56 and 257 as 1, while a 32-bit field keeps 200. Numbers come from their leading
  // digits, so 640px is 640 and wide is 0, and out-of-range values are not clamped. For
  // duplicates, the first key and the first group header win, so an X under a repeated [Window]
  // takes its default of 100.
  const struct {
    const char* rule;
    QByteArray bytes;
    const char* group;
    const char* key;
    QString expected;
  } cases[] = {
      {"Latin-1 without BOM", "[Watermark]\r\nText = caf\xE9\r\n", "Watermark", "Text",
       QString::fromUtf8("caf\xC3\xA9")},
      {"UTF-8 with BOM", "\xEF\xBB\xBF\r\n[Watermark]\r\nText = caf\xC3\xA9\r\n", "Watermark", "Text",
       QString::fromUtf8("caf\xC3\xA9")},
      {"lower-case group and key", "[general]\r\ncfg = 13\r\n", "General", "CFG", "13"},
      {"empty number is 0, not the default", "[Window]\r\nWidth =\r\n", "Window", "Width", "0"},
      {"missing key takes the default", "[Window]\r\nWidth =\r\n", "Window", "Height", "260"},
      {"8-bit field keeps the low byte", "[Advanced]\r\nOut Folders Number = 200\r\n", "Advanced",
       "Out Folders Number", "-56"},
      {"8-bit field, 257", "[General]\r\nSave Window Position = 257\r\n", "General", "Save Window Position",
       "1"},
      {"32-bit field keeps the whole number", "[Watermark]\r\nText Opacity = 200\r\n", "Watermark",
       "Text Opacity", "200"},
      {"leading number of garbage", "[Window]\r\nWidth = 640px\r\n", "Window", "Width", "640"},
      {"garbage without digits", "[Window]\r\nWidth = wide\r\n", "Window", "Width", "0"},
      {"empty string is empty, not the default", "[Watermark]\r\nFont =\r\n", "Watermark", "Font", ""},
      {"trailing blanks kept", "[Watermark]\r\nFont = Arial  \r\n", "Watermark", "Font", "Arial  "},
      {"gamma", "[Adjustment]\r\nImage Gamma = 2.2\r\n", "Adjustment", "Image Gamma", "2.200000"},
      {"gamma -Infinity", "[Adjustment]\r\nImage Gamma = -INFINITY\r\n", "Adjustment", "Image Gamma",
       "-Infinity"},
      {"gamma NaN", "[Adjustment]\r\nImage Gamma = nan\r\n", "Adjustment", "Image Gamma", "NaN"},
      {"missing gamma", "[Adjustment]\r\n", "Adjustment", "Image Gamma", "1.000000"},
      {"out-of-range values stay", "[Output]\r\nJPG Quality = 500\r\n", "Output", "JPG Quality", "500"},
      {"first key wins", "[Window]\r\nX = 5\r\nX = 6\r\n", "Window", "X", "5"},
      {"only the first group counts", "[Window]\r\n[Window]\r\nX = 5\r\n", "Window", "X", "100"},
      {"key of another group", "[General]\r\nX = 5\r\n", "Window", "X", "100"},
      {"missing date is now", "[General]\r\n", "General", "Update Date", "1700000000"},
      {"missing string default", "[General]\r\n", "Watermark", "Text", defaultWatermarkText()},
  };
  // Each case loads into a fresh record, and loading must leave configPath as it was.
  for (const auto& c : cases) {
    const Settings loaded = load(c.bytes);
    EXPECT_EQ(fieldText(loaded, QString::fromLatin1(c.group), QString::fromLatin1(c.key)), c.expected)
        << c.rule;
    EXPECT_EQ(loaded.configPath, settings.configPath) << c.rule;
  }
}

TEST_F(ConfigFile, OlderLayoutsAreUpgraded) {
  // As the table shows, layouts 9 and 10 and a file without a CFG key append .%ext% to the
  // filename mask unless it already holds %ext%. The match is case-sensitive, so %EXT% doesn't
  // count. Layout 13 and a file without CFG turn RAW Load As 1 into 3, while layout 14 leaves it.
  // At layout 9, −2 reads as 0.
  const struct {
    const char* cfgLine;  // nullptr: no CFG key, layout 0
    const char* mask;
    int rawLoadAs;
    const char* expectedMask;
    int expectedRawLoadAs;
  } cases[] = {
      {"CFG = 10", "%filename%", 0, "%filename%.%ext%", 0},
      {"CFG = 10", "%filename%_%ext%", 0, "%filename%_%ext%", 0},
      {"CFG = 10", "%filename%.%EXT%", 0, "%filename%.%EXT%.%ext%", 0},
      {"CFG = 11", "%filename%", 0, "%filename%", 0},
      {"CFG = 13", "%filename%", 1, "%filename%", 3},
      {"CFG = 13", "%filename%", 0, "%filename%", 0},
      {"CFG = 14", "%filename%", 1, "%filename%", 1},
      {"CFG = 17", "", 3, "", 3},
      {nullptr, "%filename%", 1, "%filename%.%ext%", 3},
      {"CFG = 9", "", -2, ".%ext%", 0},
  };
  for (const auto& c : cases) {
    // Each case builds a minimal file that holds only the keys the upgrades look at.
    QByteArray bytes = "[General]\r\n";
    if (c.cfgLine != nullptr) bytes += QByteArray(c.cfgLine) + "\r\n";
    bytes += "[Input]\r\nRAW Load As = " + QByteArray::number(c.rawLoadAs) + "\r\n";
    bytes += "[Advanced]\r\nFilename Mask = " + QByteArray(c.mask) + "\r\n";
    const Settings loaded = load(bytes);
    const std::string label = std::string(c.cfgLine ? c.cfgLine : "no CFG") + " / " + c.mask;
    EXPECT_EQ(loaded.advanced.filenameMask, QString::fromLatin1(c.expectedMask)) << label;
    EXPECT_EQ(loaded.input.rawLoadAs, c.expectedRawLoadAs) << label;
  }
}

TEST_F(ConfigFile, EmptyFileReadsEveryDefaultButOpensTheWindowAt100) {
  // An empty file and one with only an unknown group both count as present. Unlike a file that
  // cannot be opened, CFG reads as 0 and the window opens at 100, 100.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF\r\n[Unknown]\r\nX = 1\r\n")}) {
    const Settings loaded = load(bytes);
    Settings expected = graphicalDefaults();
    expected.general.cfg = 0;
    expected.window.x = 100;
    expected.window.y = 100;
    for (const SettingField& field : settingFields())
      EXPECT_EQ(fieldText(loaded, field), fieldText(expected, field)) << field.group << '/' << field.key;
  }
}

TEST_F(ConfigFile, FileThatCannotBeOpenedGivesTheDefaults) {
  // A missing file, a folder and an empty path are the three ways the open can fail here.
  QDir(folder.root()).mkdir(QStringLiteral("folder"));
  for (const QString& path :
       {folder.path(QStringLiteral("missing.ini")), folder.path(QStringLiteral("folder")), QString()}) {
    Settings loaded;
    loaded.configPath = path;
    // Setting non-default values beforehand shows that a failed open still resets every field.
    loaded.window.width = 1;
    loaded.transform.keepAspectRatio = 0;
    loadConfig(loaded, kEnv);
    const Settings expected = graphicalDefaults();
    for (const SettingField& field : settingFields())
      EXPECT_EQ(fieldText(loaded, field), fieldText(expected, field))
          << field.key << " at " << path.toStdString();
    EXPECT_EQ(loaded.configPath, path);
  }
}

TEST_F(ConfigFile, WindowKeysOnlyWhenTheWindowPositionIsSaved) {
  applyDefaults(settings, false, kEnv);
  settings.general.saveWindowPosition = 0;
  settings.window.width = 800;
  ASSERT_TRUE(saveConfig(settings));
  // With the position not saved, the [Window] group is written empty, closed by the same ; line as
  // the other groups, so the 800 is not stored.
  EXPECT_TRUE(saved().contains("Save Window Position = 0\r\n; \r\n[Window]\r\n; \r\n[Interface]\r\n"));

  // On reload the window therefore takes its default width of 510 and the position 100, 100.
  const Settings loaded = load(saved());
  EXPECT_EQ(loaded.general.saveWindowPosition, 0);
  EXPECT_EQ(loaded.window.width, 510);
  EXPECT_EQ(loaded.window.x, 100);
  EXPECT_EQ(loaded.window.y, 100);
}

TEST_F(ConfigFile, SaverWritesLayout17AndDropsUnknownAndRetiredKeys) {
  const Settings loaded = load(
      "[General]\r\nCFG = 5\r\nUnknown = 1\r\n"
      "[Window]\r\nHide Passwords = 1\r\nShow Single Password = 1\r\nShow Password List = 1\r\n"
      "Show Character Set = 1\r\nShow Advanced Options = 1\r\n"
      "[File]\r\nTxtFields = 3\r\nCsvDelimiter = ;\r\n"
      "[Extra]\r\nKey = value\r\n");
  // CFG = 5 is kept as it was read, but saving writes layout 17. Unknown keys, retired window keys
  // and whole unknown groups are not carried over.
  EXPECT_EQ(loaded.general.cfg, 5);
  ASSERT_TRUE(saveConfig(loaded));
  const QByteArray bytes = saved();
  EXPECT_TRUE(bytes.contains("\r\nCFG = 17\r\n"));
  for (const char* gone : {"CFG = 5", "Unknown", "Password", "Character Set", "Advanced Options", "TxtFields",
                           "CsvDelimiter", "[Extra]"})
    EXPECT_FALSE(bytes.contains(gone)) << gone;
}

TEST_F(ConfigFile, LeadingBlanksOfAStringAreLostOnReload) {
  applyDefaults(settings, false, kEnv);
  settings.watermark.text = QStringLiteral("  two before, two after  ");
  ASSERT_TRUE(saveConfig(settings));
  // The saver writes leading blanks after the equals sign, but the reader trims them while keeping
  // trailing ones, so such text changes on reload.
  EXPECT_TRUE(saved().contains("\r\nText =   two before, two after  \r\n"));
  EXPECT_EQ(load(saved()).watermark.text, QStringLiteral("two before, two after  "));
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  folder.write(QStringLiteral("config.ini"), "[General]\r\nCFG = 17\r\n");
  applyDefaults(settings, false, kEnv);
  {
    FileSizeLimit limit(100);  // the write stops part-way, as on a full disk
    EXPECT_FALSE(saveConfig(settings));
  }
  // The old file stays untouched, and nothing else is left in the folder.
  EXPECT_EQ(saved(), QByteArray("[General]\r\nCFG = 17\r\n"));
  EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("config.ini")});

  // A path below a regular file, one in a missing folder and an empty path must all fail without
  // creating anything.
  for (const QString& path : {folder.path(QStringLiteral("config.ini/below.ini")),
                              folder.path(QStringLiteral("missing/config.ini")), QString()}) {
    settings.configPath = path;
    EXPECT_FALSE(saveConfig(settings)) << path.toStdString();
  }
  EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("config.ini")});
}

TEST_F(ConfigFile, EveryWrittenFieldSurvivesARoundTrip) {
  applyDefaults(settings, false, kEnv);
  int index = 0;
  for (const SettingField& field : settingFields()) {
    ++index;
    // Gives every field a value unlike its default. Strings get non-ASCII text, the separators ; =
    // [ ] and a trailing blank, but no leading blank, since those are lost on reload. Floats get
    // 2.5, and 8-bit fields get −10 − index % 100, which stays between −10 and −109. Every other
    // field gets ±(index × 1001 + 7), a different value for each field.
    std::visit(
        [&](auto* value) {
          using T = std::remove_pointer_t<decltype(value)>;
          if constexpr (std::is_same_v<T, QString>)
            *value = QString::fromUtf8("Wert %1 \xC3\xA9\xE6\x97\xA5 ;=[x] ").arg(index);
          else if constexpr (std::is_same_v<T, float>)
            *value = 2.5f;
          else if constexpr (std::is_same_v<T, int8_t>)
            *value = static_cast<int8_t>(-10 - index % 100);
          else
            *value = index % 2 ? -(index * 1001 + 7) : index * 1001 + 7;
        },
        field.get(settings));
  }
  settings.general.cfg = 3;  // the file always says 17, so no upgrade applies on reload
  ASSERT_TRUE(saveConfig(settings));

  Settings loaded;
  loaded.configPath = settings.configPath;
  loadConfig(loaded, kEnv);

  // With the format lists {"jpg"} and {"hdr"} only `Output/HDR BPP` of the per-format keys is
  // written; the others come back at their defaults.
  const Settings defaults = graphicalDefaults();
  for (const SettingField& field : settingFields()) {
    const QString group = QString::fromLatin1(field.group), key = QString::fromLatin1(field.key);
    // Per-format keys of formats that are not in the lists are not written, so they load as
    // defaults.
    const bool perFormat = (group == "Input" || group == "Output") && key != "Format" && key != "HDR BPP";
    const Settings& expected = perFormat ? defaults : settings;
    // The HDR group's values are range-checked on load (HdrValuesOutOfRange...).
    if (group == "HDR") continue;
    // CFG is always written as 17, whatever the record holds.
    if (group == "General" && key == "CFG")
      EXPECT_EQ(loaded.general.cfg, 17);
    else
      EXPECT_EQ(fieldText(loaded, field), fieldText(expected, field)) << field.group << '/' << field.key;
  }
}

TEST(ConfigFileBytes, PerFormatKeysFollowTheFormatLists) {
  Settings settings;
  applyDefaults(settings, false, kEnv);
  // xyz writes no keys, and each group ends with a ; line.
  const QByteArray bytes = configFileBytes(settings, {"raw", "xyz", "dds"}, {"tiff", "jpg", "hdr"});
  EXPECT_TRUE(bytes.contains(
      "[Input]\r\nFormat = jpg\r\nRAW Load As = 0\r\nRAW Header Size = 0\r\nRAW Image Width = 0\r\n"
      "RAW Image Height = 0\r\nRAW Tone Mapping = 2\r\nDDS Load As = 0\r\n; \r\n"));
  EXPECT_TRUE(bytes.contains(
      "[Output]\r\nFormat = hdr\r\nTIFF BPP = 0\r\nTIFF Compression = 0\r\nTIFF Color Model = 0\r\n"
      "JPG BPP = 0\r\nJPG Quality = 95\r\nJPG Chroma = 0\r\nJPG Save As = 0\r\nHDR BPP = 0\r\n; \r\n"));
}

TEST(ConfigFileBytes, EveryFormatListedWritesEveryPerFormatFieldOnce) {
  const QStringList inputs{"dds", "gif", "ico", "raw", "tiff", "jpg"};
  const QStringList outputs{"bmp", "dds", "exr", "gif",  "hdr",  "ico",  "j2k", "jng",
                            "jp2", "jpg", "jxr", "pbm",  "pcx",  "pfm",  "pgm", "png",
                            "ppm", "psd", "tga", "tiff", "wbmp", "webp", "xpm"};
  Settings settings;
  applyDefaults(settings, false, kEnv);
  KeyValueReader reader;
  reader.openBytes(configFileBytes(settings, inputs, outputs));
  for (const char* group : {"Input", "Output"}) {
    // Multisets count a key written twice as two entries, so a duplicate fails the comparison.
    std::multiset<std::string> written, fields;
    reader.selectGroup(QString::fromLatin1(group));
    for (const KeyValueReader::Entry& entry : reader.entries()) written.insert(entry.key.toStdString());
    for (const SettingField& field : settingFields())
      if (std::string(field.group) == group) fields.insert(field.key);
    EXPECT_EQ(written, fields) << group;
  }
}

}  // namespace

namespace {

// A config.ini that is a FIFO or a folder, or a link to one, is not replaced; a link to a
// regular file is written through and stays a link.
TEST_F(ConfigFile, OnlyRegularFilesAreReplacedAlsoThroughLinks) {
  applyDefaults(settings, false, kEnv);
  const QByteArray fifo = QFile::encodeName(folder.path(QStringLiteral("fifo")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkdir(folder.path(QStringLiteral("folder"))));
  ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("fifo")), folder.path(QStringLiteral("to-fifo.ini"))));
  ASSERT_TRUE(
      QFile::link(folder.path(QStringLiteral("folder")), folder.path(QStringLiteral("to-folder.ini"))));
  // A FIFO, a link to it and a link to a folder must all be refused.
  for (const char* name : {"fifo", "to-fifo.ini", "to-folder.ini"}) {
    settings.configPath = folder.path(QString::fromLatin1(name));
    EXPECT_FALSE(saveConfig(settings)) << name;
  }
  // The FIFO stays a FIFO, the link still points at it, and no other files are left beside them.
  struct stat info {};
  ASSERT_EQ(::stat(fifo.constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(QFileInfo(folder.path(QStringLiteral("to-fifo.ini"))).symLinkTarget(),
            folder.path(QStringLiteral("fifo")));
  EXPECT_EQ(folder.entries(), (QStringList{QStringLiteral("fifo"), QStringLiteral("folder"),
                                           QStringLiteral("to-fifo.ini"), QStringLiteral("to-folder.ini")}));

  folder.write(QStringLiteral("real.ini"), "old");
  ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("real.ini")), folder.path(QStringLiteral("link.ini"))));
  settings.configPath = folder.path(QStringLiteral("link.ini"));
  // A link to a regular file is written through: the link remains, and its target now holds the
  // saved file, which starts with a UTF-8 byte order mark.
  EXPECT_TRUE(saveConfig(settings));
  EXPECT_TRUE(QFileInfo(settings.configPath).isSymLink());
  EXPECT_TRUE(folder.read(QStringLiteral("real.ini")).startsWith("\xEF\xBB\xBF"));
}

TEST_F(ConfigFile, HdrGroupIsWrittenOnlyWhenAValueDiffersAndFollowsPrivacy) {
  applyDefaults(settings, false, kEnv);
  // With every HDR value at its default, the group is left out.
  ASSERT_TRUE(saveConfig(settings));
  const QByteArray plain = saved();
  EXPECT_FALSE(plain.contains("[HDR]"));

  // Non-default HDR values, including enum values stored as their 8-bit numbers.
  settings.hdr.linear = 1;
  settings.hdr.exposure = -1.5f;
  settings.hdr.colourProfile = static_cast<int8_t>(ColourProfileUse::Srgb);
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::ConvertEach);
  settings.hdr.mergeResponse = static_cast<int8_t>(MergeResponse::Linear);
  settings.hdr.mergeAlign = 0;
  settings.hdr.mergeDeghost = 0;
  ASSERT_TRUE(saveConfig(settings));
  const QByteArray withHdr = saved();
  // The specified groups stay byte for byte; the HDR group is appended after them.
  ASSERT_TRUE(withHdr.startsWith(plain));
  // Keys come in a fixed order, not in the order they were set, with Several Input Files first.
  // ConvertEach is written as 1, Srgb as 1 and Linear as 2.
  EXPECT_EQ(withHdr.mid(plain.size()).toStdString(),
            std::string("[HDR]\r\nSeveral Input Files = 1\r\nLinear = 1\r\nExposure = -1.500000\r\n"
                        "Colour Profile = 1\r\nMerge Response = 2\r\nMerge Align = 0\r\n"
                        "Merge Deghost = 0\r\n; \r\n"));

  const Settings loaded = load(withHdr);
  EXPECT_EQ(loaded.hdr.linear, 1);
  EXPECT_FLOAT_EQ(loaded.hdr.exposure, -1.5f);
  EXPECT_EQ(loaded.hdr.colourProfile, 1);
  EXPECT_EQ(loaded.hdr.severalInputs, 1);
  EXPECT_EQ(loaded.hdr.mergeResponse, 2);
  EXPECT_EQ(loaded.hdr.mergeAlign, 0);
  EXPECT_EQ(loaded.hdr.mergeDeghost, 0);
}

TEST_F(ConfigFile, HdrValuesOutOfRangeReadAsDefaultsOrClamped) {
  // Exposure is clamped to ±20, and NaN falls back to its default of 0. An out-of-range Linear or
  // Merge Align reads as its default, 0 and 1, instead of being clamped.
  const struct {
    QByteArray line;
    float exposure;
    int8_t linear;
    int8_t mergeAlign;
  } cases[] = {
      {"Exposure = 99", 20.0f, 0, 1}, {"Exposure = -300.5", -20.0f, 0, 1}, {"Exposure = NaN", 0.0f, 0, 1},
      {"Linear = 7", 0.0f, 0, 1},     {"Merge Align = -1", 0.0f, 0, 1},
  };
  for (const auto& c : cases) {
    // Each file holds only the HDR group with a single line, so every other HDR value shows its
    // default.
    const Settings loaded = load("[HDR]\r\n" + c.line + "\r\n");
    EXPECT_FLOAT_EQ(loaded.hdr.exposure, c.exposure) << c.line.constData();
    EXPECT_EQ(loaded.hdr.linear, c.linear) << c.line.constData();
    EXPECT_EQ(loaded.hdr.mergeAlign, c.mergeAlign) << c.line.constData();
  }
  // A file without the group loads the defaults.
  const Settings none = load("[Privacy]\r\nClean Recent Files = 1\r\n");
  EXPECT_EQ(none.hdr.linear, 0);
  EXPECT_EQ(none.hdr.mergeDeghost, 1);
}

}  // namespace
