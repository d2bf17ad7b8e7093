// End-to-end batch runs of the built executable: outputs against single runs, numbering,
// failures, name collisions, folders and a stop by Ctrl+C.
#include "app/startup.h"
#include "platform/instance_lock.h"
#include "support/print_qstring.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>

#include "support/program_runs.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The sample path is built by joining string literals, so QUILLET_SAMPLES_DIR must expand to a
// string literal at build time.
const QString kExecutable = QStringLiteral(QUILLET_EXECUTABLE);
const QString kSample = QStringLiteral(QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg");

using Result = ProgramResult;

// Returns an empty array when the file cannot be opened, so two missing files compare equal; the
// byte checks below first match file lists and sizes so that case cannot pass unnoticed.
QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files below `folder`, as paths relative to it, sorted.
QStringList filesBelow(const QString& folder) {
  QStringList files;
  // QDir::Hidden also lists names starting with a dot, so a leftover temporary file shows up here;
  // folders themselves are walked but never listed.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  // Sorting removes any dependence on the order the directory iterator yields, so the lists can be
  // compared with EXPECT_EQ.
  files.sort();
  return files;
}

// Each test gets its own QTemporaryDir with run, config, in, out and single below it, all removed
// with the fixture.
class BatchCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* sub : {"run", "config", "in", "out", "single"})
      ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    // Owner-only permissions because this folder is used as the runtime folder, and a warning from
    // Qt on standard error would break the tests that expect it empty.
    QFile::setPermissions(path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString path(const QString& relative) const { return dir_.filePath(relative); }

  // Photos of different sizes and content made from the sample.
  void makePhoto(const QString& relative, int variant) const {
    // Creates the parent folders first, so nested names such as in/b/c/y.jpg work.
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    // Variant 0 is a byte copy of the sample; 1 shrinks it to 640x480; 2 turns it by 90 degrees
    // and makes it 8-bit grey (768x1024); 3 enlarges it to 1600x1200; any other number re-encodes
    // the sample unchanged.
    if (variant == 0) {
      ASSERT_TRUE(QFile::copy(kSample, path(relative)));
      return;
    }
    QImage image(kSample);
    ASSERT_FALSE(image.isNull());
    if (variant == 1) image = image.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (variant == 2)
      image = image.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_Grayscale8);
    if (variant == 3) image = image.scaled(1600, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(image.save(path(relative), "JPG", 90));
  }

  // Unlike makePhoto it creates no folders, so the parent of `relative` must already exist; an
  // existing file is overwritten.
  void writeFile(const QString& relative, const QByteArray& bytes) const {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Only starts the process; the caller must wait for it. Standard input reads from the null
  // device, so any read of input sees its end at once instead of blocking.
  void start(QProcess& process, const QStringList& arguments) const {
    process.setProcessEnvironment(privateEnvironment(dir_.path()));
    process.setWorkingDirectory(dir_.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(kExecutable, arguments);
  }

  // Starts the program and waits for it through finishProgram, returning its status and both
  // outputs.
  Result run(const QStringList& arguments) const {
    QProcess process;
    start(process, arguments);
    return finishProgram(process, 300000);
  }

  QTemporaryDir dir_;
};

// The lines a batch run that is not quiet prints before its per-file lines; lines() adds the final
// newline.
const QStringList kHead = {"Lumavane JPG to HDR 2.2",
                           "Copyright (c) Lumavane Software",
                           "http://www.lumavane.example/quillet/",
                           " ",
                           "Preparing...",
                           "Converting..."};

// Unlike the helper in console_test, an empty list gives "\n" here, not an empty string.
QString lines(const QStringList& list) { return list.join(QLatin1Char('\n')) + '\n'; }

struct OptionsCase {
  const char* name;
  QStringList options;
};

// Parameterised by OptionsCase; the lambda at the instantiation turns each case's name into the
// test name suffix.
class BatchOutputs : public BatchCli, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(BatchOutputs, AreTheBytesOfSingleRuns) {
  const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  // a.jpg gets variant 0, b.jpg 1, c.jpg 2 and d.jpg 3, so all four differ in size or content.
  for (int i = 0; i < names.size(); ++i) makePhoto("in/" + names[i], i);
  for (const QString& name : names) {
    const Result single =
        run(QStringList{"-q", "-i", path("in/" + name), "-o", path("single")} + GetParam().options);
    ASSERT_EQ(single.status, 0) << single.err.toStdString();
  }
  const Result batch =
      run(QStringList{"--batch", "--jobs=2", "-o", path("out"), path("in")} + GetParam().options);
  EXPECT_EQ(batch.status, 0) << batch.err.toStdString();
  // The batch must write nothing to standard error, warnings included.
  EXPECT_EQ(batch.err, QString());
  QStringList expected = kHead;
  for (const QString& name : names)
    expected << "OK " + path("in/" + name) + " -> " + path("out/" + QString(name).replace(".jpg", ".hdr"));
  expected << "Conversion complete"
           << "Files converted: 4 of 4";
  EXPECT_EQ(batch.out, lines(expected));
  // Comparing the file lists first makes the loop over single's files also catch extra or missing
  // batch outputs.
  ASSERT_EQ(filesBelow(path("out")), filesBelow(path("single")));
  for (const QString& file : filesBelow(path("single"))) {
    const QByteArray bytes = bytesOf(path("single/" + file));
    // The size floor keeps the equality below from passing when both reads fail and give empty
    // arrays.
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(bytesOf(path("out/" + file)), bytes) << file.toStdString();
  }
}

// Streamed passes no options; WholeChain adds resize, gamma, a frame and a flip, so both paths
// must still match single runs byte for byte.
const OptionsCase kOptionsCases[] = {
    {"Streamed", {}},
    {"WholeChain",
     {"--width=50", "--width-unit=percent", "--height=50", "--height-unit=percent", "--gamma=1.3",
      "--fr-solid-left=9", "--flip-horizontal"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, BatchOutputs, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchCli, NumbersInInputOrderAndAFailedFileTakesNone) {
  // The large first file finishes last with two jobs; the broken one fails and takes no number.
  makePhoto("in/1_large.jpg", 3);
  writeFile("in/2_broken.jpg", QByteArray("not a JPEG at all"));
  makePhoto("in/3_small.jpg", 1);
  makePhoto("in/4_grey.jpg", 2);
  // The -i between the positional inputs does not start a new list: the expected lines show all
  // four files in the order given.
  const Result result = run({"--batch", "--jobs=2", "--filename-mask=%n%_%filename%.%ext%", "-o", path("out"),
                             path("in/1_large.jpg"), path("in/2_broken.jpg"), "-i", path("in/3_small.jpg"),
                             path("in/4_grey.jpg")});
  // Status 1 because one file failed, although three converted.
  EXPECT_EQ(result.status, 1);
  // Lines follow input order, not finish order, and the failed file takes no number: 1_large gets
  // 00001, 3_small 00002, 4_grey 00003.
  EXPECT_EQ(
      result.out,
      lines(kHead + QStringList{"OK " + path("in/1_large.jpg") + " -> " + path("out/00001_1_large.hdr"),
                                "FAILED " + path("in/2_broken.jpg") + ": cannot read it as a JPEG image",
                                "OK " + path("in/3_small.jpg") + " -> " + path("out/00002_3_small.hdr"),
                                "OK " + path("in/4_grey.jpg") + " -> " + path("out/00003_4_grey.hdr"),
                                "Conversion complete", "Files converted: 3 of 4"}));
  // The broken file leaves no output, not even a partial one.
  EXPECT_EQ(filesBelow(path("out")),
            (QStringList{"00001_1_large.hdr", "00002_3_small.hdr", "00003_4_grey.hdr"}));
  // Each is what a single run of its file writes.
  const Result single = run({"-q", "-i", path("in/3_small.jpg"), "-o", path("single")});
  ASSERT_EQ(single.status, 0);
  // The single run uses the default mask, so its 3_small.hdr is compared with the numbered batch
  // file.
  EXPECT_EQ(bytesOf(path("out/00002_3_small.hdr")), bytesOf(path("single/3_small.hdr")));
}

TEST_F(BatchCli, ALaterFileWithTheSameNameFailsAndOverwritesNothing) {
  makePhoto("in/first.jpg", 1);
  makePhoto("in/second.jpg", 2);
  // The mask gives every input the name same.hdr; taken in name order, first.jpg claims it and
  // second.jpg collides.
  const Result result =
      run({"--batch", "--jobs=2", "--filename-mask=same.%ext%", "-o", path("out"), path("in")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            lines(kHead + QStringList{"OK " + path("in/first.jpg") + " -> " + path("out/same.hdr"),
                                      "FAILED " + path("in/second.jpg") +
                                          ": its output name is already taken by " + path("in/first.jpg"),
                                      "Conversion complete", "Files converted: 1 of 2"}));
  EXPECT_EQ(filesBelow(path("out")), QStringList{"same.hdr"});
  const Result single = run({"-q", "-i", path("in/first.jpg"), "-o", path("single")});
  ASSERT_EQ(single.status, 0);
  // The surviving file is first.jpg's conversion, so second.jpg overwrote nothing.
  EXPECT_EQ(bytesOf(path("out/same.hdr")), bytesOf(path("single/first.hdr")));
}

TEST_F(BatchCli, FoldersInNameOrderRecursiveAndKeptSubfolders) {
  // z.jpg sits at the top, y.jpg two levels down, x.jpg one level down, and notes.txt is not an
  // image.
  makePhoto("in/z.jpg", 1);
  makePhoto("in/b/c/y.jpg", 2);
  makePhoto("in/a/x.jpg", 1);
  writeFile("in/notes.txt", "not an image");
  struct FolderCase {
    QStringList options;
    QStringList outputs;
  };
  // Without --recursive only the top-level JPEG converts; notes.txt is skipped without failing the
  // run; --no-subfolders writes every output flat into the output folder.
  const FolderCase cases[] = {
      {{}, {"z.hdr"}},
      {{"--recursive"}, {"a/x.hdr", "b/c/y.hdr", "z.hdr"}},
      {{"--recursive", "--no-subfolders"}, {"x.hdr", "y.hdr", "z.hdr"}},
  };
  int round = 0;
  for (const FolderCase& c : cases) {
    // Each round writes to its own folder (out0, out1, out2) so the lists cannot mix; out1 holds
    // the recursive outputs checked at the end.
    const QString out = path(QStringLiteral("out%1").arg(round++));
    ASSERT_TRUE(QDir().mkpath(out));
    const Result result = run(QStringList{"--batch", "-q", "-o", out, path("in")} + c.options);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(filesBelow(out), c.outputs) << c.options.join(' ').toStdString();
  }
  // Outputs keep the name order of the paths below the folder.
  const Result listed =
      run({"--batch", "--recursive", "-o", path("out0"), "--filename-mask=%n%.%ext%", path("in")});
  EXPECT_TRUE(listed.out.contains("OK " + path("in/a/x.jpg") + " -> " + path("out0/a/00001.hdr")));
  EXPECT_TRUE(listed.out.contains("OK " + path("in/b/c/y.jpg") + " -> " + path("out0/b/c/00002.hdr")));
  EXPECT_TRUE(listed.out.contains("OK " + path("in/z.jpg") + " -> " + path("out0/00003.hdr")));
  const Result single = run({"-q", "-i", path("in/b/c/y.jpg"), "-o", path("single")});
  ASSERT_EQ(single.status, 0);
  // out1 holds the recursive run's output of y.jpg, kept in its b/c subfolder.
  EXPECT_EQ(bytesOf(path("out1/b/c/y.hdr")), bytesOf(path("single/y.hdr")));
}

TEST_F(BatchCli, CommandLineErrorsAndChecksComeFirst) {
  makePhoto("in/a.jpg", 1);
  // An invalid jobs value fails with status 2, before the banner or any other line is printed.
  const Result badJobs = run({"--batch", "--jobs=0", path("in")});
  EXPECT_EQ(badJobs.status, 2);
  EXPECT_EQ(badJobs.out, "Error: Invalid jobs value\n");
  // An invalid gamma fails with status 1 after the banner lines, which is why only the end of the
  // output is checked.
  const Result badGamma = run({"--batch", "--gamma=12", "-o", path("out"), path("in")});
  EXPECT_EQ(badGamma.status, 1);
  EXPECT_TRUE(badGamma.out.endsWith("Error: Invalid gamma value\n")) << badGamma.out.toStdString();
  EXPECT_EQ(filesBelow(path("out")), QStringList());
  // The empty out folder given as input yields no input files, so the run stops with status 1.
  const Result empty = run({"--batch", "-o", path("out"), path("out")});
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(empty.out.endsWith(
      "Preparing...\nConversion stopped\nNo input file(s) found. Please, add valid file(s) and try again!\n"))
      << empty.out.toStdString();
}

// One Ctrl+C lets the files in work finish and starts no other; a second one ends the run at
// once. Either way only whole outputs stay, never a temporary file.
class BatchInterrupt : public BatchCli, public ::testing::WithParamInterface<int> {};

TEST_P(BatchInterrupt, StopsCleanlyAndCountsWhatWasDone) {
  const int interrupts = GetParam();
  // Twenty-four copies of the enlarged variant keep the run busy long enough for the signal to
  // arrive mid-batch.
  constexpr int kFiles = 24;
  makePhoto("in/photo_00.jpg", 3);
  // Zero-padded names: i = 5 gives photo_05.jpg, so name order matches number order.
  for (int i = 1; i < kFiles; ++i)
    ASSERT_TRUE(QFile::copy(path("in/photo_00.jpg"),
                            path(QStringLiteral("in/photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0')))));
  QProcess process;
  start(process, {"--batch", "--jobs=2", "--gamma=1.2", "-o", path("out"), path("in")});
  ASSERT_TRUE(process.waitForStarted());
  QByteArray out;
  // Reads standard output until the first file is reported done or the process ends, waiting up to
  // a second per read.
  while (!out.contains("OK ") && process.state() == QProcess::Running) {
    process.waitForReadyRead(1000);
    out += process.readAllStandardOutput();
  }
  // One or two SIGINTs sent back to back with POSIX kill to the child's process id.
  for (int i = 0; i < interrupts; ++i) ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(120000));
  out += process.readAllStandardOutput();
  const QStringList files = filesBelow(path("out"));
  // Any file left must be a finished .hdr; a name starting with a dot counts as a leftover.
  for (const QString& file : files)
    EXPECT_TRUE(file.endsWith(".hdr") && !file.startsWith('.')) << file.toStdString();
  const QString text = QString::fromUtf8(out);
  // Counting "\nOK " matches only lines that start with OK, not text inside a path.
  const int converted = static_cast<int>(text.count(QStringLiteral("\nOK ")));
  // Fewer than all files converted, so the stop took effect.
  EXPECT_LT(converted, kFiles);
  // With two signals the program may end by the signal itself; then there is no summary to check.
  if (interrupts > 1 && process.exitStatus() == QProcess::CrashExit) {
    EXPECT_LE(files.size(), converted + 2);  // files in work may have been renamed before the second signal
    return;
  }
  // Otherwise the run ends normally with status 1 and a summary such as "Files converted: 3 of
  // 24", and exactly the counted files exist.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_GE(converted, 1);
  EXPECT_TRUE(text.endsWith(
      QStringLiteral("Conversion complete\nFiles converted: %1 of %2\n").arg(converted).arg(kFiles)))
      << text.toStdString();
  EXPECT_EQ(files.size(), converted);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchInterrupt, ::testing::Values(1, 2));

TEST_F(BatchCli, TheInputIsNeverAnOutputAndAMergeIsNoBatch) {
  makePhoto("in/a.jpg", 1);
  const QByteArray photo = bytesOf(path("in/a.jpg"));
  // The output folder is the input folder and the mask keeps the name a.jpg, so the output path
  // equals the input path.
  const Result result =
      run({"--batch", "-o", path("in"), "--filename-mask=%filename%.jpg", path("in/a.jpg")});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.out.contains("FAILED " + path("in/a.jpg") + ": the output would replace the input file\n"))
      << result.out.toStdString();
  // The input keeps its bytes and no other file appears beside it.
  EXPECT_EQ(bytesOf(path("in/a.jpg")), photo);
  EXPECT_EQ(filesBelow(path("in")), QStringList{"a.jpg"});

  // Combining --merge with --batch is refused before any file is written.
  const Result merge = run({"--batch", "--merge=" + path("in/a.jpg"), "-o", path("out"), path("in/a.jpg")});
  EXPECT_EQ(merge.status, 1);
  EXPECT_TRUE(merge.out.endsWith("Error: A merge takes one -i frame and its --merge frames, not --batch\n"))
      << merge.out.toStdString();
  EXPECT_EQ(filesBelow(path("out")), QStringList());
}

TEST_F(BatchCli, RunsWhileAnotherInstanceHoldsTheLock) {
  makePhoto("in/a.jpg", 1);
  // XDG_RUNTIME_DIR points at run only while the lock is taken, so the lock lands in the folder
  // given to the child runs while this test process keeps its own environment afterwards.
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
  platform::InstanceLock lock;
  const bool held = lock.acquire(instanceLockName());
  qputenv("XDG_RUNTIME_DIR", saved);
  ASSERT_TRUE(held);
  // A single console run refuses; a batch does not look at the lock.
  const Result locked = run({"-i", path("in/a.jpg"), "-o", path("out")});
  EXPECT_EQ(locked.status, 1);
  // The batch run converts anyway and writes a.hdr.
  const Result batch = run({"--batch", "-q", "-o", path("out"), path("in/a.jpg")});
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(filesBelow(path("out")), QStringList{"a.hdr"});
}

}  // namespace
