/*
 * Builds a modal font dialog with a family list, a point-size box, and bold and italic boxes.
 * These are laid out in a grid above a sample line and OK/Cancel buttons. The constructor takes
 * each control's start value from the given font. Every later change of family, size, bold or
 * italic redraws the sample through updateSample, which reads the controls back through
 * chosenFont; the same method gives the result once the dialog is accepted.
 */
#include "ui/font_chooser.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace {

// Qt's own words for its font dialog, translated when Qt's translations are loaded.
QString qtText(const char* text) { return QCoreApplication::translate("QFontDialog", text); }

}  // namespace

FontChooser::FontChooser(const QFont& initial, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fontChooser"));
  setWindowTitle(qtText("Select Font"));

  families_ = new QListWidget(this);
  QStringList names;
  // Families Qt marks as private are left out of the list.
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isPrivateFamily(family)) names << family;
  }
  // The asked-for name leads the list when no installed family has it: it is what the setting
  // holds, and a substitute serves it.
  const QString wanted = initial.family().trimmed();
  QString selected;
  // Picks the installed spelling of the wanted name, ignoring case; if several match, the last one
  // wins.
  for (const QString& name : names) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) selected = name;
  }
  if (selected.isEmpty() && !wanted.isEmpty()) {
    names.prepend(wanted);
    selected = wanted;
  }
  families_->addItems(names);
  const QList<QListWidgetItem*> match = families_->findItems(selected, Qt::MatchExactly);
  if (!match.isEmpty()) {
    families_->setCurrentItem(match.first());
    families_->scrollToItem(match.first(), QAbstractItemView::PositionAtCenter);
  }

  size_ = new QSpinBox(this);
  size_->setRange(1, 999);
  // pointSize is not positive for a font sized in pixels, so such a font starts at 12 points.
  size_->setValue(initial.pointSize() > 0 ? initial.pointSize() : 12);
  bold_ = new QCheckBox(qtText("Bold"), this);
  bold_->setChecked(initial.weight() >= QFont::Bold);
  italic_ = new QCheckBox(qtText("Italic"), this);
  // Any slanted style, italic or oblique, checks the box.
  italic_->setChecked(initial.style() != QFont::StyleNormal);
  sample_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
  sample_->setMinimumHeight(60);
  sample_->setAlignment(Qt::AlignCenter);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(qtText("&Font"), this), 0, 0);
  grid->addWidget(families_, 1, 0, 4, 1);
  grid->addWidget(new QLabel(qtText("&Size"), this), 0, 1);
  grid->addWidget(size_, 1, 1);
  grid->addWidget(bold_, 2, 1);
  grid->addWidget(italic_, 3, 1);
  grid->addWidget(sample_, 5, 0, 1, 2);
  grid->addWidget(buttons, 6, 0, 1, 2);

  // Every control change rebuilds the sample from the current values, so the sample always matches
  // what OK would return.
  connect(families_, &QListWidget::currentRowChanged, this, &FontChooser::updateSample);
  connect(size_, &QSpinBox::valueChanged, this, &FontChooser::updateSample);
  connect(bold_, &QCheckBox::toggled, this, &FontChooser::updateSample);
  connect(italic_, &QCheckBox::toggled, this, &FontChooser::updateSample);
  // Called once here so the sample shows the start font before any change.
  updateSample();
  families_->setFocus();
}

QFont FontChooser::chosenFont() const {
  // With no current item the family is empty.
  QFont font(families_->currentItem() != nullptr ? families_->currentItem()->text() : QString());
  font.setPointSize(size_->value());
  font.setBold(bold_->isChecked());
  font.setItalic(italic_->isChecked());
  return font;
}

void FontChooser::updateSample() { sample_->setFont(chosenFont()); }
