/*
 * Checks the main window as a whole. It covers the title and lists on a fresh start, the fixed
 * height and minimum width, placement of a stored position across screens, and control geometry as
 * the width changes. It also covers menu, toolbar and mnemonic texts, keyboard shortcuts, the
 * single command dispatch, New, and the rebuild after Preferences. actionTexts turns actions into
 * comparable strings, and visibleTexts strips mnemonic markers the way a menu draws them. Most
 * tests set settings fields before calling the fixture's open(), so the window is built from them.
 */
#include "window_fixture.h"

#include "settings/format_lists.h"
#include "support/combo_items.h"
#include "ui/input_output.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

QStringList actionTexts(const QList<QAction*>& actions, bool tooltips = false) {
  QStringList texts;
  for (const QAction* action : actions) {
    // A separator becomes "-", so whole lists compare with their separators in place.
    texts << (action->isSeparator() ? QStringLiteral("-") : tooltips ? action->toolTip() : action->text());
  }
  return texts;
}

// The texts as shown: a mnemonic's "&" hidden, a doubled "&" shown once.
QStringList visibleTexts(const QStringList& texts) {
  QStringList shown;
  for (const QString& text : texts) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // An "&" with a character after it is dropped and that character kept: "&Save && Exit"
      // becomes "Save & Exit". A final lone "&" stays.
      if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
      plain += text[i];
    }
    shown << plain;
  }
  return shown;
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, FreshStartShowsTitleListsAndReady) {
  MainWindow& w = open();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Lumavane JPG to HDR 2.2"));
  EXPECT_EQ(itemTexts(*w.outputFormatList()), QStringList{QStringLiteral("HDR (High Dynamic Range Image)")});
  EXPECT_EQ(w.outputFormatList()->currentIndex(), 0);
  // The single format item carries 0 as its data.
  EXPECT_EQ(w.outputFormatList()->itemData(0).toInt(), 0);
  // An empty history leaves one empty item, with nothing selected after New.
  EXPECT_EQ(itemTexts(*w.outputFolderList()), QStringList{QString()});
  EXPECT_EQ(w.outputFolderList()->currentIndex(), -1);
  EXPECT_TRUE(w.inputEdit()->text().isEmpty());
  EXPECT_EQ(w.statusText(), QStringLiteral("Ready"));
  EXPECT_FALSE(w.noticeLabel()->text().isEmpty());
}

TEST_F(MainWindowTest, GeometryAndLimits) {
  settings.window.x = 120;
  settings.window.y = 90;
  settings.window.width = 640;
  MainWindow& w = open();
  EXPECT_EQ(w.innerWidth(), 640);
  // The inner height is fixed at 260 whatever the settings hold.
  EXPECT_EQ(w.innerHeight(), 260);
  EXPECT_EQ(w.pos(), QPoint(120, 90));
  EXPECT_EQ(w.minimumWidth(), 510);
  // Equal minimum and maximum heights leave only the width resizable.
  EXPECT_EQ(w.minimumHeight(), w.maximumHeight());
  // Dragging the border changes only the width.
  w.resize(400, 500);
  QApplication::processEvents();
  // A width of 400 is raised to the 510 minimum; the height of 500 is ignored.
  EXPECT_EQ(w.innerWidth(), 510);
  EXPECT_EQ(w.innerHeight(), 260);
}

