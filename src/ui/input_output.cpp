/*
 * Connects the main window's input and output controls to the conversion job, the file queue and
 * the settings. Paths come from the open-file dialog, from a list given at once, or from the small
 * chooser window. hdr.severalInputs decides whether one path or a list is taken. Accepted files go
 * to addInputFile, and a list also goes to queueInputsForStart. Outside console mode they are then
 * shown in the input edit, with a default output folder adopted when none is shown.
 */
#include "ui/input_output.h"

#include "convert/file_queue.h"
#include "convert/format_tables.h"
#include "convert/output_folders.h"
#include "i18n/string_table.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/main_window.h"
#include "ui/window_images.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {}  // namespace

// Example: extensions jpg then jpeg with one description give the entry "*.jpeg;*.jpg", while the
// first filter collects "*.jpg;*.jpeg".
QList<FileFilter> inputFileFilters(const GuiContext& context) {
  QString allPatterns;
  // Descriptions in the order first met, each with its patterns, the one met last first.
  QList<std::pair<QString, QString>> byDescription;
  for (const QString& extension : acceptedInputExtensions()) {
    const QString pattern = QStringLiteral("*.") + extension;
    allPatterns += pattern + QLatin1Char(';');
    const QString description = inputFormat(extension).description;
    auto entry = std::find_if(byDescription.begin(), byDescription.end(),
                              [&](const auto& item) { return item.first == description; });
    if (entry == byDescription.end()) {
      byDescription.append({description, pattern});
    } else {
      entry->second = pattern + QLatin1Char(';') + entry->second;
    }
  }
  // Drops the ";" after the last pattern; with no extensions the string is already empty.
  allPatterns.chop(1);

  QList<FileFilter> filters;
  filters.append({context.strings.text("Dialog", "All Supported Files"), allPatterns});
  for (const auto& [description, patterns] : byDescription) filters.append({description, patterns});
  // The label already ends in its pattern in parentheses, so qtFilterText passes it through
  // unchanged.
  filters.append(
      {context.strings.text("Dialog", "All Files") + QStringLiteral(" (*.*)"), QStringLiteral("*.*")});
  return filters;
}

bool addInputFileToWindow(MainWindow& window, const QString& path) {
  GuiContext& context = window.context();
  const AddInputOutcome outcome = addInputFile(path, context.job, context.queue);
  // A path addInputFile did not queue leaves the window unchanged.
  if (!outcome.queued) return false;
  // Console mode has no window controls to update, so it stops after queuing.
  if (context.job.consoleMode != 0) return true;
  window.inputEdit()->setText(path);
  // A folder already shown in the output list is kept; only an empty list takes the input's
  // default folder.
  if (window.outputFolderList()->currentText().isEmpty()) {
    adoptOutputFolder(context.settings, context.job, outcome.defaultOutputFolder);
    refreshOutputFolderList(window);
  }
  return true;
}

bool convertsEachInput(const GuiContext& context) {
  return context.settings.hdr.severalInputs == static_cast<int8_t>(SeveralInputs::ConvertEach);
}

bool mergesInputs(const GuiContext& context) {
  return context.settings.hdr.severalInputs == static_cast<int8_t>(SeveralInputs::MergeBracket);
}

bool takesSeveralInputs(const GuiContext& context) {
  return convertsEachInput(context) || mergesInputs(context);
}

bool addInputFilesToWindow(MainWindow& window, const QStringList& paths) {
  if (paths.isEmpty()) return false;
  GuiContext& context = window.context();
  // Single-input mode, or a single path, takes the one-file route.
  if (!takesSeveralInputs(context) || paths.size() == 1) return addInputFileToWindow(window, paths.first());
  QStringList added;
  AddInputOutcome first;
  for (const QString& path : paths) {
    // Empty and unaccepted files are skipped. Only the first kept path goes through addInputFile,
    // whose outcome gives the default output folder. The whole kept list is then queued for the
    // start.
    if (platform::fileSize(path) == 0 || !isAcceptedInputPath(path)) continue;
    if (added.isEmpty()) first = addInputFile(path, context.job, context.queue);
    added << path;
  }
  if (added.isEmpty()) return false;
  queueInputsForStart(added, context.queue);
  if (context.job.consoleMode != 0) return true;
  window.inputEdit()->setText(inputListText(added));
  if (window.outputFolderList()->currentText().isEmpty()) {
    adoptOutputFolder(context.settings, context.job, first.defaultOutputFolder);
    refreshOutputFolderList(window);
  }
  return true;
}

