#include "ui/preferences_rows.h"

#include "convert/colour.h"
#include "convert/format_tables.h"
#include "i18n/string_table.h"
#include "settings/choices.h"
#include "settings/format_lists.h"
#include "settings/numbers.h"
#include "themes/themes.h"
#include "ui/dialog_service.h"
#include "ui/gui_context.h"
#include "ui/main_window.h"
#include "ui/preferences_values.h"
#include "ui/range_spin_box.h"
#include "ui/window_images.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using Row = PreferencesRow;
using Around = RowSurroundings;

// Row geometry in page coordinates: row k has its label at (10, 13 + 30k) and its control at
// (170, 10 + 30k).
constexpr int kLabelX = 10;
constexpr int kLabelWidth = 160;
constexpr int kControlX = 170;
constexpr int kControlWidth = 240;
constexpr int kNarrowControlWidth = 214;  // beside a "..." button
constexpr int kSecondX = 340;             // unit lists and spin boxes
constexpr int kMaxDepthItems = 127;
constexpr QSize kSwatchSize(34, 12);
constexpr QSize kListSwatchSize(16, 16);

int rowTop(int index) { return 10 + 30 * index; }

int64_t readInt(const FieldRef& field) {
  return std::visit(
      [](auto* value) -> int64_t {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
          return parseDecimalInt(*value);
        else if constexpr (std::is_same_v<T, float>)
          return std::isfinite(*value) ? static_cast<int64_t>(std::clamp(*value, -2e9f, 2e9f)) : 0;
        else
          return *value;
      },
      field);
}

void writeInt(const FieldRef& field, int64_t number) {
  std::visit(
      [number](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
          *value = QString::number(number);
        else
          *value = static_cast<T>(number);
      },
      field);
}

QString& textField(const FieldRef& field) { return *std::get<QString*>(field); }

// Selects the item at `index`, or none when the list has no such item.
void selectIndex(QComboBox& list, int64_t index) {
  list.setCurrentIndex(index >= 0 && index < list.count() ? static_cast<int>(index) : -1);
}

QIcon swatchIcon(Colour colour, QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(QColor(colour.red, colour.green, colour.blue));
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return QIcon(pixmap);
}

std::optional<Colour> askColour(const Around& around, Colour current) {
  const std::optional<QColor> chosen =
      around.gui.dialogs.chooseColor(around.window, QColor(current.red, current.green, current.blue));
  if (!chosen) return std::nullopt;
  return Colour{static_cast<uint8_t>(chosen->red()), static_cast<uint8_t>(chosen->green()),
                static_cast<uint8_t>(chosen->blue())};
}

// Runs `action` on the row whenever the button is pressed.
void onPress(QPushButton* button, Row& row, const Around& around, void (*action)(Row&, const Around&)) {
  QObject::connect(button, &QPushButton::clicked, around.window,
                   [&row, around, action] { action(row, around); });
}

const QStringList& formatListOf(const QString& group) {
  return group == QLatin1String("Input") ? inputFormatList() : ::outputFormatList();
}

// The input formats as the main window lists the output formats: upper-case entries with the
// icon, each holding its index in the input-format list.
void fillInputFormatList(QComboBox& list, const QString& selectedFormat, const QIcon& icon) {
  const QStringList& formats = inputFormatList();
  list.clear();
  int selected = -1;
  for (int i = 0; i < formats.size() && i <= 127; ++i) {
    if (formats[i].isEmpty()) continue;
    list.addItem(icon, formats[i].toUpper(), i);
    if (selected < 0 && formats[i] == selectedFormat) selected = list.count() - 1;
  }
  list.setCurrentIndex(selected >= 0 ? selected : (list.count() > 0 ? 0 : -1));
}

QComboBox* makeList(QWidget* parent, int y, int width) {
  auto* list = new QComboBox(parent);
  list->setGeometry(kControlX, y, width, 21);
  return list;
}

QLineEdit* makeEdit(QWidget* parent, int y, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(kControlX, y, width, 20);
  return edit;
}

QPushButton* makeBrowse(QWidget* parent, int y) {
  auto* button = new QPushButton(QStringLiteral("..."), parent);
  button->setGeometry(389, y - 1, 22, 22);
  button->setAutoDefault(false);
  return button;
}