TEST(WindowPlacement, StoredOnlyWhenOnAScreen) {
  const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
  const QList<QRect> screens{left, right};
  struct Case {
    QRect stored;
    QPoint expected;
  };
  // The default place is a 510x260 window centred on the given primary screen.
  const QPoint centred(705, 410);  // (1920 - 510) / 2, (1080 - 260) / 2
  // A stored place is kept only if enough of the window lands on some screen. Only 20 pixels past
  // the right edge of the second screen, at 3200, or 20 rows above the bottom, at 1080, count as
  // off.
  for (const Case& c : {Case{QRect(120, 90, 510, 300), QPoint(120, 90)},
                        Case{QRect(2500, 500, 510, 300), QPoint(2500, 500)},  // on the second screen
                        Case{QRect(1800, 100, 510, 300), QPoint(1800, 100)},  // across both
                        Case{QRect(5000, 5000, 510, 300), centred},           // off every screen
                        Case{QRect(-3000, 100, 510, 300), centred},
                        Case{QRect(100, -200, 510, 300), centred},     // title bar above the top
                        Case{QRect(3180, 100, 510, 300), centred},     // 20 pixels show
                        Case{QRect(100, 1060, 510, 300), centred}}) {  // 20 rows show
    EXPECT_EQ(windowPlacement(c.stored, screens, left), c.expected) << c.stored.x() << "," << c.stored.y();
  }
  // The window is larger than the only screen here, where centring would give a negative offset;
  // the expected point is (100, 100).
  EXPECT_EQ(windowPlacement(QRect(5000, 5000, 510, 300), {QRect(0, 0, 500, 200)}, QRect(0, 0, 500, 200)),
            QPoint(100, 100));
}

TEST_F(MainWindowTest, AStoredPositionOffEveryScreenIsCentred) {
  settings.window.x = 40000;
  settings.window.y = -40000;
  MainWindow& w = open();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A position far off every screen falls back to centring on the primary screen.
  EXPECT_EQ(w.pos(), screen.topLeft() + QPoint((screen.width() - 510) / 2, (screen.height() - 260) / 2));
}

TEST_F(MainWindowTest, ControlsFollowTheWidth) {
  MainWindow& w = open();
  // At the default width the edit is 350 wide from x 10.
  EXPECT_EQ(w.inputEdit()->geometry(), QRect(10, 20, 350, 20));
  EXPECT_EQ(w.inputButton()->geometry(), QRect(364, 19, 24, 24));
  EXPECT_EQ(w.convertButton()->geometry(), QRect(400, 20, 100, 100));
  EXPECT_EQ(w.container()->y(), 0);
  // The container sits at y 0 in its parent but below the menu bar and toolbar in window
  // coordinates.
  EXPECT_EQ(w.container()->mapTo(&w, QPoint(0, 0)).y(), w.menuBarHeight() + w.toolBarHeight());

  w.resize(800, w.height());
  QApplication::processEvents();
  for (QWidget* field : {static_cast<QWidget*>(w.inputEdit()), static_cast<QWidget*>(w.outputFolderList()),
                         static_cast<QWidget*>(w.outputFormatList())}) {
    // Widening from 510 to 800 adds 290: the fields grow from 350 to 640, and every button moves
    // right by 290 (364 to 654, 400 to 690).
    EXPECT_EQ(field->width(), 640);
    EXPECT_EQ(field->x(), 10);
  }
  EXPECT_EQ(w.inputButton()->geometry(), QRect(654, 19, 24, 24));
  EXPECT_EQ(w.outputFolderButton()->geometry(), QRect(654, 59, 24, 24));
  EXPECT_EQ(w.outputFormatButton()->geometry(), QRect(654, 99, 24, 24));
  EXPECT_EQ(w.convertButton()->geometry(), QRect(690, 20, 100, 100));
  EXPECT_EQ(w.container()->width(), 800);
  // The notice keeps its distance from the bottom of the inner area.
  EXPECT_EQ(w.noticeLabel()->mapTo(&w, QPoint(0, 0)), QPoint(10, w.menuBarHeight() + 260 - 70));
}

