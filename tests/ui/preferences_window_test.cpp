// The Preferences window as it opens: pages and navigation, the place and kind of every row,
// filling from Settings and the dependent rules.
#include "preferences_fixture.h"
#include "settings/choices.h"
#include "support/combo_items.h"
#include "ui/preferences_pages.h"
#include "ui/range_spin_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>

namespace {

using PreferencesWindowTest = PreferencesTest;

// The window has a fixed 600 by 350 size (minimum equals maximum) and no maximize or minimize
// button; the geometries tile it with 10-pixel margins, e.g. the page area runs from x 140 to 590
// and Cancel from 510 to 590, both 10 short of the 600 width.
TEST_F(PreferencesWindowTest, WindowFrameTreeHeaderAndButtons) {
  PreferencesWindow& w = open();
  EXPECT_EQ(w.size(), QSize(600, 350));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_EQ(w.windowTitle(), "Preferences...");
  EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

  QTreeWidget* tree = w.pageTree();
  // The tree spans y 10 to 305, leaving 10 pixels above the buttons at y 315, whose bottom at 340
  // is again 10 short of the 350 height.
  EXPECT_EQ(tree->geometry(), QRect(10, 10, 120, 295));
  QStringList pages;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) pages << tree->topLevelItem(i)->text(0);
  EXPECT_EQ(pages, QStringList({"General", "Interface", "Input", "Output", "Transform", "Adjustment", "Frame",
                                "Watermark", "Advanced", "HDR"}));

  auto* header = control<QLabel>("header");
  EXPECT_EQ(header->geometry(), QRect(150, 17, 330, 20));
  EXPECT_TRUE(header->font().bold());
  EXPECT_EQ(header->font().pointSize(), 10);

  const struct {
    const char* name;
    const char* text;
    QRect geometry;
  } buttons[] = {{"defaults", "Defaults", {10, 315, 80, 25}},
                 {"ok", "OK", {420, 315, 80, 25}},
                 {"cancel", "Cancel", {510, 315, 80, 25}}};
  for (const auto& b : buttons) {
    auto* button = control<QPushButton>(b.name);
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->geometry(), b.geometry) << b.name;
  }
  // Every page shares one rectangle below the header, 450 by 255 at (140, 50); only one is visible
  // at a time, as the tree switches among them.
  for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(w.page(i)->geometry(), QRect(140, 50, 450, 255)) << i;
}

// A start page is shown once: the start page value is reset to 0 as soon as it is used, so a later
// openPreferences given no page opens on General.
TEST_F(PreferencesWindowTest, StartPageIsShownOnceThenGeneral) {
  PreferencesWindow& w = open(kOutputPage);
  EXPECT_EQ(w.currentPage(), kOutputPage);
  EXPECT_EQ(w.pageTree()->currentItem()->text(0), "Output");
  EXPECT_EQ(w.headerText(), "Output");
  for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(w.page(i)->isVisible(), i == kOutputPage) << i;
  EXPECT_EQ(startPage, 0);

  // The first window is rejected and settle() runs pending events before reopening; the new
  // pointer is stored in the fixture's window member so the fixture works on the reopened window.
  w.reject();
  settle();
  PreferencesWindow* again = openPreferences(context(), nullptr);
  window = again;
  EXPECT_EQ(again->currentPage(), 0);
  EXPECT_EQ(again->headerText(), "General");
  EXPECT_TRUE(again->page(0)->isVisible());
}

TEST_F(PreferencesWindowTest, TreeSelectionSwitchesPageAndHeader) {
  PreferencesWindow& w = open();
  // Pages are visited out of order, including a jump back to 0, so each switch must hide whichever
  // page was shown before, not just the previous index.
  for (int page : {7, 4, 0, 8}) {
    w.pageTree()->setCurrentItem(w.pageTree()->topLevelItem(page));
    EXPECT_EQ(w.currentPage(), page);
    EXPECT_EQ(w.headerText(), w.pageTree()->topLevelItem(page)->text(0));
    for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(w.page(i)->isVisible(), i == page) << page << " " << i;
  }
}

