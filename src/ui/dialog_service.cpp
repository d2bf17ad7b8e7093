/*
 * Carries out dialog requests with Qt's standard dialogs and the program's own font chooser,
 * converting texts to Qt's forms on the way. CR LF line breaks become LF, message kinds become
 * QMessageBox icons, and filter entries become the "Label (patterns)" strings QFileDialog parses.
 * Each method opens its dialog modally and turns a cancel into an empty string or an empty
 * optional.
 */
#include "ui/dialog_service.h"

#include "ui/font_chooser.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Texts of the string table break lines with CR LF; Qt wants LF alone.
QString plainLines(const QString& text) {
  QString result = text;
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

// Maps each message kind to its box icon; a value outside the four enumerators falls through to no
// icon.
QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// Patterns "*.jpg;*.jpeg" become "*.jpg *.jpeg", giving "JPEG (*.jpg *.jpeg)". The label "All
// Files (*.*)" with pattern "*.*" already ends in "(*.*)" and comes back unchanged.
QString qtFilterText(const FileFilter& filter) {
  QString patterns = filter.patterns;
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  if (filter.label.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))) return filter.label;
  return filter.label + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

void QtDialogService::message(QWidget* parent, MessageIcon icon, const QString& title, const QString& text) {
  QMessageBox box(boxIcon(icon), title, plainLines(text), QMessageBox::Ok, parent);
  box.exec();
}

bool QtDialogService::question(QWidget* parent, MessageIcon icon, const QString& title, const QString& text) {
  QMessageBox box(boxIcon(icon), title, plainLines(text), QMessageBox::Yes | QMessageBox::No, parent);
  // No is the default button, so pressing Enter declines.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString QtDialogService::openFile(QWidget* parent, const QString& title, const QString& startPath,
                                  const QList<FileFilter>& filters) {
  QStringList texts;
  for (const FileFilter& filter : filters) texts << qtFilterText(filter);
  // Preselects the first filter; with no filters this is an empty string.
  QString selected = texts.value(0);
  return QFileDialog::getOpenFileName(parent, title, startPath, texts.join(QStringLiteral(";;")), &selected);
}

QString QtDialogService::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) {
  return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

std::optional<QColor> QtDialogService::chooseColor(QWidget* parent, const QColor& initial) {
  const QColor colour = QColorDialog::getColor(initial, parent);
  // QColorDialog gives an invalid colour when cancelled.
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

std::optional<QFont> QtDialogService::chooseFont(QWidget* parent, const QFont& initial) {
  FontChooser chooser(initial, parent);
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return chooser.chosenFont();
}
