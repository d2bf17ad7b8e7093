// The font chooser of the Preferences window: family, size, bold and italic, and no effects
// (the watermark's underline and strike-through have their own list). It opens on the family
// asked for, also when that name is only served by a substitute, so OK keeps the name.
#pragma once

#include <QDialog>
#include <QFont>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;

class FontChooser : public QDialog {
  Q_OBJECT

 public:
  FontChooser(const QFont& initial, QWidget* parent);

  // The chosen family, size in points, bold and italic.
  QFont chosenFont() const;

  QListWidget* familyList() const { return families_; }
  QSpinBox* sizeBox() const { return size_; }
  QCheckBox* boldBox() const { return bold_; }
  QCheckBox* italicBox() const { return italic_; }

 private:
  void updateSample();

  QListWidget* families_ = nullptr;
  QSpinBox* size_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* italic_ = nullptr;
  QLabel* sample_ = nullptr;
};