// One row of each control kind, at its row index within its page or panel.
TEST_F(PreferencesWindowTest, RowsSitAtTheirPositionsWithTheirSizes) {
  // Rows are 30 pixels apart from y 10 within their page or panel, y = 10 + 30 × row; captions sit
  // 3 pixels lower at x 10, 160 wide, and controls span x 170 to 410. For example Out Folders
  // Number.label at y 133 is row 4 (10 + 120 + 3), and Do Image Flip Vertical at 340 is row 11 of
  // the scrolling Transform page.
  open();
  // Split rows share the 240-pixel width: slider 170 wide plus spin 70 ends at 410; a 214-wide
  // list leaves 5 pixels before the 22-wide "..." at 389; a 160-wide number leaves 10 before its
  // unit list at 340, which is one pixel higher and 21 tall; the 44-wide colour button and a
  // 6-pixel gap precede the 190-wide field at 220.
  const struct {
    const char* name;
    QRect geometry;
  } cases[] = {
      {"General/Language.label", {10, 13, 160, 20}},
      {"General/Language", {170, 10, 240, 21}},              // list
      {"General/Save Window Position", {170, 70, 240, 20}},  // check
      {"Output/Format", {170, 10, 240, 21}},                 // icon list
      {"Output/HDR BPP", {170, 10, 240, 21}},                // first row of a panel
      {"Output/JPG Quality.slider", {170, 40, 170, 20}},     // slider + spin
      {"Output/JPG Quality.spin", {340, 40, 70, 20}},
      {"Input/RAW Header Size", {170, 40, 160, 20}},  // number + unit
      {"Input/RAW Header Size.unit", {340, 39, 70, 21}},
      {"Transform/Image Rotation Back Color.button", {170, 99, 44, 22}},  // colour
      {"Transform/Image Rotation Back Color", {220, 100, 190, 20}},
      {"Transform/Do Image Flip Vertical", {170, 340, 240, 20}},
      {"Adjustment/Image Gamma.slider", {170, 70, 170, 20}},
      {"Frame/Solid Opacity.spin", {340, 250, 70, 20}},
      {"Watermark/Text", {170, 10, 240, 20}},         // text
      {"Watermark/Font", {170, 40, 214, 21}},         // list beside "..."
      {"Watermark/Font.browse", {389, 39, 22, 22}},   // "..."
      {"Watermark/Back Color", {170, 340, 214, 21}},  // icon list beside "..."
      {"Watermark/Image", {170, 10, 214, 20}},        // text beside "..."
      {"Watermark/Image.browse", {389, 9, 22, 22}},
      {"Advanced/Custom Timestamp", {170, 70, 240, 21}},  // date
      {"Advanced/Out Folders Number.label", {10, 133, 160, 20}},
  };
  // Geometry is relative to the parent, so Output/HDR BPP at y 10 inside a panel placed at page y
  // 40 lies just below the Output/Format row; names not found are passed over.
  for (const auto& c : cases) {
    auto* widget = control<QWidget>(c.name);
    if (widget != nullptr) {
      EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
  }
  EXPECT_EQ(control<QPushButton>("Watermark/Font.browse")->text(), "...");
  EXPECT_TRUE(control<QLineEdit>("Transform/Image Rotation Back Color")->isReadOnly());
}

TEST_F(PreferencesWindowTest, PanelsAndScrollingAreas) {
  PreferencesWindow& w = open();
  // Of pages 0 to 8, only Transform (page 4) is built as a QScrollArea itself; the rest are plain
  // widgets.
  EXPECT_NE(qobject_cast<QScrollArea*>(w.page(4)), nullptr);
  for (int plain : {0, 1, 2, 3, 5, 6, 7, 8})
    EXPECT_EQ(qobject_cast<QScrollArea*>(w.page(plain)), nullptr) << plain;

  // Every panel fills the page below its chooser list, from y 40 to 255 and across the full 450
  // width; content taller than 215, such as 610 for the text watermark, is reached by scrolling,
  // and 0 marks a panel expected to be a plain widget.
  const struct {
    const char* name;
    int contentHeight;  // 0 for a plain panel
  } panels[] = {
      {"page:Transform", 375},        {"panel:Frame/solid", 310}, {"panel:Watermark/text", 610},
      {"panel:Watermark/image", 310}, {"panel:Output/hdr", 0},    {"panel:Output/tiff", 0},
      {"panel:Input/raw", 0},
  };
  for (const auto& p : panels) {
    auto* widget = control<QWidget>(p.name);
    if (widget == nullptr) continue;
    if (QString(p.name).startsWith("panel:")) {
      EXPECT_EQ(widget->geometry(), QRect(0, 40, 450, 215)) << p.name;
    }
    auto* area = qobject_cast<QScrollArea*>(widget);
    if (p.contentHeight == 0) {
      EXPECT_EQ(area, nullptr) << p.name;
      continue;
    }
    ASSERT_NE(area, nullptr) << p.name;
    // Scrolled content is 420 wide inside the 450-wide area, and each scroll bar step moves 10
    // pixels.
    EXPECT_EQ(area->widget()->size(), QSize(420, p.contentHeight)) << p.name;
    EXPECT_EQ(area->verticalScrollBar()->singleStep(), 10) << p.name;
  }
}

// Every label and list item comes from the string table.
TEST_F(PreferencesWindowTest, EveryTextIsFoundInTheStringTable) {
  open();
  // Any text containing NO_STRING counts as not found in the table; objects named with the
  // ".label" suffix are row captions and must end in a colon.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains("NO_STRING")) << label->objectName().toStdString();
    if (label->objectName().endsWith(".label")) {
      EXPECT_TRUE(label->text().endsWith(':')) << label->text().toStdString();
    }
  }
  for (QComboBox* list : window->findChildren<QComboBox*>())
    for (const QString& item : itemTexts(*list))
      EXPECT_FALSE(item.contains("NO_STRING")) << list->objectName().toStdString();
}