// Slider and spin box of a Pair or Gamma row; the slider runs over the range moved by the offset.
void makePair(Row& row, QWidget* parent, int y, bool hundredths) {
  row.slider = new QSlider(Qt::Horizontal, parent);
  row.slider->setGeometry(kControlX, y, 170, 20);
  row.slider->setRange(row.def->minimum + row.def->offset, row.def->maximum + row.def->offset);
  row.spin = new RangeSpinBox(row.def->minimum, row.def->maximum, hundredths, parent);
  row.spin->setGeometry(kSecondX, y, 70, 20);
}

// The typed text of a spin box read as a position, and whether the box shows that at once
// instead of keeping the text as typed.
struct TypedPosition {
  int value;
  bool showNow;
};

// Slider and spin box kept in step; the slider shows the position moved by the row's offset.
void connectPair(Row& row, QWidget* window,
                 TypedPosition (*read)(const QString& text, const RangeSpinBox& spin)) {
  Row* r = &row;
  QObject::connect(row.slider, &QSlider::valueChanged, window,
                   [r](int value) { r->spin->setPosition(value - r->def->offset); });
  QObject::connect(row.spin, &RangeSpinBox::textTyped, window, [r, read](const QString& text) {
    const TypedPosition typed = read(text, *r->spin);
    if (typed.showNow)
      r->spin->setPosition(typed.value);
    else
      r->spin->setPositionKeepingText(typed.value);
    const QSignalBlocker blocker(r->slider);
    r->slider->setValue(typed.value + r->def->offset);
  });
  QObject::connect(row.spin, &RangeSpinBox::stepped, window, [r] {
    const QSignalBlocker blocker(r->slider);
    r->slider->setValue(r->spin->position() + r->def->offset);
  });
}

// The row kinds, one struct each: make (the controls), fill (from Settings), store (on OK) and,
// where the kind reacts while the window is open, connect.
namespace kinds {

// A list across the control column.
struct WideList {
  static void make(Row& row, QWidget* parent, int y) { row.list = makeList(parent, y, kControlWidth); }
};

// A narrower list followed by "...".
struct ListWithBrowse {
  static void make(Row& row, QWidget* parent, int y) {
    row.list = makeList(parent, y, kNarrowControlWidth);
    row.browse = makeBrowse(parent, y);
  }
};

// One item, "English", whatever the field holds; OK stores "en".
struct Language : WideList {
  static void fill(Row& row, const Around&) {
    row.list->addItem(QStringLiteral("English"));
    row.list->setCurrentIndex(0);
  }
  static void store(const Row& row) { textField(*row.field) = QStringLiteral("en"); }
};

// The display names of the themes, each holding its id; "None" (no id) without themes.
struct Theme : WideList {
  static void fill(Row& row, const Around& around) {
    const std::vector<themes::ThemeEntry> themes = themes::themeList(around.gui.themeRegistry);
    if (themes.empty()) row.list->addItem(around.gui.strings.text("Preferences", "None"));
    int selected = 0;
    for (size_t i = 0; i < themes.size(); ++i) {
      row.list->addItem(themes[i].name, themes[i].id);
      if (themes[i].id == textField(*row.field)) selected = static_cast<int>(i);
    }
    row.list->setCurrentIndex(selected);
  }
  static void store(const Row& row) { textField(*row.field) = row.list->currentData().toString(); }
};

// The field holds the index of the selected item; without a field the one item stays selected.
struct List : WideList {
  static void fill(Row& row, const Around& around) {
    for (const char* item : row.def->items) row.list->addItem(around.gui.strings.text("Preferences", item));
    selectIndex(*row.list, row.field ? readInt(*row.field) : 0);
  }
  static void store(const Row& row) {
    // A field whose value had no item keeps it unless the user picks one.
    if (row.field && row.list->currentIndex() >= 0) writeInt(*row.field, row.list->currentIndex());
  }
};

// Format lists: upper-case entries with an icon, each holding its index in its format list.
struct FormatList : WideList {
  static void store(const Row& row) {
    const QString format = selectedFormat(row);
    if (!format.isEmpty()) textField(*row.field) = format;
  }
};

struct InputFormat : FormatList {
  static void fill(Row& row, const Around& around) {
    fillInputFormatList(*row.list, textField(*row.field),
                        setIcon(around.gui, ImageSetName::MenuIcons, QStringLiteral("New")));
  }
};

struct OutputFormat : FormatList {
  static void fill(Row& row, const Around& around) { fillOutputFormatList(*row.list, false, around.gui); }
};

// "Auto", then the depths of the panel's output format; the field holds the depth, 0 for "Auto".
// A depth that the list does not offer selects nothing.
struct Depth : WideList {
  static void fill(Row& row, const Around& around) {
    row.list->addItem(around.gui.strings.text("Preferences", "Auto"));
    const QStringList depths = outputFormat(row.panel).bitDepths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < depths.size() && i < kMaxDepthItems; ++i) row.list->addItem(depths[i]);
    const int64_t depth = row.field ? readInt(*row.field) : 0;
    row.list->setCurrentIndex(depth == 0 ? 0 : row.list->findText(QString::number(depth), Qt::MatchExactly));
  }
  static void store(const Row& row) {
    if (row.field)
      writeInt(*row.field, row.list->currentIndex() <= 0 ? 0 : parseDecimalInt(row.list->currentText()));
  }
};

