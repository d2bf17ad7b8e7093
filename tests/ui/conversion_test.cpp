/*
 * Runs the main window's Convert command through the progress dialog and checks its titles,
 * labels, bar values, the status text, the warnings shown, and the Radiance files written. Many
 * tests replace the context's convert and loadFont hooks with lambdas, and some hold a file in
 * work at a Gate so the test can close the dialog or answer the break question while the worker is
 * busy. driveProgress starts the command and hands the open dialog to a callback. The fixture's
 * dialogs object records messages and questions and supplies answers and chosen folders. Batch
 * tests cover the convert-each and merge-as-one-bracket modes and compare their outputs byte for
 * byte with direct engine calls.
 */
#include "support/program_runs.h"
#include "window_fixture.h"

#include "../merge/bracket_support.h"
#include "convert/merge_road.h"
#include "convert/pipeline.h"
#include "settings/choices.h"
#include "ui/input_output.h"

#include <FreeImage.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// A gate a slow conversion waits at until the test opens it.
class Gate {
 public:
  // The flag is set under the lock and the waiters are woken after it is released; because waiters
  // re-check open_, a notify that comes before wait() is not lost.
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Returns at once if the gate is already open; the predicate also absorbs spurious wakeups.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  // Releases a worker still waiting when the test body leaves early, for example after a failed
  // ASSERT, so the worker thread is not left blocked forever.
  ~Gate() { open(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Never reset to false, so each Gate opens only once.
  bool open_ = false;
};

class ConversionTest : public WindowTest {
 protected:
  // The sample photo queued, `out/` chosen as output folder.
  MainWindow& prepared() {
    // EXPECT rather than ASSERT, so a failed add still returns the window and the test goes on to
    // report later mismatches.
    MainWindow& w = open();
    EXPECT_TRUE(addInputFileToWindow(w, samplePhoto()));
    outFolder = folder(QStringLiteral("out"));
    // Must be set before outputFolderDialog, which takes its answer from the dialogs object.
    dialogs.folderToChoose = outFolder;
    outputFolderDialog(w);
    return w;
  }

  // Joins without a separator, so it relies on outFolder ending in one, as the other paths built
  // from folder() in this file do.
  QString outputFile() const { return outFolder + QStringLiteral("cheetah_1024x768.hdr"); }

  QString outFolder;
};

void expectHdr(const QString& path, unsigned width, unsigned height) {
  const QByteArray name = path.toUtf8();
  // An ASSERT here returns only from this helper; the calling test keeps running.
  ASSERT_EQ(FreeImage_GetFileType(name.constData(), 0), FIF_HDR) << name.constData();
  FIBITMAP* bitmap = FreeImage_Load(FIF_HDR, name.constData(), 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(bitmap), width);
  EXPECT_EQ(FreeImage_GetHeight(bitmap), height);
  EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGBF);
  // The cheetah is not a black picture.
  const auto* pixel = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(bitmap, height / 2)) + width / 2;
  EXPECT_GT(pixel->red + pixel->green + pixel->blue, 0.0f);
  FreeImage_Unload(bitmap);
}