// Items are compared in order because a stored choice is the item's position; several format lists
// here are expected to offer just one item.
TEST_F(PreferencesWindowTest, ListItemsInOrder) {
  open();
  const struct {
    const char* name;
    QStringList items;
  } cases[] = {
      {"General/Language", {"English"}},
      {"General/Update Range",
       {"Every day", "Every week", "Every month", "Every 3 months", "Every 6 months", "Never"}},
      {"Interface/UI Theme", {"Classic", "Hand Drawn"}},
      {"Interface/UI Size", {"Small", "Medium", "Large"}},
      {"Input/Format", {"JPG"}},
      {"Input/RAW Load As",
       {"Auto", "RGB 8-bit", "RGB 16-bit", "RGB 24-bit", "RGB 48-bit (HS)", "RGB 48-bit"}},
      {"Input/RAW Header Size.unit", {"bytes"}},
      {"Output/Format", {"HDR"}},
      {"Output/HDR BPP", {"Auto", "96"}},
      {"Output/TIFF BPP", {"Auto", "1", "4", "8", "24", "32", "48", "96"}},
      {"Output/DDS BPP", {"Auto"}},
      {"Output/pcx:Compression", {"RLE"}},
      {"Output/TIFF Compression",
       {"None", "CCITT Group 3 Fax", "CCITT Group 4 Fax", "PackBits", "Deflate (ZLib)", "Adobe Deflate",
        "LZW", "JPEG", "LogLuv"}},
      {"Transform/Image Width.unit", {"pixels", "percent"}},
      {"Transform/Image Resize Algorithm",
       {"Box", "Bilinear", "B-Spline", "Bicubic", "Catmull-Rom Spline", "Lanczos"}},
      {"Frame/Do Frame", {"None", "Solid Color"}},
      {"Watermark/Do Watermark", {"None", "Text", "Image"}},
      {"Watermark/Font", {"Arial", "Tahoma", "Verdana"}},
      {"Watermark/Font Size.unit", {"points"}},
      {"Watermark/Font Color",
       {"Black", "White", "Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Violet"}},
      {"Watermark/Font Effect", {"None", "Underline", "Strikethrough"}},
      {"Watermark/Text Size", {"Fixed"}},
      {"Advanced/Out Folders History", {"Clean on Exit", "Keep Recent"}},
  };
  for (const auto& c : cases) {
    if (auto* list = control<QComboBox>(c.name)) {
      EXPECT_EQ(itemTexts(*list), c.items) << c.name;
    }
  }
  // The single-item PCX compression list must have that item selected rather than index -1.
  EXPECT_EQ(control<QComboBox>("Output/pcx:Compression")->currentIndex(), 0);
}

