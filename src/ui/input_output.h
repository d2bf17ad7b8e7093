// Choosing what to convert and where to: the Add Input File dialog, the output folder dialog, the
// input chooser window, and the window side of adding a file.
#pragma once

#include "ui/dialog_service.h"
#include "ui/gui_context.h"

#include <QDialog>
#include <QList>
#include <QString>

class MainWindow;
class QPushButton;

// The open-file filter: "All Supported Files" with every accepted extension, one entry per
// format description, then "All Files (*.*)".
QList<FileFilter> inputFileFilters(const GuiContext& context);

// Queues the file (addInputFile) and, in the graphical mode, shows it in the input edit and, when
// the output folder field is empty, adopts the file's folder as output folder. False when the
// file was refused (empty file, extension not accepted); nothing changes then.
bool addInputFileToWindow(MainWindow& window, const QString& path);

// Command 5: the open-file dialog; true when a file was added.
bool addInputFileDialog(MainWindow& window);

// True when `HDR/Several Input Files` asks to convert each of several files.
bool convertsEachInput(const GuiContext& context);
// True when it asks to merge several files as one exposure bracket.
bool mergesInputs(const GuiContext& context);
// True when several files are taken at all (converted each or merged).
bool takesSeveralInputs(const GuiContext& context);

// Several files at once: with "Convert each" or "Merge as one bracket", every acceptable one is
// listed in the input field (in quotes) and queued; otherwise only the first counts, as
// addInputFileToWindow. True when any was added.
bool addInputFilesToWindow(MainWindow& window, const QStringList& paths);

// Command 7: the folder dialog, starting in the folder the output list shows; an existing folder
// becomes the output folder and goes first in the history.
void outputFolderDialog(MainWindow& window);

// Command 4: a small window with big buttons for adding a file or a folder. The main window is
// blocked while it is open; the call returns at once.
void inputChooser(MainWindow& window);

class InputChooser : public QDialog {
  Q_OBJECT

 public:
  explicit InputChooser(MainWindow& window);
  QPushButton* filesButton() const { return filesButton_; }
  QPushButton* folderButton() const { return folderButton_; }

 private:
  MainWindow& window_;
  QPushButton* filesButton_ = nullptr;
  QPushButton* folderButton_ = nullptr;
};
