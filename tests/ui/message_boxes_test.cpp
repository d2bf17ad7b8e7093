/*
 * Tests the small UI helpers: middle-shortening of long texts, the warning, error, info and
 * break-conversion boxes, Qt file-filter texts, the font chooser, and the uninstall feedback
 * window. Most tests pair the built-in string table with fakes that record what would have been
 * shown. The checks then read the recorded titles, icons, texts and opened URLs instead of looking
 * at real dialogs. Only the font-chooser test runs a real modal dialog, and it drives that dialog
 * from a zero-delay timer.
 */
#include "ui/message_boxes.h"
#include "fakes.h"
#include "i18n/product.h"
#include "i18n/string_table.h"
#include "ui/shorten_middle.h"
#include "ui/uninstall_feedback.h"

#include "ui/font_chooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test that checks English titles builds its table this way, so texts like "Warning",
// "Error", "Uninstall" and "Next" below depend on what load() gives for an empty path.
StringTable builtinTexts() {
  StringTable table;
  table.load(QString());
  return table;
}

TEST(ShortenMiddle, KeepsShortTextsAndCutsTheMiddleOfLongOnes) {
  const QString hundred = QString(50, QLatin1Char('a')) + QString(50, QLatin1Char('b'));
  // Each case holds a text, the greatest length allowed and the expected result. The cases show
  // each end keeping (max − 3) / 2 characters, rounded down. For 100 characters and max 46 that is
  // 43 / 2 = 21 per side; for "abcdefgh" and max 6 it is 3 / 2 = 1 per side; for max 2 the count
  // is below zero, so only "..." remains.
  struct Case {
    QString text;
    int max;
    QString expected;
  } cases[] = {
      {QString(), 5, QString()},
      {QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
      {QStringLiteral("abcdef"), 5, QStringLiteral("a...f")},
      // A 100-character path in a label of 46 characters: 21 + "..." + 21.
      {hundred, 46, QString(21, QLatin1Char('a')) + QStringLiteral("...") + QString(21, QLatin1Char('b'))},
      {QStringLiteral("abcdefgh"), 6, QStringLiteral("a...h")},
      // Too small for any kept characters.
      {QStringLiteral("abcdef"), 2, QStringLiteral("...")},
  };
  // Streaming the text and limit into the failure message names the case that broke.
  for (const Case& c : cases) {
    EXPECT_EQ(shortenMiddle(c.text, c.max), c.expected) << c.text.toStdString() << " " << c.max;
  }
}

// Warning and error take their titles from the string table, while showInfo uses the title passed
// by the caller. All three are recorded in FakeDialogs.messages in call order, which the indexes 0
// to 2 rely on.
TEST(MessageBoxes, TitlesIconsAndTextsGoThroughTheDialogInterface) {
  const StringTable strings = builtinTexts();
  FakeDialogs dialogs;
  showWarning(dialogs, strings, nullptr, QStringLiteral("careful"));
  showError(dialogs, strings, nullptr, QStringLiteral("broken"));
  showInfo(dialogs, nullptr, QStringLiteral("About"), QStringLiteral("hello"));
  ASSERT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("careful"));
  EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Error);
  EXPECT_EQ(dialogs.messages[1].title, QStringLiteral("Error"));
  EXPECT_EQ(dialogs.messages[2].icon, MessageIcon::Information);
  EXPECT_EQ(dialogs.messages[2].title, QStringLiteral("About"));
  EXPECT_EQ(dialogs.messages[2].text, QStringLiteral("hello"));
}

TEST(MessageBoxes, BreakQuestionAnswersYesOrNo) {
  const StringTable strings = builtinTexts();
  FakeDialogs dialogs;
  // answerYes alone decides the reply, so the two calls show askBreakConversion passing the answer
  // through. Both calls are recorded, and only the first is checked in detail.
  dialogs.answerYes = true;
  EXPECT_TRUE(askBreakConversion(dialogs, strings, nullptr));
  dialogs.answerYes = false;
  EXPECT_FALSE(askBreakConversion(dialogs, strings, nullptr));
  ASSERT_EQ(dialogs.questions.size(), 2);
  EXPECT_EQ(dialogs.questions[0].icon, MessageIcon::Warning);
  EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Do you want to break the conversion?"));
}