// Checked when the field is not 0; stores 1 or 0.
struct Check {
  static void make(Row& row, QWidget* parent, int y) {
    row.check = new QCheckBox(parent);
    row.check->setGeometry(kControlX, y, kControlWidth, 20);
  }
  static void fill(Row& row, const Around&) { row.check->setChecked(readInt(*row.field) != 0); }
  static void store(const Row& row) { writeInt(*row.field, row.check->isChecked() ? 1 : 0); }
};

// A free text, cleaned when stored.
struct Text {
  static void make(Row& row, QWidget* parent, int y) { row.edit = makeEdit(parent, y, kControlWidth); }
  static void fill(Row& row, const Around&) {
    row.edit->setText(textField(*row.field));
    row.edit->setCursorPosition(0);
  }
  static void store(const Row& row) { textField(*row.field) = cleanFreeText(row.edit->text()); }
};

// A free text whose "..." opens the image file dialog.
struct ImagePath : Text {
  static void make(Row& row, QWidget* parent, int y) {
    row.edit = makeEdit(parent, y, kNarrowControlWidth);
    row.browse = makeBrowse(parent, y);
  }
  static void connect(Row& row, const Around& around) { onPress(row.browse, row, around, &choose); }
  static void choose(Row& row, const Around& around) {
    const StringTable& strings = around.gui.strings;
    const QString dialogGroup = QStringLiteral("Dialog");
    const QString jpeg = QStringLiteral("*.jpg;*.jpeg;*.jpe;*.jif");
    const QString png = QStringLiteral("*.png");
    const QString bmp = QStringLiteral("*.bmp;*.rle;*.dib");
    const QList<FileFilter> filters = {
        {strings.text(dialogGroup, QStringLiteral("All Supported Files")),
         jpeg + QLatin1Char(';') + png + QLatin1Char(';') + bmp},
        {QStringLiteral("JPEG File"), jpeg},
        {QStringLiteral("Portable Network Graphics"), png},
        {QStringLiteral("Windows or OS/2 Bitmap"), bmp},
        {strings.text(dialogGroup, QStringLiteral("All Files")) + QStringLiteral(" (*.*)"),
         QStringLiteral("*.*")},
    };
    const QString path = around.gui.dialogs.openFile(
        around.window, strings.text(dialogGroup, QStringLiteral("Select Watermark Image")),
        row.edit->text().trimmed(), filters);
    if (!path.isEmpty()) row.edit->setText(path);
  }
};

// A digits-only edit, then a unit list holding its one item, or the unit field's choice. At most
// nine digits, so that a number read back never wraps to a negative value.
struct Number {
  static void make(Row& row, QWidget* parent, int y) {
    row.edit = new QLineEdit(parent);
    row.edit->setGeometry(kControlX, y, 160, 20);
    row.edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), row.edit));
    row.unit = new QComboBox(parent);
    row.unit->setGeometry(kSecondX, y - 1, 70, 21);
  }
  static void fill(Row& row, const Around& around) {
    row.edit->setText(QString::number(readInt(*row.field)));
    for (const char* item : row.def->items) row.unit->addItem(around.gui.strings.text("Preferences", item));
    selectIndex(*row.unit, row.secondField ? readInt(*row.secondField) : 0);
  }
  static void store(const Row& row) {
    writeInt(*row.field, parseDecimalInt(row.edit->text()));
    if (row.secondField && row.unit->currentIndex() >= 0)
      writeInt(*row.secondField, row.unit->currentIndex());
  }
};