// A named choice is the position of its item in the list.
TEST_F(PreferencesWindowTest, ChoicesAreTheirItemPositions) {
  open();
  const struct {
    const char* list;
    int value;
    const char* item;
  } cases[] = {
      {"Input/RAW Load As", stored(RawLoadAs::Rgb16), "RGB 16-bit"},
      {"Input/RAW Load As", stored(RawLoadAs::Rgb48Hs), "RGB 48-bit (HS)"},
      {"Frame/Do Frame", stored(FrameType::Solid), "Solid Color"},
      {"Watermark/Do Watermark", stored(WatermarkType::Image), "Image"},
      {"Watermark/Font Style", stored(FontStyle::Italic), "Italic"},
      {"Watermark/Font Style", stored(FontStyle::BoldItalic), "Bold Italic"},
      {"Watermark/Font Effect", stored(FontEffect::Strikeout), "Strikethrough"},
      {"Watermark/Text Size", stored(WatermarkSize::Fixed), "Fixed"},
      {"Advanced/File Timestamp", stored(FileTimestamp::Custom), "Custom"},
  };
  // stored() gives the choice's integer, which is used directly as the list index; e.g.
  // FontStyle::BoldItalic must land on "Bold Italic".
  for (const auto& c : cases) {
    if (auto* list = control<QComboBox>(c.list)) {
      EXPECT_EQ(list->itemText(c.value), c.item) << c.list;
    }
  }
}

// Settings are changed before open(), then each is read back from the control that shows it.
TEST_F(PreferencesWindowTest, FillsControlsFromSettings) {
  // Update range 5 is the sixth item, "Never"; UI size 0 is the first, "Small".
  settings.general.updateRange = 5;
  settings.general.saveWindowPosition = 0;
  settings.ui.uiSize = 0;
  // The depth 96 cannot be an index into the two-item list; it must select the item whose text is
  // "96", at index 1.
  settings.output.hdrBpp = 96;
  settings.transform.imageWidth = 640;
  settings.transform.imageHeightUnit = stored(SizeUnit::Percent);
  settings.transform.imageRotation = 90;
  settings.transform.imageRotationBackColor = "ff8000";
  // Brightness -30 appears as 70 on the slider, 100 above the value, while the spin shows -30;
  // gamma 2.2 appears as 220 on the slider, a hundredfold, and the spin prints two decimals,
  // "2.20".
  settings.adjustment.imageBrightness = -30;
  settings.adjustment.imageGamma = 2.2f;
  settings.watermark.text = "Hello";
  // The font "verdana" must select "Verdana", so the match ignores case.
  settings.watermark.font = "verdana";
  // The colour offer is split on commas with spaces trimmed: 000000 and FF8000 are shown by name
  // (Black, Orange), while 123abc has no name and shows as "Color #123ABC"; the current colour
  // 123ABC then selects index 2 despite the lowercase entry.
  settings.watermark.fontColors = "000000,FF8000 , 123abc";
  settings.watermark.fontColor = "123ABC";
  settings.advanced.customTimestamp = 1709647629;  // 2024-03-05 14:07:09, counted in local time
  open();

  EXPECT_EQ(control<QComboBox>("General/Update Range")->currentText(), "Never");
  EXPECT_FALSE(control<QCheckBox>("General/Save Window Position")->isChecked());
  EXPECT_EQ(control<QComboBox>("Interface/UI Theme")->currentText(), "Hand Drawn");
  EXPECT_EQ(control<QComboBox>("Interface/UI Size")->currentText(), "Small");
  EXPECT_EQ(control<QComboBox>("Output/HDR BPP")->currentText(), "96");
  EXPECT_EQ(control<QLineEdit>("Transform/Image Width")->text(), "640");
  EXPECT_EQ(control<QComboBox>("Transform/Image Width.unit")->currentText(), "pixels");
  EXPECT_EQ(control<QComboBox>("Transform/Image Height.unit")->currentText(), "percent");
  EXPECT_EQ(control<QSlider>("Transform/Image Rotation.slider")->value(), 90);
  EXPECT_EQ(control<RangeSpinBox>("Transform/Image Rotation.spin")->text(), "90");
  EXPECT_EQ(control<QLineEdit>("Transform/Image Rotation Back Color")->text(), "ff8000");
  EXPECT_EQ(control<QSlider>("Adjustment/Image Brightness.slider")->value(), 70);
  EXPECT_EQ(control<RangeSpinBox>("Adjustment/Image Brightness.spin")->text(), "-30");
  EXPECT_EQ(control<QSlider>("Adjustment/Image Gamma.slider")->value(), 220);
  EXPECT_EQ(control<RangeSpinBox>("Adjustment/Image Gamma.spin")->text(), "2.20");
  EXPECT_EQ(control<QLineEdit>("Watermark/Text")->text(), "Hello");
  EXPECT_EQ(control<QComboBox>("Watermark/Font")->currentText(), "Verdana");
  auto* colours = control<QComboBox>("Watermark/Font Color");
  EXPECT_EQ(itemTexts(*colours), QStringList({"Black", "Orange", "Color #123ABC"}));
  EXPECT_EQ(colours->currentIndex(), 2);
  EXPECT_EQ(colours->iconSize(), QSize(16, 16));
  // The date is shown as year/month/day hours:minutes, so the seconds of the stored time do not
  // appear.
  EXPECT_EQ(control<QDateTimeEdit>("Advanced/Custom Timestamp")->text(), "2024/03/05 14:07");
  EXPECT_EQ(control<QComboBox>("Advanced/Out Folders History")->currentText(), "Keep Recent");
}

