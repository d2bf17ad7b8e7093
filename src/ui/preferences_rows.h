// The rows of the Preferences window: for each row kind, the controls it makes, how they are
// filled from Settings, stored back on OK and what they do while the window is open.
#pragma once

#include "settings/fields.h"
#include "ui/preferences_pages.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;
class RangeSpinBox;
struct GuiContext;

// One row as built: its table entry, its Settings fields and the controls of its kind.
struct PreferencesRow {
  const RowDef* def = nullptr;
  QString group;
  QString panel;  // the panel's id ("hdr", "solid"); empty for a row of the page itself
  QString name;   // "Group/Key", or "Group/panel:Label" without a field: the controls' object name
  std::optional<FieldRef> field;
  std::optional<FieldRef> secondField;  // Number: the unit's index; ColourList, FontList: the offer
  QLabel* label = nullptr;
  QComboBox* list = nullptr;
  QCheckBox* check = nullptr;
  QLineEdit* edit = nullptr;
  QSlider* slider = nullptr;
  RangeSpinBox* spin = nullptr;
  QComboBox* unit = nullptr;
  QPushButton* swatch = nullptr;  // the colour button of a Colour row
  QPushButton* browse = nullptr;  // "..."
  QDateTimeEdit* date = nullptr;

  // The label and every control, to enable or hide the row as a whole.
  QList<QWidget*> widgets() const;
};

// What the rows work with besides themselves.
struct RowSurroundings {
  GuiContext& gui;
  QWidget* window;                              // parent of the dialogs, owner of the connections
  const QHash<QString, PreferencesRow*>& rows;  // every row by name
};

// Makes row `index` of `parent`: its label and controls, named after the row, still empty.
std::unique_ptr<PreferencesRow> makeRow(const RowDef& def, const QString& group, const QString& panel,
                                        int index, QWidget* parent, GuiContext& gui);

// Shows the row's fields. An empty font offer starts with the current font, in Settings too.
void fillRow(PreferencesRow& row, const RowSurroundings& around);

// Writes what the row shows into its fields (OK).
void storeRow(const PreferencesRow& row);

// The row's own reactions: slider and spin box in step, and the colour, font and image dialogs.
// The colour and font dialogs add a new choice to the offer in Settings at once.
void connectRow(PreferencesRow& row, const RowSurroundings& around);

// The entry of the format list that a format row selects; empty when none.
QString selectedFormat(const PreferencesRow& row);