// Slider and spin box showing the same whole number, the slider moved by the row's offset.
struct Pair {
  static void make(Row& row, QWidget* parent, int y) { makePair(row, parent, y, false); }
  static void fill(Row& row, const Around&) {
    row.spin->setPosition(static_cast<int>(std::clamp<int64_t>(
        readInt(*row.field), std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    row.slider->setValue(row.spin->position() + row.def->offset);
  }
  static void store(const Row& row) { writeInt(*row.field, row.spin->position()); }
  static void connect(Row& row, const Around& around) { connectPair(row, around.window, &typed); }
  // A number out of range shows the limit at once; a lone sign or an empty box is left for the
  // user to finish.
  static TypedPosition typed(const QString& text, const RangeSpinBox& spin) {
    const int64_t number = parseDecimalInt(text);
    const int value = static_cast<int>(std::clamp<int64_t>(number, spin.minimum(), spin.maximum()));
    const bool unfinished = text.isEmpty() || text == QLatin1String("-");
    return {value, value != number && !unfinished};
  }
};

// A float field shown with two decimals: the slider holds it x 100 (gamma, exposure).
struct Gamma {
  static void make(Row& row, QWidget* parent, int y) { makePair(row, parent, y, true); }
  static void fill(Row& row, const Around&) {
    row.spin->setPosition(gammaPosition(static_cast<double>(*std::get<float*>(*row.field)), row.def->minimum,
                                        row.def->maximum));
    row.slider->setValue(row.spin->position());
  }
  static void store(const Row& row) {
    *std::get<float*>(*row.field) = static_cast<float>(row.spin->position()) / 100.0f;
  }
  static void connect(Row& row, const Around& around) { connectPair(row, around.window, &typed); }
  // The text is read as a 32-bit float, as the configuration file stores the gamma. More than two
  // decimals or a value above the range are corrected at once; a value below it (a "0" on the way
  // to "0.5") when the box is left.
  static TypedPosition typed(const QString& text, const RangeSpinBox& spin) {
    const float number = parseDecimalFloat(text);
    const int value = gammaPosition(static_cast<double>(number), spin.minimum(), spin.maximum());
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const bool extraDecimals = dot >= 0 && text.size() - dot - 1 > 2;
    const bool aboveRange = static_cast<double>(number) * 100.0 >= spin.maximum() + 0.5;
    return {value, extraDecimals || aboveRange};
  }
};

// A swatch button and a read-only edit of six hexadecimal digits; the button opens the colour
// dialog, and a different colour confirmed there replaces both.
struct ColourRow {
  static void make(Row& row, QWidget* parent, int y) {
    row.swatch = new QPushButton(parent);
    row.swatch->setGeometry(kControlX, y - 1, 44, 22);
    row.swatch->setIconSize(kSwatchSize);
    row.swatch->setAutoDefault(false);
    row.edit = new QLineEdit(parent);
    row.edit->setGeometry(220, y, 190, 20);
    row.edit->setReadOnly(true);
  }
  static void fill(Row& row, const Around&) {
    row.edit->setText(textField(*row.field));
    row.swatch->setIcon(swatchIcon(parseColor(row.edit->text()), kSwatchSize));
  }
  static void store(const Row& row) { textField(*row.field) = colourHex(parseColor(row.edit->text())); }
  static void connect(Row& row, const Around& around) { onPress(row.swatch, row, around, &choose); }
  static void choose(Row& row, const Around& around) {
    const Colour current = parseColor(row.edit->text());
    const std::optional<Colour> colour = askColour(around, current);
    if (!colour || sameColour(*colour, current)) return;
    row.edit->setText(colourHex(*colour));
    row.swatch->setIcon(swatchIcon(*colour, kSwatchSize));
  }
};

// The colours of the offer field, each as a swatch and its name; "..." opens the colour dialog.
struct ColourList : ListWithBrowse {
  static void fill(Row& row, const Around& around) {
    const Colour selected = parseColor(textField(*row.field));
    int index = -1;
    for (const QString& entry : listEntries(textField(*row.secondField))) {
      const Colour colour = parseColor(entry);
      row.list->addItem(swatchIcon(colour, kListSwatchSize), colourName(colour, around.gui.strings),
                        colourHex(colour));
      if (index < 0 && sameColour(colour, selected)) index = row.list->count() - 1;
    }
    row.list->setCurrentIndex(index >= 0 ? index : 0);
  }
  static void store(const Row& row) {
    if (row.list->currentIndex() >= 0) textField(*row.field) = row.list->currentData().toString();
  }
  static void connect(Row& row, const Around& around) { onPress(row.browse, row, around, &choose); }
  static void choose(Row& row, const Around& around) {
    const std::optional<Colour> colour = askColour(around, parseColor(row.list->currentData().toString()));
    if (!colour) return;
    const QString hex = colourHex(*colour);
    QString& offered = textField(*row.secondField);
    const QStringList entries = listEntries(offered);
    const bool known = std::any_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
      return sameColour(parseColor(entry), *colour);
    });
    int index = known ? row.list->findData(hex) : -1;
    if (index < 0) {
      // A new colour joins the offer in Settings at once, so it stays even if the window is cancelled.
      row.list->addItem(swatchIcon(*colour, kListSwatchSize), colourName(*colour, around.gui.strings), hex);
      if (!known) offered += QLatin1Char(',') + hex;
      index = row.list->count() - 1;
    }
    row.list->setCurrentIndex(index);
  }
};

// The font names of the offer field; "..." opens the font dialog, which also sets the size and
// style rows.
struct FontList : ListWithBrowse {
  static void fill(Row& row, const Around&) {
    QString& offered = textField(*row.secondField);
    if (offered.isEmpty()) offered = textField(*row.field);
    for (const QString& name : listEntries(offered)) row.list->addItem(name);
    row.list->setCurrentIndex(0);
    const int match = row.list->findText(textField(*row.field), Qt::MatchFixedString);
    if (match >= 0) row.list->setCurrentIndex(match);
  }
  static void store(const Row& row) {
    if (row.list->currentIndex() >= 0) textField(*row.field) = row.list->currentText();
  }
  static void connect(Row& row, const Around& around) { onPress(row.browse, row, around, &choose); }
  static void choose(Row& row, const Around& around) {
    const Row* sizeRow = around.rows.value(QStringLiteral("Watermark/Font Size"));
    const Row* styleRow = around.rows.value(QStringLiteral("Watermark/Font Style"));
    QFont initial(row.list->currentText());
    const int size = parseDecimalInt(sizeRow->edit->text());
    if (size > 0) initial.setPointSize(size);
    const std::optional<QFont> chosen = around.gui.dialogs.chooseFont(around.window, initial);
    if (!chosen) return;

    QString name = chosen->family();
    name.remove(QLatin1Char(','));
    QString& fonts = textField(*row.secondField);
    if (!listEntries(fonts).contains(name, Qt::CaseSensitive)) {
      // The new name joins the offer in Settings at once, so it stays even if the window is cancelled.
      row.list->addItem(name);
      fonts += QLatin1Char(',') + name;
    }
    const int match = row.list->findText(name, Qt::MatchFixedString);
    if (match >= 0) row.list->setCurrentIndex(match);
    if (chosen->pointSizeF() > 0) sizeRow->edit->setText(QString::number(qRound(chosen->pointSizeF())));
    const bool bold = chosen->weight() >= QFont::Bold;
    const bool italic = chosen->style() != QFont::StyleNormal;
    const FontStyle style = bold ? (italic ? FontStyle::BoldItalic : FontStyle::Bold)
                                 : (italic ? FontStyle::Italic : FontStyle::Regular);
    styleRow->list->setCurrentIndex(stored(style));
  }
};

// Date values count seconds in local time; shown as UTC so that no zone rule shifts them.
struct Date {
  static void make(Row& row, QWidget* parent, int y) {
    row.date = new QDateTimeEdit(parent);
    row.date->setGeometry(kControlX, y, kControlWidth, 21);
    row.date->setTimeSpec(Qt::UTC);
    row.date->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm"));
    row.date->setDateTimeRange(QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(std::numeric_limits<int32_t>::max(), Qt::UTC));
  }
  static void fill(Row& row, const Around&) {
    row.date->setDateTime(QDateTime::fromSecsSinceEpoch(readInt(*row.field), Qt::UTC));
  }
  static void store(const Row& row) { writeInt(*row.field, row.date->dateTime().toSecsSinceEpoch()); }
};

}  // namespace kinds