// A theme name absent from the registry falls back to index 0; with the registry emptied the list
// holds only "None".
TEST_F(PreferencesWindowTest, UnknownThemeSelectsTheFirstAndNoThemeShowsNone) {
  settings.ui.uiTheme = "gone";
  open();
  EXPECT_EQ(control<QComboBox>("Interface/UI Theme")->currentIndex(), 0);
  // The first window is closed and settled before the registry is cleared, so the second open
  // reads the emptied registry.
  window->reject();
  settle();

  themeRegistry.names.clear();
  open();
  auto* list = control<QComboBox>("Interface/UI Theme");
  EXPECT_EQ(itemTexts(*list), QStringList({"None"}));
  EXPECT_EQ(list->currentIndex(), 0);
}

TEST_F(PreferencesWindowTest, DepthNotInTheListSelectsNothing) {
  // 24 is neither "Auto" nor "96", so the list is left with no selection (index -1) instead of
  // falling back to Auto.
  settings.output.hdrBpp = 24;
  open(kOutputPage);
  EXPECT_EQ(control<QComboBox>("Output/HDR BPP")->currentIndex(), -1);
}

// Opening writes back into Settings: an empty font offer is replaced by the current font alone.
TEST_F(PreferencesWindowTest, EmptyFontOfferStartsWithTheFont) {
  settings.watermark.fonts = "";
  settings.watermark.font = "Tahoma";
  open();
  EXPECT_EQ(itemTexts(*control<QComboBox>("Watermark/Font")), QStringList({"Tahoma"}));
  EXPECT_EQ(settings.watermark.fonts, "Tahoma");
}

// 123456 is not in the default colour offer, so the first item is selected.
TEST_F(PreferencesWindowTest, FontColourNotOfferedSelectsTheFirst) {
  settings.watermark.fontColor = "123456";
  open();
  EXPECT_EQ(control<QComboBox>("Watermark/Font Color")->currentIndex(), 0);
}

TEST_F(PreferencesWindowTest, FormatListsShowTheirPanels) {
  PreferencesWindow& w = open(kOutputPage);
  // Output/Format offers only HDR, so the hdr panel alone is shown on page 3; isVisibleTo(page)
  // judges visibility within the page, whichever page is current.
  EXPECT_TRUE(control<QWidget>("panel:Output/hdr")->isVisibleTo(w.page(3)));
  for (const char* other : {"panel:Output/jpg", "panel:Output/png", "panel:Output/bmp"})
    EXPECT_FALSE(control<QWidget>(other)->isVisibleTo(w.page(3))) << other;
  // "jpg" has no input panel.
  for (QWidget* panel : w.page(2)->findChildren<QWidget*>(QRegularExpression("^panel:")))
    EXPECT_FALSE(panel->isVisibleTo(w.page(2))) << panel->objectName().toStdString();
}