TEST_F(ConversionTest, ConvertsTheSamplePhotoAndReportsTheEnd) {
  MainWindow& w = prepared();
  const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  ASSERT_TRUE(end.seen);
  EXPECT_EQ(end.title, QStringLiteral("Conversion complete (1/1)"));
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 1 of 1"));
  // The bar has one step per file plus one: 2 for one file, 3 for two files, 5 for four files, as
  // in the tests below.
  EXPECT_EQ(end.barMaximum, 2);
  EXPECT_EQ(end.barValue, 2);
  EXPECT_EQ(end.statusAtEnd, QStringLiteral("Conversion complete"));
  EXPECT_EQ(w.statusText(), QStringLiteral("Conversion complete"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // Once the run has ended, no ProgressDialog remains as a child of the window.
  EXPECT_EQ(w.findChild<ProgressDialog*>(), nullptr);
  expectHdr(outputFile(), 1024, 768);
}

TEST_F(ConversionTest, AFailedFileCountsAsProcessedOnly) {
  MainWindow& w = open();
  outFolder = folder(QStringLiteral("out"));
  ASSERT_TRUE(addInputFileToWindow(w, temp.filePath(QStringLiteral("missing.jpg"))));
  // The missing file fails inside the run, not in the start checks, so a progress end is still
  // seen.
  const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  EXPECT_EQ(end.title, QStringLiteral("Conversion complete (1/1)"));
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 0 of 1"));
  // The failed file still moves the bar to its end (2 for one file), although "Files converted"
  // counts 0.
  EXPECT_EQ(end.barValue, 2);
}

TEST_F(ConversionTest, StartChecksShowTheirMessageAndStatus) {
  const QString emptyFile = writeFile(QStringLiteral("empty.png"), QByteArray());
  struct Case {
    const char* name;
    std::function<void(MainWindow&)> setUp;
    QString message;
    QString status;
  };
  // The checks made before the run leave "Conversion stopped"; the watermark cases expect
  // "Preparing..." to remain as the status.
  const QString stopped = QStringLiteral("Conversion stopped");
  const QString preparing = QStringLiteral("Preparing...");
  const Case cases[] = {
      {"no input", [](MainWindow&) {}, "No input file(s) found. Please, add valid file(s) and try again!",
       stopped},
      {"input not accepted",
       [&](MainWindow& w) {
         // A file that exists but is not accepted as input gives the same message as no input at
         // all.
         w.inputEdit()->setText(QStringLiteral(QUILLET_SAMPLES_DIR "/logo_rgba_256.png"));
       },
       "No input file(s) found. Please, add valid file(s) and try again!", stopped},
      {"no output folder", [](MainWindow& w) { w.inputEdit()->setText(samplePhoto()); },
       "The output folder's field is empty. Please, select existed output folder and try again!", stopped},
      {"missing output folder",
       [](MainWindow& w) {
         w.inputEdit()->setText(samplePhoto());
         // The invalid folder is added and selected; the expected message shows it with a trailing
         // slash and CRLF line breaks.
         w.outputFolderList()->addItem(QStringLiteral("/nonexistent/place"));
         w.outputFolderList()->setCurrentIndex(w.outputFolderList()->count() - 1);
       },
       "The following output folder is invalid or doesn't exist:\r\n/nonexistent/place/\r\n\r\n"
       "Please, correct the output path and try again!",
       stopped},
      {"resize width 0",
       [this](MainWindow& w) {
         addInputFileToWindow(w, samplePhoto());
         // With both width and height at 0, only the width message is expected, so width is
         // checked first.
         settings.transform.doImageResize = 1;
         settings.transform.imageWidth = 0;
         settings.transform.imageHeight = 0;
       },
       "Invalid resize width value!", stopped},
      {"resize height 0",
       [this](MainWindow& w) {
         addInputFileToWindow(w, samplePhoto());
         settings.transform.doImageResize = 1;
         settings.transform.imageWidth = 100;
         settings.transform.imageHeight = 0;
       },
       "Invalid resize height value!", stopped},
      {"watermark font",
       [this](MainWindow& w) {
         addInputFileToWindow(w, samplePhoto());
         settings.watermark.doWatermark = stored(WatermarkType::Text);
         // A loader that returns an empty optional makes the font load fail.
         context->loadFont = [](const Settings&) { return std::optional<QFont>(); };
       },
       "Unable to load selected font for a watermark: Arial", preparing},
      {"watermark image empty",
       [this](MainWindow& w) {
         addInputFileToWindow(w, samplePhoto());
         settings.watermark.doWatermark = stored(WatermarkType::Image);
         // A cleared path gives the "invalid/empty" message, while an existing but unreadable file
         // gives the "Unable to load" message with its path.
         settings.watermark.image.clear();
       },
       "Selected watermark image is invalid/empty!", preparing},
      {"watermark image unreadable",
       [&, this](MainWindow& w) {
         addInputFileToWindow(w, samplePhoto());
         settings.watermark.doWatermark = stored(WatermarkType::Image);
         // The file exists but holds no bytes, so it cannot be read as an image.
         settings.watermark.image = emptyFile;
       },
       "Unable to load selected file as a watermark image: " + emptyFile, preparing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the defaults, so settings changed by an earlier case do not leak
    // into the next.
    DefaultsEnvironment env;
    applyDefaults(settings, false, env);
    // Clears the font loader installed by the watermark font case.
    context->loadFont = {};
    // Cleared before each case, so the single message expected below is the one from this case.
    dialogs.messages.clear();
    MainWindow& w = open();
    c.setUp(w);
    const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
    // No run reaches its end when a start check fails.
    EXPECT_FALSE(end.seen);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs.messages[0].text, c.message);
    EXPECT_EQ(w.statusText(), c.status);
  }
}

TEST_F(ConversionTest, BreakAnsweredYesLetsTheFileFinishAndReportsStopped) {
  Gate gate;
  // The real conversion runs, but only after the test opens the gate, so the file is still in work
  // while the dialog is handled.
  context->convert = [&gate](const Settings& s, ConversionJob& j) {
    gate.wait();
    return convertFile(s, j);
  };
  MainWindow& w = prepared();
  dialogs.answerYes = true;
  QString titleWhileRunning;
  bool stayedOpen = false;
  const ProgressEnd end = driveProgress(
      w, [&] { w.dispatchCommand(MainCommand::Convert); },
      [&](ProgressDialog& dialog) {
        // Does nothing and returns false until the dialog shows the first file in work.
        if (dialog.windowTitle() != QStringLiteral("Converting (1/1)")) return false;
        titleWhileRunning = dialog.windowTitle();
        EXPECT_EQ(dialog.fileLabel()->text(), shortenMiddle(samplePhoto(), dialog.labelCapacity()));
        // While the first file is in work, the bar stands at 1 of 2.
        EXPECT_EQ(dialog.progressBar()->value(), 1);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        // OK is disabled during the run, so this click does nothing; close() then asks the break
        // question.
        dialog.okButton()->click();
        dialog.close();
        // Answered Yes, the dialog stays open because the current file has not finished yet.
        stayedOpen = dialog.isVisible();
        // The gate opens only after the question, so the break lands while the file is still in
        // work.
        gate.open();
        return true;
      });
  EXPECT_EQ(titleWhileRunning, QStringLiteral("Converting (1/1)"));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Do you want to break the conversion?"));
  EXPECT_EQ(end.title, QStringLiteral("Conversion stopped (1/1)"));
  EXPECT_EQ(end.label, QStringLiteral("Conversion stopped"));
  EXPECT_EQ(w.statusText(), QStringLiteral("Conversion stopped"));
  // The file in work was finished.
  expectHdr(outputFile(), 1024, 768);
}

// While the break question is open no new file starts; answered No, the run goes on to the end.
TEST_F(ConversionTest, BreakQuestionHoldsTheWorkerAndNoContinues) {
  Gate gate;
  std::atomic<int> started{0};
  context->convert = [&](const Settings&, ConversionJob&) {
    // Only the first call waits at the gate; the second returns at once, so the count shows
    // whether the second file started.
    if (++started == 1) gate.wait();
    return true;
  };
  MainWindow& w = open();
  queue[samplePhoto()] = FileQueueEntry{};
  // This second path need not exist, because the convert hook never reads it.
  queue[samplePhoto() + QStringLiteral(".second.jpg")] = FileQueueEntry{};
  bool held = false;
  int startedWhileHeld = -1;
  dialogs.answerYes = false;
  // Runs while the question is open: it frees the first file, waits until the worker holds before
  // the next one, and records how many files had started by then.
  dialogs.duringQuestion = [&] {
    auto* dialog = w.findChild<ProgressDialog*>();
    gate.open();
    held = dialog->worker().waitUntilHeld();
    startedWhileHeld = started;
  };
  const ProgressEnd end = driveProgress(
      w, [&] { runProgressDialog(w); },
      [&](ProgressDialog& dialog) {
        if (dialog.windowTitle() != QStringLiteral("Converting (1/2)")) return false;
        // Two files give a bar maximum of 3.
        EXPECT_EQ(dialog.progressBar()->maximum(), 3);
        dialog.close();
        return true;
      });
  EXPECT_TRUE(held);
  EXPECT_EQ(startedWhileHeld, 1);
  // After the No answer, the second file is started as well.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(end.title, QStringLiteral("Conversion complete (2/2)"));
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 2 of 2"));
  EXPECT_EQ(end.barValue, 3);
}

// The file ends while the break question is open: nothing of the end is shown behind the
// question, and the answer decides which end is shown.
TEST_F(ConversionTest, TheBreakAnswerDecidesTheEndWhenTheFileFinishesDuringTheQuestion) {
  // Each pass uses a new gate and window and a fresh one-entry queue, so the two answers do not
  // affect each other.
  for (const bool yes : {true, false}) {
    Gate gate;
    context->convert = [&gate](const Settings&, ConversionJob&) {
      gate.wait();
      return true;
    };
    MainWindow& w = open();
    queue.clear();
    queue[samplePhoto()] = FileQueueEntry{};
    // Starts as true, so the expectation below fails if the question hook never ran.
    bool endShownDuringQuestion = true;
    dialogs.answerYes = yes;
    dialogs.duringQuestion = [&] {
      auto* dialog = w.findChild<ProgressDialog*>();
      gate.open();
      while (dialog->worker().isRunning()) QThread::msleep(1);
      for (int i = 0; i < 10; ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
      }
      endShownDuringQuestion = dialog->endShown();
    };
    const ProgressEnd end = driveProgress(
        w, [&] { runProgressDialog(w); },
        [&](ProgressDialog& dialog) {
          if (dialog.windowTitle() != QStringLiteral("Converting (1/1)")) return false;
          dialog.close();
          return true;
        });
    EXPECT_FALSE(endShownDuringQuestion) << yes;
    EXPECT_EQ(end.title,
              yes ? QStringLiteral("Conversion stopped (1/1)") : QStringLiteral("Conversion complete (1/1)"));
    EXPECT_EQ(end.label,
              yes ? QStringLiteral("Conversion stopped") : QStringLiteral("Files converted: 1 of 1"));
    EXPECT_EQ(w.statusText(),
              yes ? QStringLiteral("Conversion stopped") : QStringLiteral("Conversion complete"));
    // Clears the hook before the loop's locals it captures by reference, such as the gate, go out
    // of scope.
    dialogs.duringQuestion = nullptr;
  }
}

// The worker thread cannot start (the address space is nearly used up): the dialog shows no
// progress, OK stays disabled and the close box closes it; nothing ends the program.
TEST_F(ConversionTest, AWorkerThatCannotStartLeavesTheDialogClosable) {
  // The address-space limit below would not hold under a sanitizer, which reserves far more
  // memory.
  if (kSanitized) GTEST_SKIP() << "needs a small address-space limit";
  std::atomic<int> calls{0};
  // Counts calls only; the child checks that the count stays 0 because no file may start.
  context->convert = [&](const Settings&, ConversionJob&) { return ++calls > 0; };
  MainWindow& w = open();
  queue[samplePhoto()] = FileQueueEntry{};
  // The limit and the leftover threads apply only to the forked child, so the test process itself
  // is not affected.
  const pid_t child = fork();
  if (child == 0) {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) _exit(10);
    // The first field of statm is the total program size in pages; for example, 25600 pages of
    // 4096 bytes is 100 MiB, which gives a limit of 104 MiB.
    const rlim_t inUse = static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) *
                         static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlim_t limit = inUse + 4 * 1024 * 1024;  // no room for a thread's stack
    rlimit as{limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(11);
    // Stacks that earlier threads left for reuse are taken by threads that only wait, so that
    // the next thread really needs new memory.
    static std::mutex mutex;
    // Static so that the detached threads never outlive the objects they wait on; the child leaves
    // through _exit and never destroys them.
    static std::condition_variable never;
    // Creates up to 1000 idle threads, stopping at the first std::system_error once no memory is
    // left for another one.
    for (int i = 0; i < 1000; ++i) {
      try {
        std::thread([] {
          std::unique_lock lock(mutex);
          never.wait(lock);
        }).detach();
      } catch (const std::system_error&) {
        break;
      }
    }
    alarm(60);  // a hang ends the child with a signal
    ProgressDialog dialog(w);
    // Checks that the worker failed to start and is not running, that no end is shown, that OK is
    // disabled, and that no file was converted.
    const bool quiet = !dialog.worker().isRunning() && dialog.worker().startFailed() && !dialog.endShown() &&
                       !dialog.okButton()->isEnabled() && calls == 0;
    // Set to Accepted first, so that reading Rejected afterwards proves reject() really ran.
    dialog.setResult(QDialog::Accepted);
    dialog.reject();  // the close box
    // _exit skips destructors and atexit handlers in the child; codes 10 and 11 mean setup
    // failures and 12 means wrong behaviour.
    _exit(quiet && dialog.result() == QDialog::Rejected ? 0 : 12);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A hang ends the child through SIGALRM from alarm(), which is reported here as a signal.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConversionTest, RecentFoldersAfterConversions) {
  // Keeps at most two folders in the recent list.
  settings.advanced.outFoldersNumber = 2;
  int runs = 0;
  context->convert = [&runs](const Settings&, ConversionJob&) {
    ++runs;
    return true;
  };
  MainWindow& w = prepared();
  const QString second = folder(QStringLiteral("second"));
  driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  dialogs.folderToChoose = second;
  outputFolderDialog(w);
  driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  QStringList items;
  for (int i = 0; i < w.outputFolderList()->count(); ++i) items << w.outputFolderList()->itemText(i);
  // The most recent output folder comes first in the list.
  EXPECT_EQ(items, (QStringList{second, outFolder}));
  EXPECT_EQ(w.outputFolderList()->currentIndex(), 0);

  // Picking the older folder and converting moves it to the front.
  w.outputFolderList()->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so it
  // is emitted here to act like a pick.
  emit w.outputFolderList()->activated(1);
  driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  // The recent folders are stored tab-separated, most recent first.
  EXPECT_EQ(settings.file.recentOutFolders, outFolder + QLatin1Char('\t') + second);
  EXPECT_EQ(w.outputFolderList()->itemText(0), outFolder);
  EXPECT_EQ(w.outputFolderList()->currentIndex(), 0);
  // One call of the convert hook per conversion, three in all.
  EXPECT_EQ(runs, 3);
}

TEST_F(ConversionTest, TheRunsWatermarkFontLivesForTheRunOnly) {
  bool fontDuringRun = false;
  context->loadFont = [](const Settings&) { return std::optional<QFont>(QFont(QStringLiteral("Sans"))); };
  context->convert = [&fontDuringRun](const Settings&, ConversionJob& j) {
    fontDuringRun = j.watermarkFont.has_value();
    return true;
  };
  settings.watermark.doWatermark = stored(WatermarkType::Text);
  MainWindow& w = prepared();
  const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 1 of 1"));
  EXPECT_TRUE(fontDuringRun);
  // The font is dropped from the fixture's job once the run ends.
  EXPECT_FALSE(job.watermarkFont.has_value());
}

// Several photos, copies of the sample, in the test folder.
QStringList copiesOfTheSample(const QString& folder, int count) {
  // EXPECT so a failed copy does not stop the caller; the folder must end in a separator.
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = folder + QStringLiteral("photo_%1.jpg").arg(i);
    EXPECT_TRUE(QFile::copy(samplePhoto(), path));
    paths << path;
  }
  return paths;
}

QStringList outputsIn(const QString& folder) {
  // Hidden files are included and the names sorted, so any extra file written shows up in
  // comparisons.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST_F(ConversionTest, SeveralDroppedFilesTakeTheFirstByDefault) {
  MainWindow& w = open();
  const QStringList photos = copiesOfTheSample(folder(QStringLiteral("in")), 2);
  // With the default several-inputs setting, only the first dropped file is used.
  w.dropFiles(photos);
  EXPECT_EQ(w.inputEdit()->text(), photos[0]);
  EXPECT_EQ(queue.size(), 1u);
}

TEST_F(ConversionTest, ConvertEachRunsSeveralFilesAsOneBatch) {
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::ConvertEach);
  // %n% is the running counter, which shows up as 00001 in the names below.
  settings.advanced.filenameMask = QStringLiteral("%n%_%filename%.%ext%");
  MainWindow& w = open();
  const QString in = folder(QStringLiteral("in"));
  const QStringList photos = copiesOfTheSample(in, 3);
  // It has a JPEG name but no JPEG content, so it fails during the run.
  const QString broken = writeFile(QStringLiteral("in/photo_1b.jpg"), QByteArray("no JPEG"));
  w.dropFiles({photos[0], photos[1], broken, photos[2]});
  EXPECT_EQ(w.inputEdit()->text(),
            QStringLiteral("\"%1\" \"%2\" \"%3\" \"%4\"").arg(photos[0], photos[1], broken, photos[2]));
  outFolder = folder(QStringLiteral("out"));
  dialogs.folderToChoose = outFolder;
  outputFolderDialog(w);

  const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  ASSERT_TRUE(end.seen);
  EXPECT_EQ(end.title, QStringLiteral("Conversion complete (4/4)"));
  // All four files count as processed in the title, but only three were converted; the bar maximum
  // is 4 plus 1.
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 3 of 4"));
  EXPECT_EQ(end.barMaximum, 5);
  EXPECT_EQ(end.barValue, 5);
  // Numbered in path order; the broken file takes no number.
  const QStringList expected{"00001_photo_0.hdr", "00002_photo_1.hdr", "00003_photo_2.hdr"};
  EXPECT_EQ(outputsIn(outFolder), expected);
  // Each output is what a single conversion writes.
  ConversionJob single = job;
  single.inputPath = samplePhoto();
  single.outputFolder = folder(QStringLiteral("single"));
  single.counter = 1;
  ASSERT_TRUE(convertFile(settings, single));
  for (const QString& name : expected) {
    QFile a(outFolder + name);
    QFile b(single.outputPath);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
  }
}