struct KindOps {
  RowKind kind;
  void (*make)(Row&, QWidget* parent, int y);
  void (*fill)(Row&, const Around&);
  void (*store)(const Row&);
  void (*connect)(Row&, const Around&);  // nullptr: no reaction of its own
};

template <class Kind>
constexpr KindOps opsOf(RowKind kind) {
  KindOps ops{kind, &Kind::make, &Kind::fill, &Kind::store, nullptr};
  if constexpr (requires { &Kind::connect; }) ops.connect = &Kind::connect;
  return ops;
}

// In the order of RowKind.
constexpr KindOps kKinds[] = {
    opsOf<kinds::Language>(RowKind::Language),
    opsOf<kinds::Theme>(RowKind::Theme),
    opsOf<kinds::List>(RowKind::List),
    opsOf<kinds::InputFormat>(RowKind::InputFormat),
    opsOf<kinds::OutputFormat>(RowKind::OutputFormat),
    opsOf<kinds::Depth>(RowKind::Depth),
    opsOf<kinds::Check>(RowKind::Check),
    opsOf<kinds::Text>(RowKind::Text),
    opsOf<kinds::ImagePath>(RowKind::ImagePath),
    opsOf<kinds::Number>(RowKind::Number),
    opsOf<kinds::Pair>(RowKind::Pair),
    opsOf<kinds::Gamma>(RowKind::Gamma),
    opsOf<kinds::ColourRow>(RowKind::Colour),
    opsOf<kinds::ColourList>(RowKind::ColourList),
    opsOf<kinds::FontList>(RowKind::FontList),
    opsOf<kinds::Date>(RowKind::Date),
};
static_assert([] {
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  return std::size(kKinds) == static_cast<size_t>(RowKind::Date) + 1;
}());