TEST_F(MainWindowTest, MenusCarryTextsShortcutsAndIcons) {
  MainWindow& w = open();
  const QList<QAction*> menus = w.menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(visibleTexts(actionTexts(menus)), (QStringList{"File", "Converter", "Help"}));
  EXPECT_EQ(
      visibleTexts(actionTexts(menus[0]->menu()->actions())),
      (QStringList{"New\tCtrl+N", "-", "Add Input File...", "Select Output Folder...", "-", "Exit\tAlt+X"}));
  EXPECT_EQ(visibleTexts(actionTexts(menus[1]->menu()->actions())),
            (QStringList{"Convert\tF5", "-", "Find a File Converter...", "-", "Preferences..."}));
  EXPECT_EQ(visibleTexts(actionTexts(menus[2]->menu()->actions())),
            (QStringList{"User Manual...\tF1", "-", "Send Feedback", "Visit the Program's Homepage",
                         "Check For a New Version", "-", "About..."}));
  for (const QAction* menu : menus) {
    for (const QAction* item : menu->menu()->actions()) {
      // Every item that is not a separator must carry an icon.
      EXPECT_TRUE(item->isSeparator() || !item->icon().isNull()) << item->text().toStdString();
    }
  }
  // Toolbar items are compared by tooltip, since they show no text.
  EXPECT_EQ(actionTexts(w.mainToolBar()->actions(), true),
            (QStringList{"New", "Add Input File...", "Select Output Folder...", "-", "Preferences...", "-",
                         "Convert", "-", "User Manual...", "Send Feedback", "Visit the Program's Homepage",
                         "Check For a New Version"}));
  EXPECT_EQ(w.inputButton()->toolTip(), QStringLiteral("Add Input File..."));
  EXPECT_EQ(w.outputFolderButton()->toolTip(), QStringLiteral("Select Output Folder..."));
  EXPECT_EQ(w.outputFormatButton()->toolTip(), QStringLiteral("Options..."));
}

TEST_F(MainWindowTest, ToolbarIconSizeFollowsUiSizeWhileSmallIconsStay) {
  // Sizes 0 to 4 pick 16, 24, 32, 48 and 64 pixels; 5 and -1, outside that range, fall back to 16.
  const int expected[][2] = {{0, 16}, {1, 24}, {2, 32}, {3, 48}, {4, 64}, {5, 16}, {-1, 16}};
  for (const auto& [uiSize, pixels] : expected) {
    settings.ui.uiSize = uiSize;
    // A new window each pass reads the uiSize set just before it.
    MainWindow w(*context);
    EXPECT_EQ(w.mainToolBar()->iconSize(), QSize(pixels, pixels)) << uiSize;
    // The small buttons beside the fields keep 16-pixel icons at any size.
    EXPECT_EQ(w.inputButton()->iconSize(), QSize(16, 16));
    EXPECT_FALSE(w.mainToolBar()->isMovable());
  }
}