TEST_F(ConversionTest, ConvertEachTakesSeveralFilesFromTheDialog) {
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::ConvertEach);
  MainWindow& w = open();
  const QStringList photos = copiesOfTheSample(folder(QStringLiteral("in")), 2);
  dialogs.filesToOpen = photos;
  ASSERT_TRUE(addInputFileDialog(w));
  EXPECT_EQ(w.inputEdit()->text(), QStringLiteral("\"%1\" \"%2\"").arg(photos[0], photos[1]));
  EXPECT_EQ(queue.size(), 2u);
}

TEST_F(ConversionTest, ConvertEachBreakStopsAfterTheFilesInWork) {
  // Twelve files leave room for the break, answered Yes at the first callback, to come before
  // every file is done.
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::ConvertEach);
  MainWindow& w = open();
  constexpr int kFiles = 12;
  w.dropFiles(copiesOfTheSample(folder(QStringLiteral("in")), kFiles));
  outFolder = folder(QStringLiteral("out"));
  dialogs.folderToChoose = outFolder;
  outputFolderDialog(w);
  dialogs.answerYes = true;
  const ProgressEnd end = driveProgress(
      w, [&] { w.dispatchCommand(MainCommand::Convert); },
      [&](ProgressDialog& dialog) {
        dialog.close();
        return true;
      });
  ASSERT_TRUE(end.seen);
  EXPECT_TRUE(end.title.startsWith(QStringLiteral("Conversion stopped"))) << end.title.toStdString();
  const QStringList outputs = outputsIn(outFolder);
  EXPECT_LT(outputs.size(), kFiles);
  // Only complete outputs remain, all named .hdr.
  for (const QString& name : outputs)
    EXPECT_TRUE(name.endsWith(QStringLiteral(".hdr"))) << name.toStdString();
}

