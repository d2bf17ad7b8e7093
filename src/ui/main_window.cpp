/*
 * Builds the main window from two static tables, one for the menus and one for the toolbar, and
 * from fixed-position controls. Menu items, toolbar actions, the table's shortcuts and the field
 * buttons all call dispatchCommand. It runs the core commands itself and passes the rest to
 * handlers stored through setCommandHandler. Geometry is set once at minimum width, and
 * layoutMainWindow stretches it on every resize once enableLayout has been called. startMainWindow
 * performs the first start, and rebuildAfterPreferences rebuilds menus, toolbar and icons after a
 * theme or icon size change.
 */
#include "ui/main_window.h"

#include "convert/format_tables.h"
#include "convert/output_folders.h"
#include "i18n/product.h"
#include "i18n/string_table.h"
#include "settings/format_lists.h"
#include "ui/input_output.h"
#include "ui/preferences_window.h"
#include "ui/start_conversion.h"
#include "ui/web_commands.h"
#include "ui/window_images.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Minimum window width; the controls' fixed geometry in buildControls is laid out for exactly this
// width, and windowPlacement centres on it.
constexpr int kMinimumWidth = 510;
// Height of the area below the menu bar; applyPlacement sets both minimum and maximum height to
// this plus the menu bar, so the window only resizes in width.
constexpr int kInnerHeight = 260;
// Lowest edge of the controls inside the container (format list and Convert button).
constexpr int kControlsBottom = 125;

// One menu or toolbar entry; a null textKey marks a separator.
struct MenuItem {
  const char* textKey;   // nullptr for a separator
  const char* shortcut;  // the keys, shown after a tab in the menu and working in the whole window
  const char* icon;
  MainCommand command;
};

// A top-level menu: its title key in the "Menu" string section and its entries in display order.
struct MenuDefinition {
  const char* titleKey;
  std::initializer_list<MenuItem> items;
};

// Its command is never dispatched, since both builders skip entries with a null textKey.
const MenuItem kSeparator{nullptr, nullptr, nullptr, MainCommand::New};

// For every non-separator entry the shortcut must be a non-null string, because buildMenuBar reads
// its first character without a null check; an empty string means no shortcut.
const MenuDefinition kMenus[] = {
    {"File",
     {{"New", "Ctrl+N", "New", MainCommand::New},
      kSeparator,
      {"Select Input File", "", "Add", MainCommand::AddInputFile},
      {"Select Output Folder", "", "OutFolder", MainCommand::SelectOutputFolder},
      kSeparator,
      {"Exit", "Alt+X", "Exit", MainCommand::Exit}}},
    {"Converter",
     {{"Convert", "F5", "Convert", MainCommand::Convert},
      kSeparator,
      {"Custom Converter", "", "CustomConverter", MainCommand::FindConverter},
      kSeparator,
      {"Preferences", "", "Preferences", MainCommand::Preferences}}},
    {"Help",
     {{"Manual", "F1", "Help", MainCommand::Manual},
      kSeparator,
      {"Send Feedback", "", "Email", MainCommand::SendFeedback},
      {"Visit Homepage", "", "Web", MainCommand::VisitHomepage},
      {"Check For New Version", "", "Updates", MainCommand::CheckForNewVersion},
      kSeparator,
      {"About", "", "About", MainCommand::About}}},
};

// The main toolbar: icon, tooltip text key, command; nullptr icon for a separator.
const MenuItem kToolBarItems[] = {
    {"New", nullptr, "New", MainCommand::New},
    {"Select Input File", nullptr, "Add", MainCommand::AddInputFile},
    {"Select Output Folder", nullptr, "OutFolder", MainCommand::SelectOutputFolder},
    kSeparator,
    {"Preferences", nullptr, "Preferences", MainCommand::Preferences},
    kSeparator,
    {"Convert", nullptr, "Convert", MainCommand::Convert},
    kSeparator,
    {"Manual", nullptr, "Help", MainCommand::Manual},
    {"Send Feedback", nullptr, "Email", MainCommand::SendFeedback},
    {"Visit Homepage", nullptr, "Web", MainCommand::VisitHomepage},
    {"Check For New Version", nullptr, "Updates", MainCommand::CheckForNewVersion},
};

// A flat 16-pixel button; with TabFocus it takes focus from the keyboard but not from a click.
QToolButton* makeBarButton(QWidget* parent, const QString& tooltip) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  button->setToolTip(tooltip);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