bool addInputFileDialog(MainWindow& window) {
  GuiContext& context = window.context();
  if (takesSeveralInputs(context)) {
    const QStringList paths =
        context.dialogs.openFiles(&window, context.strings.text("Dialog", "Select Input Files"),
                                  context.job.inputPath, inputFileFilters(context));
    const bool added = addInputFilesToWindow(window, paths);
    // Cleared whether or not anything was added, as on the single-file route below.
    context.job.inputPath.clear();
    window.postSizeEvent();
    return added;
  }
  const QString path = context.dialogs.openFile(&window, context.strings.text("Dialog", "Select Input Files"),
                                                context.job.inputPath, inputFileFilters(context));
  const bool added = !path.isEmpty() && addInputFileToWindow(window, path);
  // The input edit holds the file from now on; the next dialog starts without a preset name.
  context.job.inputPath.clear();
  window.postSizeEvent();
  return added;
}

void outputFolderDialog(MainWindow& window) {
  GuiContext& context = window.context();
  QString start = context.job.outputFolder;
  const QString shown = window.outputFolderList()->currentText();
  // The dialog starts in the folder of the entry shown in the list, else in the job's output
  // folder.
  if (!shown.isEmpty()) start = platform::folderOf(shown);
  const QString chosen =
      context.dialogs.chooseFolder(&window, context.strings.text("Dialog", "Select Output Folder"), start);
  // A cancel, or a path that is not an existing folder, changes nothing. A chosen folder is stored
  // with a trailing separator.
  if (!chosen.isEmpty() && platform::isFolder(chosen)) {
    const QString folder = platform::withTrailingSeparator(chosen);
    recordOutputFolder(context.settings, folder);
    context.job.outputFolder = folder;
    refreshOutputFolderList(window);
  }
  window.postSizeEvent();
}

InputChooser::InputChooser(MainWindow& window) : QDialog(&window), window_(window) {
  const GuiContext& context = window.context();
  setObjectName(QStringLiteral("inputChooser"));
  setWindowTitle(context.strings.text("Menu", "Select Input Files"));
  // Fixed layout: each 80-pixel button has a 120-pixel caption centred below it. For example, the
  // caption from 10 to 130 centres on 70, the centre of the button at 30 to 110.
  setFixedSize(270, 160);

  filesButton_ = new QPushButton(this);
  filesButton_->setGeometry(30, 30, 80, 80);
  filesButton_->setIcon(setIcon(context, ImageSetName::BigButtons, QStringLiteral("InFiles")));
  filesButton_->setIconSize(QSize(48, 48));
  auto* filesCaption = new QLabel(context.strings.text("Menu", "Select Input File"), this);
  filesCaption->setGeometry(10, 120, 120, 30);
  filesCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  filesCaption->setWordWrap(true);

  folderButton_ = new QPushButton(this);
  folderButton_->setGeometry(160, 30, 80, 80);
  folderButton_->setIcon(setIcon(context, ImageSetName::BigButtons, QStringLiteral("InFolder")));
  folderButton_->setIconSize(QSize(48, 48));
  auto* folderCaption = new QLabel(context.strings.text("Menu", "Select Input Folder"), this);
  folderCaption->setGeometry(140, 120, 120, 30);
  folderCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  folderCaption->setWordWrap(true);

  connect(filesButton_, &QPushButton::clicked, this, [this] {
    // Hidden first so only the file dialog is on screen while it runs; reject then closes the
    // chooser.
    hide();
    addInputFileDialog(window_);
    reject();
  });
  // Adding a whole folder is not offered by this converter: the button only closes the window.
  connect(folderButton_, &QPushButton::clicked, this, [this] {
    hide();
    reject();
  });
  // However the chooser closes, the main window is activated again.
  connect(this, &QDialog::finished, &window_, [main = &window_] { main->activateWindow(); });
  filesButton_->setFocus();
}

void inputChooser(MainWindow& window) {
  // Parented to the main window and deleted on close. open() shows it window-modal and returns at
  // once, and the files button then gets the focus.
  auto* chooser = new InputChooser(window);
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->open();
  chooser->filesButton()->setFocus();
}
