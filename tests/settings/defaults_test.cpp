/*
 * Checks the defaults that applyDefaults writes into a Settings object and the field table that
 * describes those settings. DefaultsEnvironment carries the desktop width, height and a timestamp,
 * and the expected values show how each one steers the defaults. The field table from
 * settingFields is also used to compare two whole Settings objects field by field, through the
 * pointer variant each field's get returns.
 */
#include "settings/defaults.h"
#include "settings/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both timestamp fields are expected to take this third value.
DefaultsEnvironment environment(int width, int height) { return {width, height, 1700000000}; }

TEST(Defaults, WindowIsCentredOnWideDesktopsOnly) {
  struct Case {
    int width, height;
    int32_t x, y;
  };
  // The expected positions fit (width - 510) / 2 and (height - 260) / 2 once the desktop is
  // larger: 1920x1080 gives 705, 410, and 511x261 gives 0, 0. A desktop of 510x260 or smaller,
  // including 0x0, keeps 100, 100.
  for (const Case& c : {Case{500, 200, 100, 100}, Case{1920, 1080, 705, 410}, Case{511, 261, 0, 0},
                        Case{510, 260, 100, 100}, Case{0, 0, 100, 100}}) {
    Settings s;
    applyDefaults(s, false, environment(c.width, c.height));
    EXPECT_EQ(s.window.x, c.x) << c.width;
    EXPECT_EQ(s.window.y, c.y) << c.height;
  }
}

TEST(Defaults, ConsoleFlagOnlyChangesKeepAspectRatio) {
  Settings gui, console;
  // The same path is set on both objects so the field loop can compare them. The last check shows
  // that applyDefaults leaves the path unchanged.
  gui.configPath = console.configPath = QStringLiteral("/tmp/config.ini");
  applyDefaults(gui, false, environment(1920, 1080));
  applyDefaults(console, true, environment(1920, 1080));
  EXPECT_EQ(gui.transform.keepAspectRatio, 1);
  EXPECT_EQ(console.transform.keepAspectRatio, 0);
  // Once this one known difference is undone, every listed field must match.
  console.transform.keepAspectRatio = 1;
  for (const SettingField& field : settingFields()) {
    // Both variants hold the same pointer type for a given field, so std::get with decltype(a)
    // takes the console field of the same type as the gui field.
    std::visit([&](auto* a) { EXPECT_EQ(*a, *std::get<decltype(a)>(field.get(console))) << field.key; },
               field.get(gui));
  }
  EXPECT_EQ(console.configPath, QStringLiteral("/tmp/config.ini"));
}

TEST(Defaults, NotableValues) {
  Settings s;
  // These are set beforehand to show that applyDefaults overwrites existing values: hdrBpp goes
  // back to 0 and the cleared text is filled again.
  s.output.hdrBpp = 96;
  s.watermark.text.clear();
  applyDefaults(s, false, environment(1920, 1080));
  EXPECT_EQ(s.general.cfg, 17);
  EXPECT_EQ(s.general.updateDate, 1700000000);
  EXPECT_EQ(s.advanced.customTimestamp, 1700000000);
  EXPECT_EQ(s.input.format, QStringLiteral("jpg"));
  EXPECT_EQ(s.input.rawToneMapping, 2);
  EXPECT_EQ(s.output.format, QStringLiteral("hdr"));
  EXPECT_EQ(s.output.hdrBpp, 0);
  EXPECT_EQ(s.output.jpgQuality, 95);
  EXPECT_EQ(s.transform.imageResizeAlgorithm, 3);
  EXPECT_FLOAT_EQ(s.adjustment.imageGamma, 1.0f);
  EXPECT_EQ(s.frame.solidOpacity, 255);
  EXPECT_EQ(s.watermark.backOpacity, 1);
  EXPECT_EQ(s.watermark.textPosition, 8);
  EXPECT_EQ(s.watermark.font, QStringLiteral("Arial"));
  EXPECT_FALSE(s.watermark.text.isEmpty());
  EXPECT_EQ(s.advanced.filenameMask, QStringLiteral("%filename%.%ext%"));
  EXPECT_EQ(s.advanced.outFoldersNumber, 5);
}

TEST(Fields, TableCoversEveryFieldOnceAndFindsBppKeys) {
  // The specified groups hold 132 fields; the HDR extension group comes last with 7.
  ASSERT_EQ(settingFields().size(), 139u);
  for (size_t i = 0; i < settingFields().size(); ++i)
    EXPECT_EQ(std::string(settingFields()[i].group) == "HDR", i >= 132u) << i;
  Settings s;
  // The returned pointer points into s itself, so writing through it changes s.output.hdrBpp.
  ASSERT_NE(outputBppField(s, QStringLiteral("hdr")), nullptr);
  *outputBppField(s, QStringLiteral("hdr")) = 96;
  EXPECT_EQ(s.output.hdrBpp, 96);
  EXPECT_EQ(outputBpp(s, QStringLiteral("webp")), 0);
  EXPECT_EQ(outputBppField(s, QStringLiteral("xyz")), nullptr);
  // The group is matched without regard to ASCII case.
  EXPECT_NE(findSettingField(QStringLiteral("general"), QStringLiteral("cfg")), nullptr);
  // The first character is the Kelvin sign, which must not match an ASCII K.
  EXPECT_EQ(findSettingField(QStringLiteral("Transform"), QStringLiteral("\u212Aeep Aspect Ratio")), nullptr);
}

}  // namespace