// Every command, by menu, toolbar, button or number, goes through the one dispatch.
TEST_F(MainWindowTest, CommandsReachTheirHandlers) {
  MainWindow& w = open();
  QList<int> called;
  for (MainCommand command :
       {MainCommand::OutputFormatOptions, MainCommand::Preferences, MainCommand::FindConverter,
        MainCommand::Manual, MainCommand::SendFeedback, MainCommand::VisitHomepage,
        MainCommand::CheckForNewVersion, MainCommand::About}) {
    // Replaces the handlers and checks the preferences page at call time: Options must open page
    // 3, Preferences page 0.
    w.setCommandHandler(command, [&called, &w, command] {
      called << static_cast<int>(command);
      const int page = w.context().job.preferencesPage;
      if (command == MainCommand::OutputFormatOptions) {
        EXPECT_EQ(page, 3);
      } else if (command == MainCommand::Preferences) {
        EXPECT_EQ(page, 0);
      }
    });
  }
  w.dispatchCommand(MainCommand::OutputFormatOptions);
  w.dispatchCommand(MainCommand::Preferences);
  // The numbers are the commands' enum values: 8 for OutputFormatOptions and 17 for Preferences.
  EXPECT_EQ(called, (QList<int>{8, 17}));

  // The Help menu and the toolbar trigger the same commands.
  called.clear();
  for (QAction* item : w.menuBar()->actions()[2]->menu()->actions()) item->trigger();
  // The Help menu's items reach Manual, SendFeedback, VisitHomepage, CheckForNewVersion and About
  // in menu order.
  EXPECT_EQ(called, (QList<int>{18, 21, 22, 23, 24}));
  called.clear();
  w.outputFormatButton()->click();
  // Item 2 of the Converter menu is Find a File Converter, value 16; item 1 is a separator.
  w.menuBar()->actions()[1]->menu()->actions()[2]->trigger();
  EXPECT_EQ(called, (QList<int>{8, 16}));

  // Numbers without an action do nothing.
  called.clear();
  // Values with no command, out of range ones included, must neither call a handler, open a dialog
  // nor close the window.
  for (int number : {1, 2, 6, 9, 10, 11, 12, 13, 15, 19, 20, 25, 99})
    w.dispatchCommand(static_cast<MainCommand>(number));
  EXPECT_TRUE(called.isEmpty());
  EXPECT_EQ(dialogs.openFileCalls + dialogs.chooseFolderCalls, 0);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ShortcutsAndExit) {
  MainWindow& w = open();
  QList<int> called;
  w.setCommandHandler(MainCommand::Manual, [&called] { called << 18; });
  w.activateWindow();
  // Window shortcuts fire only in the active window, so it is made active before any key is sent.
  QApplication::setActiveWindow(&w);
  w.inputEdit()->setText(QStringLiteral("typed"));
  w.setStatusText(QStringLiteral("busy"));

  auto press = [&w](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(w.inputEdit(), key, modifiers);
  };
  // Ctrl+N runs New: the typed text is cleared and the status goes back to Ready.
  press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(w.inputEdit()->text().isEmpty());
  EXPECT_EQ(w.statusText(), QStringLiteral("Ready"));
  press(Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(called, QList<int>{18});
  // F5 with no input file refuses to convert and shows one message.
  press(Qt::Key_F5, Qt::NoModifier);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!"));

  QSignalSpy quit(&w, &MainWindow::quitRequested);
  // Alt+X asks the program to quit and hides the window.
  press(Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(quit.count(), 1);
  EXPECT_FALSE(w.isVisible());
}

TEST(Mnemonics, FirstFreeLetterOrDigit) {
  // 'x' is taken from the start. Each call adds the letter it picks, so "File" takes 'f' and "fax"
  // falls to 'a'.
  QSet<QChar> taken{QLatin1Char('x')};
  EXPECT_EQ(withMnemonic(QStringLiteral("File"), taken), QStringLiteral("&File"));
  EXPECT_EQ(withMnemonic(QStringLiteral("fax"), taken), QStringLiteral("f&ax"));
  // A literal "&" is doubled so it is not read as a mnemonic marker.
  EXPECT_EQ(withMnemonic(QStringLiteral("Save & Exit"), taken), QStringLiteral("&Save && Exit"));
  // 'X' is taken without regard to case, so the digit 1 is marked.
  EXPECT_EQ(withMnemonic(QStringLiteral("X & 1"), taken), QStringLiteral("X && &1"));
  // With 'f' and 'a' both taken the text comes back unmarked.
  EXPECT_EQ(withMnemonic(QStringLiteral("fa"), taken), QStringLiteral("fa"));
  EXPECT_EQ(withMnemonic(QString(), taken), QString());
}

TEST_F(MainWindowTest, MenuBarMnemonicsAltLetterAndF10) {
  MainWindow& w = open();
  const QList<QAction*> menus = w.menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  // The raw texts keep their "&" markers.
  EXPECT_EQ(actionTexts(menus), (QStringList{"&File", "&Converter", "&Help"}));
  EXPECT_EQ(actionTexts(menus[0]->menu()->actions()),
            (QStringList{"&New\tCtrl+N", "-", "&Add Input File...", "&Select Output Folder...", "-",
                         "&Exit\tAlt+X"}));
  EXPECT_EQ(actionTexts(menus[1]->menu()->actions()),
            (QStringList{"&Convert\tF5", "-", "&Find a File Converter...", "-", "&Preferences..."}));
  EXPECT_EQ(actionTexts(menus[2]->menu()->actions()),
            (QStringList{"&User Manual...\tF1", "-", "&Send Feedback", "&Visit the Program's Homepage",
                         "&Check For a New Version", "-", "&About..."}));

  w.activateWindow();
  QApplication::setActiveWindow(&w);
  QTest::keyClick(w.inputEdit(), Qt::Key_F, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_TRUE(menus[0]->menu()->isVisible());
  EXPECT_EQ(w.menuBar()->activeAction(), menus[0]);
  menus[0]->menu()->hide();
  // Closing the menu and clearing the active action lets F10 be tested from a clean state.
  w.menuBar()->setActiveAction(nullptr);
  QApplication::processEvents();
  ASSERT_FALSE(menus[0]->menu()->isVisible());

  // F10 opens the first menu of the bar.
  QTest::keyClick(w.inputEdit(), Qt::Key_F10, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(w.menuBar()->activeAction(), menus[0]);
  EXPECT_TRUE(menus[0]->menu()->isVisible());
  menus[0]->menu()->hide();

  // Alt+X still exits.
  QSignalSpy quit(&w, &MainWindow::quitRequested);
  QTest::keyClick(w.inputEdit(), Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(quit.count(), 1);
}

TEST_F(MainWindowTest, NewClearsTheForm) {
  MainWindow& w = open();
  ASSERT_TRUE(addInputFileToWindow(w, samplePhoto()));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_FALSE(w.outputFolderList()->currentText().isEmpty());
  // New must put the counter back to 1.
  job.counter = 7;
  w.setStatusText(QStringLiteral("Conversion complete"));

  w.dispatchCommand(MainCommand::New);
  EXPECT_TRUE(w.inputEdit()->text().isEmpty());
  EXPECT_EQ(w.outputFolderList()->currentIndex(), -1);
  EXPECT_TRUE(w.outputFolderList()->currentText().isEmpty());
  // The history stays offered.
  EXPECT_EQ(itemTexts(*w.outputFolderList()), QStringList{QStringLiteral(QUILLET_SAMPLES_DIR "/")});
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(job.counter, 1);
  EXPECT_TRUE(job.outputFolder.isEmpty());
  EXPECT_EQ(w.statusText(), QStringLiteral("Ready"));
}

TEST_F(MainWindowTest, OutputListsFeedTheJobAndSettings) {
  // The history is one tab-separated string, split into list items in order.
  settings.file.recentOutFolders = QStringLiteral("/a/\t/b/");
  MainWindow& w = open();
  EXPECT_EQ(itemTexts(*w.outputFolderList()), (QStringList{"/a/", "/b/"}));
  w.outputFolderList()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the test emits it itself as a user's pick would.
  emit w.outputFolderList()->activated(1);
  EXPECT_EQ(job.outputFolder, QStringLiteral("/b/"));

  settings.output.format = QStringLiteral("other");
  // Picking the only format item writes "hdr" to the settings.
  emit w.outputFormatList()->activated(0);
  EXPECT_EQ(settings.output.format, QStringLiteral("hdr"));
}

TEST_F(MainWindowTest, RebuildAfterPreferences) {
  settings.file.recentOutFolders = QStringLiteral("/a/\t/b/\t/c/");
  MainWindow& w = open();
  ASSERT_EQ(w.outputFolderList()->count(), 3);

  settings.ui.uiSize = 3;
  job.interfaceChangeFlag = 2;
  // The rebuild trims the history to this many folders and clears the interface flag.
  settings.advanced.outFoldersNumber = 2;
  rebuildAfterPreferences(w, 0);
  EXPECT_EQ(w.mainToolBar()->iconSize(), QSize(48, 48));
  EXPECT_EQ(w.mainToolBar()->actions().size(), 12);
  EXPECT_EQ(job.interfaceChangeFlag, 0);
  EXPECT_EQ(itemTexts(*w.outputFolderList()), (QStringList{"/a/", "/b/"}));

  settings.ui.uiSize = 0;
  job.interfaceChangeFlag = 1;
  rebuildAfterPreferences(w, 0);
  EXPECT_EQ(w.mainToolBar()->iconSize(), QSize(16, 16));
  EXPECT_EQ(w.menuBar()->actions().size(), 3);
  // The menus of the bar before the rebuild are gone, not merely hidden.
  EXPECT_EQ(w.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
  EXPECT_EQ(job.interfaceChangeFlag, 0);
  EXPECT_EQ(w.outputFormatList()->currentIndex(), 0);
  QApplication::processEvents();
  EXPECT_EQ(w.container()->mapTo(&w, QPoint(0, 0)).y(), w.menuBarHeight() + w.toolBarHeight());
}

}  // namespace
