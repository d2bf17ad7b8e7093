// The HDR page after the nine pages of the plain program: every value of the HDR group shown,
// changed, stored by OK and saved in config.ini's [HDR] group.
#include "preferences_fixture.h"
#include "settings/config_file.h"
#include "ui/preferences_pages.h"
#include "ui/range_spin_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

namespace {

using PreferencesHdr = PreferencesTest;

TEST_F(PreferencesHdr, ComesAfterTheNinePagesAndShowsTheGroup) {
  // Every HDR value is moved off its default, so each control's expected state below proves it
  // reads its own field.
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::MergeBracket);
  settings.hdr.linear = 1;
  settings.hdr.exposure = -2.5f;
  settings.hdr.colourProfile = static_cast<int8_t>(ColourProfileUse::Srgb);
  settings.hdr.mergeResponse = static_cast<int8_t>(MergeResponse::Linear);
  settings.hdr.mergeAlign = 0;
  settings.hdr.mergeDeghost = 1;
  open(kHdrPage);
  auto* pages = control<QTreeWidget>("pages");
  // Ten pages: the nine plain pages, with "Advanced" at 8, followed by HDR at kHdrPage.
  ASSERT_EQ(pages->topLevelItemCount(), 10);
  EXPECT_EQ(pages->topLevelItem(8)->text(0), "Advanced");
  EXPECT_EQ(pages->topLevelItem(kHdrPage)->text(0), "HDR");
  EXPECT_EQ(window->currentPage(), kHdrPage);
  EXPECT_EQ(window->headerText(), "HDR");

  auto* several = control<QComboBox>("HDR/Several Input Files");
  ASSERT_EQ(several->count(), 3);
  EXPECT_EQ(several->currentIndex(), 2);
  EXPECT_EQ(several->itemText(2), "Merge as one bracket");
  EXPECT_TRUE(control<QCheckBox>("HDR/Linear")->isChecked());
  EXPECT_EQ(control<RangeSpinBox>("HDR/Exposure.spin")->text(), "-2.50");
  // The slider counts hundredths, so −2.5 shows as −250, while the spin box shows two decimals.
  EXPECT_EQ(control<QSlider>("HDR/Exposure.slider")->value(), -250);
  auto* profile = control<QComboBox>("HDR/Colour Profile");
  EXPECT_EQ(profile->currentIndex(), 1);
  EXPECT_EQ(profile->itemText(0), "Embedded");
  EXPECT_EQ(profile->itemText(1), "sRGB");
  EXPECT_EQ(control<QComboBox>("HDR/Merge Response")->currentIndex(), 2);
  EXPECT_FALSE(control<QCheckBox>("HDR/Merge Align")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("HDR/Merge Deghost")->isChecked());
}

TEST_F(PreferencesHdr, OkStoresAndSavesEveryValue) {
  open(kHdrPage);
  control<QComboBox>("HDR/Several Input Files")->setCurrentIndex(1);
  control<QCheckBox>("HDR/Linear")->setChecked(true);
  auto* spin = control<RangeSpinBox>("HDR/Exposure.spin");
  spin->selectAll();
  QTest::keyClick(spin, Qt::Key_Backspace);
  QTest::keyClicks(spin, "1.25");
  // Typing updates the slider at once: 1.25 becomes 125.
  EXPECT_EQ(control<QSlider>("HDR/Exposure.slider")->value(), 125);
  control<QComboBox>("HDR/Colour Profile")->setCurrentIndex(1);
  control<QComboBox>("HDR/Merge Response")->setCurrentIndex(1);
  control<QCheckBox>("HDR/Merge Align")->setChecked(false);
  control<QCheckBox>("HDR/Merge Deghost")->setChecked(false);
  control<QPushButton>("ok")->click();

  const auto expectValues = [](const Settings& s) {
    // Combo position 1 stores ConvertEach for several inputs, and position 1 of Merge Response
    // stores Srgb.
    EXPECT_EQ(s.hdr.severalInputs, static_cast<int8_t>(SeveralInputs::ConvertEach));
    EXPECT_EQ(s.hdr.linear, 1);
    EXPECT_FLOAT_EQ(s.hdr.exposure, 1.25f);
    EXPECT_EQ(s.hdr.colourProfile, static_cast<int8_t>(ColourProfileUse::Srgb));
    EXPECT_EQ(s.hdr.mergeResponse, static_cast<int8_t>(MergeResponse::Srgb));
    EXPECT_EQ(s.hdr.mergeAlign, 0);
    EXPECT_EQ(s.hdr.mergeDeghost, 0);
  };
  expectValues(settings);
  ASSERT_TRUE(configSaved());
  Settings saved;
  saved.configPath = settings.configPath;
  // Reloading from disk proves that each value reached config.ini, not just the in-memory record.
  loadConfig(saved, kTestEnv);
  expectValues(saved);
}

TEST_F(PreferencesHdr, ExposureIsHeldToItsRange) {
  open(kHdrPage);
  auto* spin = control<RangeSpinBox>("HDR/Exposure.spin");
  auto* slider = control<QSlider>("HDR/Exposure.slider");
  EXPECT_EQ(spin->text(), "0.00");
  // The slider's ±2000 hundredths give an exposure range of ±20.
  EXPECT_EQ(slider->minimum(), -2000);
  EXPECT_EQ(slider->maximum(), 2000);
  slider->setValue(-2000);
  EXPECT_EQ(spin->text(), "-20.00");
  spin->selectAll();
  QTest::keyClick(spin, Qt::Key_Backspace);
  QTest::keyClicks(spin, "25");
  // Typing 25 is clamped to the maximum 20.00, and that clamped value is what OK stores.
  EXPECT_EQ(spin->text(), "20.00");
  control<QPushButton>("ok")->click();
  EXPECT_FLOAT_EQ(settings.hdr.exposure, 20.0f);
}

}  // namespace