TEST_F(PreferencesWindowTest, KeepSubfoldersRowIsHidden) {
  PreferencesWindow& w = open();
  // The Keep Subfolders control and its caption are hidden while the Out Folders Number caption
  // stays visible.
  EXPECT_FALSE(control<QWidget>("Advanced/Keep Subfolders")->isVisibleTo(w.page(8)));
  EXPECT_FALSE(control<QWidget>("Advanced/Keep Subfolders.label")->isVisibleTo(w.page(8)));
  EXPECT_TRUE(control<QWidget>("Advanced/Out Folders Number.label")->isVisibleTo(w.page(8)));
}

// A check box or list enables or shows other rows; each case starts from the defaults.
TEST_F(PreferencesWindowTest, DependentRulesFollowTheirControl) {
  // Enabled cases read isEnabled(); Visible cases read isVisibleTo(parent), which ignores whether
  // the page itself is showing.
  enum class Effect { Enabled, Visible };
  const struct {
    const char* controller;
    int offIndex;  // list index (or check state) that turns the rows off, then the one that turns them on
    int onIndex;
    std::vector<const char*> rows;
    Effect effect;
  } cases[] = {
      {"Transform/Do Image Rotation",
       0,
       1,
       {"Transform/Image Rotation Type", "Transform/Image Rotation.slider", "Transform/Image Rotation.spin",
        "Transform/Image Rotation Back Color.button", "Transform/Image Rotation Back Color.label"},
       Effect::Enabled},
      {"Transform/Do Image Resize",
       0,
       1,
       {"Transform/Image Width", "Transform/Image Height.unit", "Transform/Keep Aspect Ratio",
        "Transform/Image Resize Type", "Transform/Image Resize Algorithm.label"},
       Effect::Enabled},
      {"Adjustment/Do Image Threshold",
       0,
       1,
       {"Adjustment/Image Threshold.slider", "Adjustment/Image Threshold.spin"},
       Effect::Enabled},
      {"Frame/Do Frame", 0, 1, {"panel:Frame/solid"}, Effect::Visible},
      {"Watermark/Do Watermark", 0, 1, {"panel:Watermark/text"}, Effect::Visible},
      {"Watermark/Do Watermark", 1, 2, {"panel:Watermark/image"}, Effect::Visible},
      {"Advanced/File Timestamp",
       1,
       2,
       {"Advanced/Custom Timestamp", "Advanced/Custom Timestamp.label"},
       Effect::Enabled},
  };
  open();
  // Do Watermark appears twice: 0 and 1 switch the text panel, 1 (Text) and 2 (Image) switch the
  // image panel.
  for (const auto& c : cases) {
    // A check box found under the controller's name is ticked for any non-zero value; otherwise
    // the name must be a list, and the value is its index.
    auto set = [&](int value) {
      if (auto* check = window->findChild<QCheckBox*>(c.controller))
        check->setChecked(value != 0);
      else
        control<QComboBox>(c.controller)->setCurrentIndex(value);
    };
    auto state = [&](const char* name) {
      QWidget* widget = control<QWidget>(name);
      return c.effect == Effect::Enabled ? widget->isEnabled() : widget->isVisibleTo(widget->parentWidget());
    };
    set(c.offIndex);
    // Checking off, then on, then off again shows each rule both applies and reverses.
    for (const char* name : c.rows) EXPECT_FALSE(state(name)) << c.controller << " off: " << name;
    set(c.onIndex);
    for (const char* name : c.rows) EXPECT_TRUE(state(name)) << c.controller << " on: " << name;
    set(c.offIndex);
    for (const char* name : c.rows) EXPECT_FALSE(state(name)) << c.controller << " off again: " << name;
  }
  // The flip rows do not depend on resizing.
  EXPECT_TRUE(control<QWidget>("Transform/Do Image Flip Horizontal")->isEnabled());
  // With "Fixed" the only size mode, the scale rows stay hidden.
  EXPECT_FALSE(
      control<QWidget>("Watermark/Text Scale.slider")->isVisibleTo(control<QWidget>("panel:Watermark/text")));
  EXPECT_FALSE(control<QWidget>("Watermark/Image Scale.label")
                   ->isVisibleTo(control<QWidget>("panel:Watermark/image")));
}