TEST(QtDialogs, FilterTextsForTheOpenFileDialog) {
  // The pattern list's semicolons become spaces inside parentheses after the name. The second case
  // expects a name that already carries "(*.*)" to come back without a second copy.
  EXPECT_EQ(qtFilterText({QStringLiteral("JPEG File"), QStringLiteral("*.jif;*.jpe;*.jpeg;*.jpg")}),
            QStringLiteral("JPEG File (*.jif *.jpe *.jpeg *.jpg)"));
  EXPECT_EQ(qtFilterText({QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}),
            QStringLiteral("All Files (*.*)"));
}

// The font chooser offers name, size, bold and italic, no effects, and opens on the name asked for,
// also one that only a substitute serves.
TEST(QtDialogs, FontChooserOpensOnTheSelectedNameWithoutEffects) {
  // "shown" is the exact item text expected in the family list. The lowercase "dejavu sans" must
  // still select "DejaVu Sans".
  struct Case {
    const char* asked;
    const char* shown;
  };
  for (const Case& c : {Case{"Arial", "Arial"}, Case{"dejavu sans", "DejaVu Sans"}, Case{"DejaVu Serif", "DejaVu Serif"}}) {
    QFont initial(QString::fromLatin1(c.asked));
    initial.setPointSize(23);
    initial.setBold(true);
    FontChooser chooser(initial, nullptr);
    // Asserted first because the next line dereferences the current item.
    ASSERT_NE(chooser.familyList()->currentItem(), nullptr) << c.asked;
    EXPECT_EQ(chooser.familyList()->currentItem()->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(chooser.sizeBox()->value(), 23);
    EXPECT_TRUE(chooser.boldBox()->isChecked());
    EXPECT_FALSE(chooser.italicBox()->isChecked());
    QStringList boxes;
    // Collecting every check box's text proves the chooser holds exactly Bold and Italic, and no
    // underline or strike-out boxes.
    for (const QCheckBox* box : chooser.findChildren<QCheckBox*>()) boxes << box->text();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Bold"), QStringLiteral("Italic")}));
  }

  // Through the dialog interface: the dialog opens, the user ticks Italic and presses OK.
  QFont initial(QStringLiteral("Arial"));
  initial.setPointSize(14);
  // The lambda is queued before chooseFont blocks, so it runs inside the dialog's own event loop.
  // There the open chooser is the active modal widget; ticking Italic and accepting lets
  // chooseFont return.
  QTimer::singleShot(0, [] {
    auto* chooser = qobject_cast<FontChooser*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    chooser->italicBox()->setChecked(true);
    chooser->accept();
  });
  QtDialogService dialogs;
  const std::optional<QFont> chosen = dialogs.chooseFont(nullptr, initial);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->family(), QStringLiteral("Arial"));
  EXPECT_EQ(chosen->pointSize(), 14);
  EXPECT_TRUE(chosen->italic());
  // The initial font has no effects and the chooser offers none, so the result must carry none
  // either.
  EXPECT_FALSE(chosen->underline() || chosen->strikeOut());
}

TEST(UninstallFeedback, WindowLayoutAndTexts) {
  const StringTable strings = builtinTexts();
  RecordingShell shell;
  UninstallFeedbackWindow window(strings, shell);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Uninstall"));
  EXPECT_EQ(window.size(), QSize(300, 100));
  EXPECT_EQ(window.visitBox()->text(), QStringLiteral("Full Uninstall - Visit Uninstall Center"));
  // Geometries are fixed pixel rectangles, so any layout change must update these numbers.
  EXPECT_EQ(window.visitBox()->geometry(), QRect(30, 20, 250, 20));
  EXPECT_TRUE(window.visitBox()->isChecked());
  EXPECT_EQ(window.nextButton()->text(), QStringLiteral("Next"));
  EXPECT_EQ(window.nextButton()->geometry(), QRect(200, 60, 80, 25));
}

TEST(UninstallFeedback, NextOpensThePageOnlyWhenTicked) {
  const StringTable strings = builtinTexts();
  {
    RecordingShell shell;
    UninstallFeedbackWindow window(strings, shell);
    window.show();
    // The box starts ticked, so Next alone opens the uninstall page once and hides the window.
    window.nextButton()->click();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0], QUrl(QString::fromLatin1(product::kUninstallPage)));
    EXPECT_FALSE(window.isVisible());
  }
  {
    RecordingShell shell;
    UninstallFeedbackWindow window(strings, shell);
    window.show();
    // Clicking the ticked box unticks it, so Next only hides the window.
    window.visitBox()->click();
    window.nextButton()->click();
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_FALSE(window.isVisible());
  }
  {
    // Closing the window opens nothing.
    RecordingShell shell;
    UninstallFeedbackWindow window(strings, shell);
    window.show();
    window.close();
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