// Order matters: the menu bar must exist before applyPlacement reads its height, and
// buildMainToolBar stores the toolbar height that layoutMainWindow uses later.
MainWindow::MainWindow(GuiContext& context) : context_(context) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(product::fullTitle());
  setAcceptDrops(true);

  buildMenuBar();
  buildMainToolBar();

  statusField_ = new QLabel(this);
  statusField_->setObjectName(QStringLiteral("statusField"));
  statusBar()->addWidget(statusField_, 1);
  // Taken once here and never updated, unlike the toolbar height, which each buildMainToolBar call
  // refreshes.
  statusBarHeight_ = statusBar()->sizeHint().height();

  buildControls();
  applyPlacement();

  // The table's keys become window-wide QShortcuts; the menu text only shows them after a tab, so
  // each key is bound once and works with the menus closed.
  for (const MenuDefinition& definition : kMenus) {
    for (const MenuItem& item : definition.items) {
      if (item.shortcut != nullptr && item.shortcut[0] != '\0') addShortcut(item.shortcut, item.command);
    }
  }
  // F10 takes the keyboard to the menu bar, opening its first menu.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  // Activating the first menu-bar action opens that menu with keyboard focus; with no menus,
  // nothing happens.
  connect(menuKey, &QShortcut::activated, this, [this] {
    const QList<QAction*> menus = menuBar()->actions();
    if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
  });

  installWebCommands(*this);
  // Preferences live in this module; the command has already set the start page.
  setCommandHandler(MainCommand::OutputFormatOptions, [this] { openPreferences(*this); });
  // Both are set after installWebCommands, so they replace any entry it made for these commands;
  // the page itself is chosen in dispatchCommand before the handler runs.
  setCommandHandler(MainCommand::Preferences, [this] { openPreferences(*this); });
}

// Uses the size hint, not the current height, so it is available before the window is shown.
int MainWindow::menuBarHeight() const { return menuBar()->sizeHint().height(); }

int MainWindow::innerHeight() const { return height() - menuBarHeight(); }

QString MainWindow::statusText() const { return statusField_->text(); }

void MainWindow::setStatusText(const QString& text) { statusField_->setText(text); }

// Example: with taken {x}, "Exit" gives "&Exit" and adds e; a later "Edit" skips the taken E and
// gives "E&dit".
QString withMnemonic(const QString& text, QSet<QChar>& taken) {
  QString marked = text;
  marked.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a "&" of the text stays visible
  for (qsizetype i = 0; i < marked.size(); ++i) {
    const QChar c = marked[i];
    if (c == QLatin1Char('&')) {
      // Skips the second "&" of the pair so neither half is taken as a mnemonic.
      ++i;  // the doubled "&" is text, not a mnemonic
      continue;
    }
    // Comparison and storage are in lower case, so "F" and "f" count as the same key.
    if (!c.isLetterOrNumber() || taken.contains(c.toLower())) continue;
    taken.insert(c.toLower());
    return marked.insert(i, QLatin1Char('&'));
  }
  return marked;
}

// Can run again after a theme change; the old menus are deleted first so repeated rebuilds do not
// pile up menus.
void MainWindow::buildMenuBar() {
  QMenuBar* bar = menuBar();
  // clear() only removes the menus' actions; the menus themselves are children of the bar.
  const QList<QMenu*> oldMenus = bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  bar->clear();
  qDeleteAll(oldMenus);
  // Alt+X stays Exit, so no menu takes X.
  QSet<QChar> titleKeys{QLatin1Char('x')};
  for (const MenuDefinition& definition : kMenus) {
    // Title keys are shared across all menus, while each menu gets a fresh set for its items, so
    // items only have to differ within one menu.
    QMenu* menu = bar->addMenu(withMnemonic(context_.strings.text("Menu", definition.titleKey), titleKeys));
    QSet<QChar> itemKeys;
    for (const MenuItem& item : definition.items) {
      if (item.textKey == nullptr) {
        menu->addSeparator();
        continue;
      }
      QString text = withMnemonic(context_.strings.text("Menu", item.textKey), itemKeys);
      // The text after the tab is only the displayed shortcut; the action gets no QShortcut of its
      // own.
      if (item.shortcut[0] != '\0') text += QLatin1Char('\t') + QString::fromLatin1(item.shortcut);
      QAction* action =
          menu->addAction(setIcon(context_, ImageSetName::MenuIcons, QString::fromLatin1(item.icon)), text);
      // Copied so the lambda captures the command by value.
      const MainCommand command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { dispatchCommand(command); });
    }
  }
}