// The rules are applied at opening, not only when a controller changes: rows whose controller is
// set here start enabled or shown, while resizing and threshold, not switched on here, start with
// their rows disabled.
TEST_F(PreferencesWindowTest, RulesAppliedAtOpening) {
  settings.transform.doImageRotation = 1;
  settings.frame.doFrame = stored(FrameType::Solid);
  settings.watermark.doWatermark = stored(WatermarkType::Image);
  settings.advanced.fileTimestamp = stored(FileTimestamp::Custom);
  open();
  EXPECT_TRUE(control<QWidget>("Transform/Image Rotation Type")->isEnabled());
  EXPECT_FALSE(control<QWidget>("Transform/Image Width")->isEnabled());
  EXPECT_FALSE(control<QWidget>("Adjustment/Image Threshold.spin")->isEnabled());
  EXPECT_TRUE(control<QWidget>("panel:Frame/solid")->isVisibleTo(window->page(6)));
  EXPECT_TRUE(control<QWidget>("panel:Watermark/image")->isVisibleTo(window->page(7)));
  EXPECT_FALSE(control<QWidget>("panel:Watermark/text")->isVisibleTo(window->page(7)));
  EXPECT_TRUE(control<QWidget>("Advanced/Custom Timestamp")->isEnabled());
}

// Every rule follows a list or check box of the window and acts on its rows or panels.
TEST_F(PreferencesWindowTest, RulesNameControlsOfTheWindow) {
  open();
  // The rule table is checked against the built window: each source must be a list or check box,
  // and a rule's first target is null exactly when its effect is ShowFormatPanel.
  for (const RuleDef& rule : preferencesRules()) {
    QWidget* source = control<QWidget>(rule.source);
    EXPECT_TRUE(qobject_cast<QComboBox*>(source) != nullptr || qobject_cast<QCheckBox*>(source) != nullptr)
        << rule.source;
    EXPECT_EQ(rule.effect == RuleEffect::ShowFormatPanel, rule.targets[0] == nullptr) << rule.source;
    for (const char* target : rule.targets) {
      if (target == nullptr) continue;
      // A target counts as a row when "<target>.label" exists and as a panel when "panel:<target>"
      // exists; null targets are skipped.
      const bool isRow = window->findChild<QLabel*>(QString(target) + ".label") != nullptr;
      const bool isPanel = window->findChild<QWidget*>(QString("panel:") + target) != nullptr;
      EXPECT_TRUE(isRow || isPanel) << rule.source << " -> " << target;
    }
  }
}

TEST_F(PreferencesWindowTest, RawLoadModeEnablesSizeOrToneMapping) {
  // RAW Load As: indices 1 and 2 (RGB 8-bit, RGB 16-bit) enable the header and size rows, 4 and 5
  // (the two 48-bit modes) enable tone mapping, and 0 (Auto) and 3 (RGB 24-bit) enable neither.
  const struct {
    int loadAs;
    bool sizeRows;
    bool toneMapping;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, false},
               {3, false, false}, {4, false, true}, {5, false, true}};
  // Opening with 4 first checks the state set at opening: tone mapping on, size rows off.
  settings.input.rawLoadAs = 4;
  open();
  EXPECT_TRUE(control<QWidget>("Input/RAW Tone Mapping")->isEnabled());
  EXPECT_FALSE(control<QWidget>("Input/RAW Image Width")->isEnabled());
  for (const auto& c : cases) {
    control<QComboBox>("Input/RAW Load As")->setCurrentIndex(c.loadAs);
    for (const char* name : {"Input/RAW Header Size", "Input/RAW Header Size.unit",
                             "Input/RAW Image Width.label", "Input/RAW Image Height"})
      EXPECT_EQ(control<QWidget>(name)->isEnabled(), c.sizeRows) << c.loadAs << " " << name;
    EXPECT_EQ(control<QWidget>("Input/RAW Tone Mapping")->isEnabled(), c.toneMapping) << c.loadAs;
    EXPECT_EQ(control<QWidget>("Input/RAW Tone Mapping.label")->isEnabled(), c.toneMapping) << c.loadAs;
  }
}

}  // namespace