const KindOps& ops(const Row& row) { return kKinds[static_cast<size_t>(row.def->kind)]; }

std::optional<FieldRef> fieldOf(GuiContext& gui, const QString& group, const char* key) {
  if (key == nullptr) return std::nullopt;
  const SettingField* field = findSettingField(group, QString::fromLatin1(key));
  if (field == nullptr) return std::nullopt;
  return field->get(gui.settings);
}

}  // namespace

QList<QWidget*> PreferencesRow::widgets() const {
  QList<QWidget*> all;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{label, list, check, edit, slider, spin, unit, swatch, browse, date})
    if (widget != nullptr) all.append(widget);
  return all;
}

std::unique_ptr<PreferencesRow> makeRow(const RowDef& def, const QString& group, const QString& panel,
                                        int index, QWidget* parent, GuiContext& gui) {
  auto row = std::make_unique<PreferencesRow>();
  row->def = &def;
  row->group = group;
  row->panel = panel;
  row->name = group + QLatin1Char('/') +
              (def.key != nullptr ? QString::fromLatin1(def.key)
                                  : panel + QLatin1Char(':') + QString::fromLatin1(def.label));
  row->field = fieldOf(gui, group, def.key);
  row->secondField = fieldOf(gui, group, def.unitKey != nullptr ? def.unitKey : def.listKey);

  const int y = rowTop(index);
  row->label = new QLabel(gui.strings.text("Preferences", def.label), parent);
  row->label->setGeometry(kLabelX, y + 3, kLabelWidth, 20);
  ops(*row).make(*row, parent, y);

  row->label->setObjectName(row->name + QStringLiteral(".label"));
  for (QWidget* control : std::initializer_list<QWidget*>{row->list, row->check, row->edit, row->date})
    if (control != nullptr) control->setObjectName(row->name);
  const std::pair<QWidget*, const char*> suffixed[] = {
      {row->slider, ".slider"}, {row->spin, ".spin"},     {row->unit, ".unit"},
      {row->swatch, ".button"}, {row->browse, ".browse"},
  };
  for (const auto& [control, suffix] : suffixed)
    if (control != nullptr) control->setObjectName(row->name + QLatin1String(suffix));
  return row;
}

void fillRow(PreferencesRow& row, const RowSurroundings& around) { ops(row).fill(row, around); }

void storeRow(const PreferencesRow& row) { ops(row).store(row); }

void connectRow(PreferencesRow& row, const RowSurroundings& around) {
  if (ops(row).connect != nullptr) ops(row).connect(row, around);
}

QString selectedFormat(const PreferencesRow& row) {
  const QStringList& formats = formatListOf(row.group);
  const int index = row.list->currentData().isValid() ? row.list->currentData().toInt() : -1;
  return index >= 0 && index < formats.size() ? formats[index] : QString();
}