// Any previous toolbar is removed and deleted, so this is also the rebuild path after an icon size
// or theme change.
void MainWindow::buildMainToolBar() {
  if (mainToolBar_ != nullptr) {
    removeToolBar(mainToolBar_);
    delete mainToolBar_;
  }
  mainToolBar_ = new QToolBar(this);
  mainToolBar_->setObjectName(QStringLiteral("mainToolBar"));
  mainToolBar_->setMovable(false);
  mainToolBar_->setFloatable(false);
  mainToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const int iconSize = themes::toolbarIconSize(context_.settings.ui.uiSize);
  mainToolBar_->setIconSize(QSize(iconSize, iconSize));
  for (const MenuItem& item : kToolBarItems) {
    if (item.textKey == nullptr) {
      mainToolBar_->addSeparator();
      continue;
    }
    QAction* action = mainToolBar_->addAction(
        setIcon(context_, ImageSetName::ToolbarIcons, QString::fromLatin1(item.icon)), QString());
    action->setToolTip(context_.strings.text("Menu", item.textKey));
    const MainCommand command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { dispatchCommand(command); });
  }
  addToolBar(Qt::TopToolBarArea, mainToolBar_);
  // Refreshed on each rebuild; callers post a size event afterwards so the layout picks up the new
  // height.
  toolBarHeight_ = mainToolBar_->sizeHint().height();
}

// Geometry here is absolute and fitted to kMinimumWidth; layoutMainWindow later stretches the
// fields and moves the buttons to the actual width.
void MainWindow::buildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  container_ = new QWidget(central);
  container_->setObjectName(QStringLiteral("container"));
  // 260 - 130 gives 130 pixels, enough for the controls, whose lowest edge is kControlsBottom
  // (125).
  container_->setGeometry(0, 0, kMinimumWidth, kInnerHeight - 130);

  // Each field's caption overlaps the top of its field by 5 pixels; its text stands at the top
  // of the caption, so that the field does not cut off its descenders.
  auto* inputLabel = new QLabel(context_.strings.text("General", "Input File"), container_);
  inputLabel->setGeometry(10, 5, 350, 20);
  inputLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  inputEdit_ = new QLineEdit(container_);
  inputEdit_->setObjectName(QStringLiteral("inputEdit"));
  inputEdit_->setGeometry(10, 20, 350, 20);
  // Files dropped on the edit go to the window, not into the text.
  inputEdit_->setAcceptDrops(false);
  inputButton_ = makeBarButton(container_, context_.strings.text("Menu", "Select Input File"));
  inputButton_->setGeometry(364, 19, 24, 24);
  connect(inputButton_, &QToolButton::clicked, this, [this] { dispatchCommand(MainCommand::AddInputFile); });

  auto* folderLabel = new QLabel(context_.strings.text("General", "Output Folder"), container_);
  folderLabel->setGeometry(10, 45, 350, 20);
  folderLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  outputFolderList_ = new QComboBox(container_);
  outputFolderList_->setObjectName(QStringLiteral("outputFolderList"));
  outputFolderList_->setEditable(false);
  outputFolderList_->setGeometry(10, 60, 350, 21);
  outputFolderButton_ = makeBarButton(container_, context_.strings.text("Menu", "Select Output Folder"));
  outputFolderButton_->setGeometry(364, 59, 24, 24);
  connect(outputFolderButton_, &QToolButton::clicked, this,
          [this] { dispatchCommand(MainCommand::SelectOutputFolder); });
  // A folder the user picks in the list becomes the job's output folder.
  connect(outputFolderList_, &QComboBox::activated, this,
          [this] { context_.job.outputFolder = outputFolderList_->currentText(); });

  auto* formatLabel = new QLabel(context_.strings.text("General", "Output Format"), container_);
  formatLabel->setGeometry(10, 85, 350, 20);
  formatLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  outputFormatList_ = new QComboBox(container_);
  outputFormatList_->setObjectName(QStringLiteral("outputFormatList"));
  outputFormatList_->setEditable(false);
  outputFormatList_->setGeometry(10, 100, 350, 21);
  outputFormatButton_ = makeBarButton(container_, context_.strings.text("Menu", "Output Format Options"));
  outputFormatButton_->setGeometry(364, 99, 24, 24);
  connect(outputFormatButton_, &QToolButton::clicked, this,
          [this] { dispatchCommand(MainCommand::OutputFormatOptions); });
  // The item data is the index into ::outputFormatList(), not the row number, because empty
  // extensions get no row. Example: with formats {"hdr", "", "exr"}, rows 0 and 1 carry data 0 and
  // 2. The range check drops anything outside the list.
  connect(outputFormatList_, &QComboBox::activated, this, [this] {
    const int index = outputFormatList_->currentData().toInt();
    const QStringList& formats = ::outputFormatList();
    if (index >= 0 && index < formats.size()) context_.settings.output.format = formats[index];
  });

  convertButton_ = new QPushButton(container_);
  convertButton_->setObjectName(QStringLiteral("convertButton"));
  convertButton_->setGeometry(400, 20, 100, 100);
  convertButton_->setIconSize(QSize(64, 64));
  convertButton_->setToolTip(context_.strings.text("Menu", "Convert"));
  connect(convertButton_, &QPushButton::clicked, this, [this] { dispatchCommand(MainCommand::Convert); });

  // Parented to the central widget rather than the container; layoutMainWindow positions it from
  // the inner height.
  noticeLabel_ = new QLabel(QString::fromLatin1(product::kNotice), central);
  noticeLabel_->setObjectName(QStringLiteral("noticeLabel"));
  // Disabled so it is drawn in the greyed style and takes no input.
  noticeLabel_->setEnabled(false);

  refreshButtonImages();
}