// "Merge as one bracket": the listed frames become one Radiance file through the progress
// dialog, named after the middle exposure; frames that cannot be merged are named before any run.
TEST_F(ConversionTest, MergeAsOneBracketRunsOneMergeThroughTheProgressDialog) {
  settings.hdr.severalInputs = static_cast<int8_t>(SeveralInputs::MergeBracket);
  MainWindow& w = open();
  const QString in = folder(QStringLiteral("in"));
  Scene scene;
  // Exposure times 1/32, 1/8 and 1/2 s are each four times the one before, that is two stops
  // apart, which matches the -2, 0 and +2 of the frames.
  ASSERT_TRUE(writeFrame((in + "a_dark.jpg").toStdString(), {-2, {}, scene}, srgbCurve,
                         exifBlock(1.0 / 32, 4, 100, -1000)));
  ASSERT_TRUE(writeFrame((in + "b_mid.jpg").toStdString(), {0, {}, scene}, srgbCurve,
                         exifBlock(1.0 / 8, 4, 100, -1000)));
  ASSERT_TRUE(writeFrame((in + "c_bright.jpg").toStdString(), {2, {}, scene}, srgbCurve,
                         exifBlock(1.0 / 2, 4, 100, -1000)));
  // This frame gets no EXIF block, so no exposure can be read from it.
  ASSERT_TRUE(writeFrame((in + "d_none.jpg").toStdString(), {2, {}, scene}, srgbCurve));
  outFolder = folder(QStringLiteral("out"));
  dialogs.folderToChoose = outFolder;
  outputFolderDialog(w);

  // A frame without any exposure is named, and nothing runs.
  w.dropFiles({in + "a_dark.jpg", in + "d_none.jpg"});
  // Called directly because no progress dialog is expected: the frame is rejected before any run.
  w.dispatchCommand(MainCommand::Convert);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.last().text.contains(in + "d_none.jpg"))
      << dialogs.messages.last().text.toStdString();
  EXPECT_EQ(outputsIn(outFolder), QStringList());

  // Dropped out of order; the output is still named after the middle exposure, b_mid.
  w.dropFiles({in + "c_bright.jpg", in + "a_dark.jpg", in + "b_mid.jpg"});
  const ProgressEnd end = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  ASSERT_TRUE(end.seen);
  EXPECT_EQ(end.title, QStringLiteral("Conversion complete (1/1)"));
  EXPECT_EQ(end.label, QStringLiteral("Files converted: 1 of 1"));
  ASSERT_EQ(outputsIn(outFolder), QStringList{"b_mid.hdr"});
  // The same merge by the engine, the reference first.
  ConversionJob direct = job;
  direct.inputPath = in + "b_mid.jpg";
  direct.outputFolder = folder(QStringLiteral("direct"));
  // The reference frame comes first, and convertBracket receives the other two separately along
  // with the stops that were read.
  const ExposureReading exposures =
      readBracketExposures({direct.inputPath, in + "a_dark.jpg", in + "c_bright.jpg"});
  ASSERT_TRUE(exposures.ok);
  const BracketReport report =
      convertBracket(settings, direct, {in + "a_dark.jpg", in + "c_bright.jpg"}, exposures.stops);
  ASSERT_EQ(report.status, BracketStatus::Ok);
  QFile a(outFolder + "b_mid.hdr");
  QFile b(direct.outputPath);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());

  // A frame that fails in the run (another size) is named when the dialog ends.
  Scene narrow;
  // Only the width differs from the other frames, which makes the merge fail inside the run.
  narrow.width = 200;
  ASSERT_TRUE(writeFrame((in + "e_narrow.jpg").toStdString(), {2, {}, narrow}, srgbCurve,
                         exifBlock(1.0 / 2, 4, 100, -1000)));
  const qsizetype before = dialogs.messages.size();
  w.dropFiles({in + "a_dark.jpg", in + "b_mid.jpg", in + "e_narrow.jpg"});
  const ProgressEnd failed = driveProgress(w, [&] { w.dispatchCommand(MainCommand::Convert); });
  ASSERT_TRUE(failed.seen);
  EXPECT_EQ(failed.label, QStringLiteral("Files converted: 0 of 1"));
  // Exactly one new message, shown when the dialog ends.
  ASSERT_EQ(dialogs.messages.size(), before + 1);
  EXPECT_EQ(dialogs.messages.last().text,
            "The bracket was not merged: " + in + "e_narrow.jpg differs in size from the other frames.");
}

}  // namespace