// Shared by construction and theme rebuilds; every row of both lists gets the current icon again,
// since the old icons belong to the previous theme.
void MainWindow::refreshButtonImages() {
  inputButton_->setIcon(setIcon(context_, ImageSetName::MenuIcons, QStringLiteral("Add")));
  outputFolderButton_->setIcon(setIcon(context_, ImageSetName::MenuIcons, QStringLiteral("OutFolder")));
  outputFormatButton_->setIcon(setIcon(context_, ImageSetName::MenuIcons, QStringLiteral("OutFormat")));
  convertButton_->setIcon(setIcon(context_, ImageSetName::BigButtons, QStringLiteral("Convert")));
  const QIcon folderIcon = setIcon(context_, ImageSetName::MenuIcons, QStringLiteral("FavFolder"));
  for (int i = 0; i < outputFolderList_->count(); ++i) outputFolderList_->setItemIcon(i, folderIcon);
  const QIcon formatIcon = setIcon(context_, ImageSetName::MenuIcons, QStringLiteral("New"));
  for (int i = 0; i < outputFormatList_->count(); ++i) outputFormatList_->setItemIcon(i, formatIcon);
}

// Example: stored 1900,100 with size 500 by 300, and one screen 0,0 1920 by 1080. Only 20 pixels
// of width show, so it is centred: x = (1920 - 510) / 2 = 705, y = (1080 - 260) / 2 = 410.
QPoint windowPlacement(const QRect& stored, const QList<QRect>& screens, const QRect& primary) {
  // On a screen: at least 100 by 50 pixels of the window show on one screen, its top edge (the
  // title bar) included.
  for (const QRect& screen : screens) {
    const QRect shown = stored.intersected(screen);
    // std::min lets a window smaller than 100 by 50 count as shown when all of it is visible.
    if (shown.width() >= std::min(100, stored.width()) && shown.height() >= std::min(50, stored.height()) &&
        stored.top() >= screen.top() && stored.top() <= screen.bottom())
      return stored.topLeft();
  }
  // With no screen data there is nothing to centre on, so the stored position is kept.
  if (screens.isEmpty() || primary.isEmpty()) return stored.topLeft();
  // Centred on the primary screen as on a first start.
  const int x = primary.width() > kMinimumWidth ? (primary.width() - kMinimumWidth) / 2 : 100;
  const int y = primary.height() > kInnerHeight ? (primary.height() - kInnerHeight) / 2 : 100;
  return primary.topLeft() + QPoint(x, y);
}

// The stored width is used but never below kMinimumWidth; the stored height is ignored because the
// height is fixed.
void MainWindow::applyPlacement() {
  const Settings::Window& stored = context_.settings.window;
  const int menu = menuBarHeight();
  setMinimumSize(kMinimumWidth, kInnerHeight + menu);
  setMaximumHeight(kInnerHeight + menu);
  resize(std::max<int>(stored.width, kMinimumWidth), kInnerHeight + menu);
  QList<QRect> screens;
  // Screens are tested by their available geometry (without taskbars), while centring uses the
  // primary screen's full geometry.
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  // size() already reflects the resize above, so the test uses the window's real size.
  move(windowPlacement(QRect(QPoint(stored.x, stored.y), size()), screens,
                       primary != nullptr ? primary->geometry() : QRect()));
}

// Owned by the window; the default window context makes the keys work whenever this window is
// active.
void MainWindow::addShortcut(const char* keys, MainCommand command) {
  auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
  connect(shortcut, &QShortcut::activated, this, [this, command] { dispatchCommand(command); });
}

// Replaces any earlier handler for the same command.
void MainWindow::setCommandHandler(MainCommand command, std::function<void()> handler) {
  handlers_[command] = std::move(handler);
}

// Commands run here return at once. The two Preferences commands only choose the start page and
// then fall through to the handler lookup, as does every other command.
void MainWindow::dispatchCommand(MainCommand command) {
  switch (command) {
    case MainCommand::New:
      newJob(*this);
      return;
    case MainCommand::Exit:
      close();
      return;
    case MainCommand::InputChooser:
      inputChooser(*this);
      return;
    case MainCommand::AddInputFile:
      addInputFileDialog(*this);
      return;
    case MainCommand::SelectOutputFolder:
      outputFolderDialog(*this);
      return;
    case MainCommand::Convert:
      startConversion(*this);
      return;
    case MainCommand::OutputFormatOptions:
      // Set before the handler runs, so openPreferences opens on this page.
      context_.job.preferencesPage = 3;
      break;
    case MainCommand::Preferences:
      context_.job.preferencesPage = 0;
      break;
    default:
      break;
  }
  const auto handler = handlers_.find(command);
  // No entry, or an empty std::function, makes the command do nothing.
  if (handler != handlers_.end() && handler->second) handler->second();
}

// An empty list is ignored; addInputFilesToWindow decides whether more than the first path counts.
void MainWindow::dropFiles(const QStringList& paths) {
  if (!paths.isEmpty()) addInputFilesToWindow(*this, paths);
}

// Old and new sizes are equal, so this only causes one queued resizeEvent and so one layout pass
// after pending events, such as the show, are handled.
void MainWindow::postSizeEvent() { QCoreApplication::postEvent(this, new QResizeEvent(size(), size())); }

void MainWindow::runStartupUpdateCheck() {
  if (startupUpdateCheck_) startupUpdateCheck_();
}

// Until enableLayout is called, resizes during construction such as applyPlacement's skip the
// layout.
void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (layoutEnabled_) layoutMainWindow(*this);
}

// The close is always accepted; what happens next is up to the receiver of quitRequested.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit quitRequested();
}

// Only drags carrying URLs are accepted; without that, dropEvent is never delivered.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first dropped item counts (a non-file item adds nothing), unless several inputs are
  // converted each or merged.
  if (takesSeveralInputs(context())) {
    QStringList paths;
    for (const QUrl& url : urls) {
      // Non-local URLs are skipped, so a drop of only web links passes an empty list and adds
      // nothing.
      if (url.isLocalFile()) paths << url.toLocalFile();
    }
    dropFiles(paths);
    return;
  }
  // In single-input mode a non-file first item adds nothing, even when later items are files.
  if (urls.first().isLocalFile()) dropFiles({urls.first().toLocalFile()});
}

void startMainWindow(MainWindow& window) {
  GuiContext& context = window.context();
  buildFormatTables();
  // Enabled before maximising and showing, so the resizes those cause lay out the controls.
  window.enableLayout();
  if (context.settings.window.isMaximized == 1)
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  // With no history, the list gets one blank row with the folder icon so it shows the icon;
  // refreshOutputFolderList in newJob leaves the list unchanged when it gets no content.
  if (context.settings.file.recentOutFolders.isEmpty()) {
    window.outputFolderList()->addItem(setIcon(context, ImageSetName::MenuIcons, QStringLiteral("FavFolder")),
                                       QString());
  }
  fillOutputFormatList(*window.outputFormatList(), true, context);
  newJob(window);
  window.show();
  // One queued layout pass after show, once the real window size is known.
  window.postSizeEvent();
  if (!context.screenshotMode) window.runStartupUpdateCheck();
}

// The folder list is refilled while job.outputFolder still holds the previous job's value, before
// resetConversionState runs; the selection is then cleared anyway.
void newJob(MainWindow& window) {
  GuiContext& context = window.context();
  refreshOutputFolderList(window);
  resetConversionState(context.job, context.queue);
  window.inputEdit()->clear();
  window.outputFolderList()->setCurrentIndex(-1);
  window.setStatusText(context.strings.text("General", "Ready"));
  window.inputEdit()->setFocus();
}

// At the minimum width of 510 the numbers reproduce buildControls: fields 510 - 160 = 350, small
// buttons at 510 - 146 = 364, and Convert at 510 - 110 = 400.
void layoutMainWindow(MainWindow& window) {
  const int width = window.innerWidth();
  const int height = window.innerHeight();
  const int containerHeight =
      height - window.menuBarHeight() - window.toolBarHeight() - window.statusBarHeight() - 40;
  // Never cut the controls off, even with the largest toolbar icons.
  window.container()->setGeometry(0, 0, width, std::max(containerHeight, kControlsBottom));
  for (QWidget* field :
       {static_cast<QWidget*>(window.inputEdit()), static_cast<QWidget*>(window.outputFolderList()),
        static_cast<QWidget*>(window.outputFormatList())}) {
    field->resize(width - 160, field->height());
  }
  window.inputButton()->setGeometry(width - 146, 19, 24, 24);
  window.outputFolderButton()->setGeometry(width - 146, 59, 24, 24);
  window.outputFormatButton()->setGeometry(width - 146, 99, 24, 24);
  // Only x changes; Convert keeps the y it got in buildControls.
  window.convertButton()->move(width - 110, window.convertButton()->y());
  // The notice sits at a fixed distance from the bottom of the inner area, below the toolbar.
  window.noticeLabel()->setGeometry(10, height - 70 - window.toolBarHeight(), 350, 20);
  window.update();
}

// Scans at most the first 128 formats (indices 0 to 127) and skips empty extensions. The first row
// whose extension equals the stored format exactly (case-sensitive) is selected; otherwise row 0,
// or -1 for an empty list.
void fillOutputFormatList(QComboBox& list, bool withDescriptions, const GuiContext& context) {
  list.clear();
  const QStringList& formats = ::outputFormatList();
  const QIcon icon = setIcon(context, ImageSetName::MenuIcons, QStringLiteral("New"));
  int selected = -1;
  for (int i = 0; i < formats.size() && i <= 127; ++i) {
    const QString& extension = formats[i];
    if (extension.isEmpty()) continue;
    QString itemText = extension.toUpper();
    if (withDescriptions)
      itemText += QStringLiteral(" (") + outputFormat(extension).description + QLatin1Char(')');
    list.addItem(icon, itemText, i);
    if (selected < 0 && extension == context.settings.output.format) selected = list.count() - 1;
  }
  list.setCurrentIndex(selected >= 0 ? selected : (list.count() > 0 ? 0 : -1));
}

// When outputFolderCombo yields nothing, the list keeps its rows and selection; otherwise it is
// rebuilt and the returned row is selected.
void refreshOutputFolderList(MainWindow& window) {
  GuiContext& context = window.context();
  const std::optional<FolderComboContent> content =
      outputFolderCombo(context.settings.file.recentOutFolders, context.settings.advanced.outFoldersNumber,
                        context.job.outputFolder);
  if (!content) return;
  QComboBox* list = window.outputFolderList();
  list->clear();
  const QIcon icon = setIcon(context, ImageSetName::MenuIcons, QStringLiteral("FavFolder"));
  for (const QString& entry : content->entries) list->addItem(icon, entry);
  list->setCurrentIndex(content->selected);
}

// An icon size change rebuilds only the toolbar, while a theme change also reloads every image set
// and rebuilds the menus and button icons. Any other flag value rebuilds nothing. The flag is
// cleared in every case.
void rebuildAfterPreferences(MainWindow& window, int preferencesFormatIndex) {
  GuiContext& context = window.context();
  const auto flag = static_cast<InterfaceChange>(context.job.interfaceChangeFlag);
  if (flag == InterfaceChange::IconSize) {
    reloadThemeImages(context, false, false, true);
    window.buildMainToolBar();
    window.postSizeEvent();
  } else if (flag == InterfaceChange::Theme) {
    reloadThemeImages(context, true, true, true);
    window.buildMenuBar();
    window.buildMainToolBar();
    window.refreshButtonImages();
    window.postSizeEvent();
  }
  context.job.interfaceChangeFlag = static_cast<int32_t>(InterfaceChange::None);
  // The row number is applied as is, so the Preferences list must hold the same formats in the
  // same order as this one.
  window.outputFormatList()->setCurrentIndex(preferencesFormatIndex);
  // The list is refilled only when its row count differs from the configured number of folders.
  if (window.outputFolderList()->count() != context.settings.advanced.outFoldersNumber) {
    refreshOutputFolderList(window);
  }
}
