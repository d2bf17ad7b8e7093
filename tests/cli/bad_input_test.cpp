// The console against bad images and bad places, each run as its own process: the error line,
// the reason on standard error, no output and no temporary file, the exit status, and the time
// and peak memory the run took (measured with wait4). Also the peak memory of a plain
// 24-megapixel conversion.
#include "../convert/jpeg_writer.h"
#include "support/immutable.h"
#include "support/print_qstring.h"
#include "support/program_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QString kSample = QStringLiteral(QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg");

QString image(const char* name) {
  return QStringLiteral(QUILLET_TEST_DATA_DIR "/images/") + QString::fromLatin1(name);
}

using ProcessRun = ProgramResult;

QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString lines(const QStringList& list) { return list.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

class ConsoleHardening : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* sub : {"run", "config", "in", "out", "logs"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    QFile::setPermissions(path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString path(const QString& relative) const { return dir_.filePath(relative); }
  QStringList entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
  }

  // Runs the program with no standard input, a private runtime and configuration folder, and
  // optionally a file-size limit (a full disk) set in the child before it starts.
  // With `sizeSignal` the limit's signal keeps its default effect, as in a shell.
  ProcessRun run(const QStringList& arguments, std::optional<rlim_t> fileSizeLimit = std::nullopt,
                 bool sizeSignal = false) const {
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments) bytes.push_back(argument.toUtf8());
    return runBytes(bytes, fileSizeLimit, sizeSignal);
  }

  // The same with arguments as raw bytes, for names that are not UTF-8.
  ProcessRun runBytes(const std::vector<QByteArray>& arguments,
                      std::optional<rlim_t> fileSizeLimit = std::nullopt, bool sizeSignal = false) const {
    return runChild(
        QByteArrayLiteral(QUILLET_EXECUTABLE), arguments, dir_.path(),
        {.fileSize = fileSizeLimit, .fileSizeSignal = sizeSignal, .stack = {}, .addressSpace = {}});
  }

  QTemporaryDir dir_;
};

TEST_F(ConsoleHardening, BadImagesGiveTheirErrorLineAndNoOutputQuicklyAndInLittleMemory) {
  const struct {
    const char* file;
    const char* out;  // the last line of standard output
    const char* err;  // standard error after the path ("" for nothing at all)
  } cases[] = {
      {"empty.jpg", "Error: Invalid input file", nullptr},
      {"text.jpg", "Conversion stopped", "!"},
      {"png.jpg", "Conversion stopped", "!"},
      {"junk_after_soi.jpg", "Conversion stopped", "!"},
      {"huge_header.jpg", "Conversion stopped", "! The image has too many pixels."},
  };
  for (const auto& c : cases) {
    const QString input = path("in/") + QString::fromLatin1(c.file);
    ASSERT_TRUE(QFile::copy(image(c.file), input));
    const ProcessRun result = run({"-q", "-i", input, "-o", path("out")});
    EXPECT_EQ(result.out, lines({QString::fromLatin1(c.out)})) << c.file;
    EXPECT_EQ(result.err, c.err == nullptr
                              ? QString()
                              : lines({"Unable to open the file: " + input + QString::fromLatin1(c.err)}))
        << c.file;
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_TRUE(entries(path("out")).isEmpty()) << c.file;
    if (!kSanitized) {
      EXPECT_LT(result.peakKb, 100 * 1024) << c.file;
    }
    std::printf("%-20s exit %d, %.3f s, peak %ld KB\n", c.file, result.status, result.seconds, result.peakKb);
  }
}

TEST_F(ConsoleHardening, ATruncatedJpegConvertsWithOneWarningLineNamingTheFile) {
  const QByteArray whole = encodeJpeg(testPicture(320, 240), {});
  const QString input = path("in/cut off.jpg");
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(whole.left(whole.size() * 2 / 3));
  file.close();
  const ProcessRun result = run({"-i", input, "-o", path("out")});
  EXPECT_EQ(result.err, lines({"Warning: The JPEG data is damaged or incomplete: " + input}));
  EXPECT_TRUE(result.out.endsWith(lines({"Conversion complete", "Files converted: 1 of 1"})));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(entries(path("out")), QStringList{"cut off.hdr"});
}

TEST_F(ConsoleHardening, AFullDiskLeavesTheOldTargetAndNoPartialFile) {
  const QString target = path("out/cheetah_1024x768.hdr");
  const ProcessRun whole = run({"-q", "-i", kSample, "-o", path("out")});
  ASSERT_EQ(whole.status, 0);
  const qint64 size = QFileInfo(target).size();
  ASSERT_GT(size, 100000);
  for (const rlim_t limit : {rlim_t{100000}, static_cast<rlim_t>(size - 1)}) {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    const ProcessRun result = run({"-q", "-i", kSample, "-o", path("out")}, limit);
    EXPECT_EQ(result.out, lines({"Conversion stopped"})) << limit;
    EXPECT_EQ(result.err, lines({"Unable to save the file: " + target + "!"})) << limit;
    EXPECT_EQ(result.status, 1) << limit;
    EXPECT_EQ(readText(target), QStringLiteral("old")) << limit;
    EXPECT_EQ(entries(path("out")), QStringList{"cheetah_1024x768.hdr"}) << limit;
  }
}

TEST_F(ConsoleHardening, ReadOnlyPlacesFailClearlyAndStayAsTheyWere) {
  // /proc takes no new file, from root either.
  ProcessRun result = run({"-q", "-i", kSample, "-o", "/proc"});
  EXPECT_EQ(result.out, lines({"Conversion stopped"}));
  EXPECT_EQ(result.err, lines({"Unable to save the file: /proc/cheetah_1024x768.hdr!"}));
  EXPECT_EQ(result.status, 1);

  const QString target = path("out/cheetah_1024x768.hdr");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  {
    const Immutable lockedTarget(target);
    if (lockedTarget.applied()) {
      result = run({"-q", "-i", kSample, "-o", path("out")});
      EXPECT_EQ(result.err, lines({"Unable to save the file: " + target + "!"}));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(readText(target), QStringLiteral("old"));
    }
  }
  {
    const Immutable lockedFolder(path("out"));
    if (lockedFolder.applied()) {
      result = run({"-q", "-i", kSample, "-o", path("out")});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(readText(target), QStringLiteral("old"));
    }
  }
  EXPECT_EQ(entries(path("out")), QStringList{"cheetah_1024x768.hdr"});
  if (::geteuid() != 0) {
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    result = run({"-q", "-i", kSample, "-o", path("out")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readText(target), QStringLiteral("old"));
  }
}

TEST_F(ConsoleHardening, NamesWithSpacesAndNonAsciiLettersWork) {
  ASSERT_TRUE(QDir(path("out")).mkpath("Ausgabe für Ölbilder"));
  const QString input = path("in/mein Foto – Übersee 日本.jpg");
  ASSERT_TRUE(QFile::copy(kSample, input));
  const ProcessRun result = run({"-q", "-i", input, "-o", path("out/Ausgabe für Ölbilder")});
  EXPECT_EQ(result.out, QString());
  EXPECT_EQ(result.err, QString());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(entries(path("out/Ausgabe für Ölbilder")), QStringList{"mein Foto – Übersee 日本.hdr"});
}

TEST_F(ConsoleHardening, PathsLongerThanTheFileSystemAllowsFailClearly) {
  const QString longName = QStringLiteral("n").repeated(300);
  // A folder named by more than PATH_MAX bytes.
  ProcessRun result = run({"-q", "-i", kSample, "-o", path("out") + QStringLiteral("/.").repeated(2100)});
  EXPECT_EQ(result.out, lines({"Error: Invalid output folder"}));
  EXPECT_EQ(result.status, 1);
  // An output name longer than a name may be.
  result = run({"-q", "-i", kSample, "-o", path("out"), "--filename-mask=" + longName + ".%ext%"});
  EXPECT_EQ(result.out, lines({"Conversion stopped"}));
  EXPECT_EQ(result.err, lines({"Unable to save the file: " + path("out/") + longName + ".hdr!"}));
  EXPECT_EQ(result.status, 1);
  // An input name longer than a name may be.
  result = run({"-q", "-i", path("in/") + longName + ".jpg", "-o", path("out")});
  EXPECT_EQ(result.out, lines({"Error: Invalid input file"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(entries(path("out")).isEmpty());
}

TEST_F(ConsoleHardening, PeakMemoryOfA24MegapixelConversion) {
  // 6000 x 4000, made here: the float image is 288 MB, the decoded 8-bit image 72 MB.
  const QString input = path("in/big.jpg");
  {
    const QByteArray bytes = encodeJpeg(testPicture(6000, 4000), {JpegColour::Rgb, false, 90});
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  const ProcessRun result = run({"-q", "-i", input, "-o", path("out")});
  ASSERT_EQ(result.status, 0) << result.err.toStdString();
  const long floatKb = 6000L * 4000 * 12 / 1024, decodedKb = 6000L * 4000 * 3 / 1024;
  std::printf("24 MP conversion: %.2f s, peak %ld KB (float image %ld KB + decoded image %ld KB = %ld KB)\n",
              result.seconds, result.peakKb, floatKb, decodedKb, floatKb + decodedKb);
  if (!kSanitized) {
    EXPECT_LT(result.peakKb, floatKb + decodedKb + 64 * 1024);
  }
  EXPECT_EQ(entries(path("out")), QStringList{"big.hdr"});

  // With a transform the image goes through FreeImage whole; still within the same bound.
  const ProcessRun flipped = run({"-q", "-i", input, "-o", path("out"), "--flip-horizontal"});
  ASSERT_EQ(flipped.status, 0) << flipped.err.toStdString();
  std::printf("24 MP conversion with a flip: %.2f s, peak %ld KB\n", flipped.seconds, flipped.peakKb);
  if (!kSanitized) {
    EXPECT_LT(flipped.peakKb, floatKb + decodedKb + 64 * 1024);
  }
}

// A mask that names the input fails the file with a reason; the photo stays as it was.
TEST_F(ConsoleHardening, AMaskThatNamesTheInputLeavesThePhoto) {
  const QString input = path("in/p.jpg");
  ASSERT_TRUE(QFile::copy(kSample, input));
  const ProcessRun result = run({"-q", "-i", input, "--filename-mask=%filename%.jpg"});
  EXPECT_EQ(result.out, lines({"Conversion stopped"}));
  EXPECT_EQ(result.err,
            lines({"Unable to save the file: " + input + "! The output would replace the input file."}));
  EXPECT_EQ(result.status, 1);
  QFile original(kSample);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  QFile photo(input);
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  EXPECT_TRUE(photo.readAll() == original.readAll());
  EXPECT_EQ(entries(path("in")), QStringList{"p.jpg"});
}

// A file-size limit whose signal would end the process: the save fails with its reason, and
// neither the old target nor a temporary file is lost or left.
TEST_F(ConsoleHardening, AFileSizeLimitSignalFailsTheSaveWithAReason) {
  const QString target = path("out/cheetah_1024x768.hdr");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  const ProcessRun result = run({"-q", "-i", kSample, "-o", path("out")}, rlim_t{100000}, true);
  EXPECT_EQ(result.out, lines({"Conversion stopped"}));
  EXPECT_EQ(result.err, lines({"Unable to save the file: " + target + "!"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readText(target), QStringLiteral("old"));
  EXPECT_EQ(entries(path("out")), QStringList{"cheetah_1024x768.hdr"});
}

// JPEG bytes whose SOF0 frame header claims the given size.
QByteArray claimingSize(QByteArray jpeg, int width, int height) {
  const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
  if (sof < 0) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xff);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

// A progressive JPEG whose smallest scan is repeated until it has `scans` scans.
QByteArray withScans(const QByteArray& jpeg, int scans) {
  struct Scan {
    qsizetype start, end;
  };
  std::vector<Scan> found;
  for (qsizetype at = jpeg.indexOf(QByteArray("\xff\xda", 2)); at >= 0;) {
    qsizetype end = at + 2;
    while (end + 1 < jpeg.size()) {
      const auto next = static_cast<uint8_t>(jpeg[end + 1]);
      if (static_cast<uint8_t>(jpeg[end]) == 0xff && next != 0 && (next < 0xd0 || next > 0xd7)) break;
      ++end;
    }
    found.push_back({at, end});
    at = jpeg.indexOf(QByteArray("\xff\xda", 2), end);
  }
  if (found.empty()) return {};
  const Scan smallest = *std::min_element(found.begin(), found.end(), [](const Scan& a, const Scan& b) {
    return a.end - a.start < b.end - b.start;
  });
  const QByteArray copy = jpeg.mid(smallest.start, smallest.end - smallest.start);
  const qsizetype end = jpeg.lastIndexOf(QByteArray("\xff\xd9", 2));
  return jpeg.left(end) + copy.repeated(scans - static_cast<int>(found.size())) + jpeg.mid(end);
}

// Limits that hold at every step, measured in a run (time printed, memory checked): a
// progressive file with far more scans than any camera writes, and a 12000 x 12000 header
// whose 45 degree rotation would need a 290-megapixel image, are refused before decoding.
TEST_F(ConsoleHardening, ScanAndStepLimitsRefuseQuicklyAndInLittleMemory) {
  const QByteArray progressive = encodeJpeg(testPicture(1024, 768), {JpegColour::Rgb, true, 90});
  const struct {
    const char* file;
    QByteArray bytes;
    QStringList options;
    const char* reason;
  } cases[] = {
      {"scans.jpg", withScans(progressive, 1500), {}, "! The image has too many progressive scans."},
      {"rotated.jpg",
       claimingSize(encodeJpeg(testPicture(64, 64), {}), 12000, 12000),
       {"--rotation=45"},
       "! The image has too many pixels."},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.isEmpty()) << c.file;
    const QString input = path("in/") + QString::fromLatin1(c.file);
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    file.close();
    const ProcessRun result = run(QStringList{"-q", "-i", input, "-o", path("out")} + c.options);
    EXPECT_EQ(result.out, lines({"Conversion stopped"})) << c.file;
    EXPECT_EQ(result.err, lines({"Unable to open the file: " + input + QString::fromLatin1(c.reason)}))
        << c.file;
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_TRUE(entries(path("out")).isEmpty()) << c.file;
    if (!kSanitized) {
      EXPECT_LT(result.peakKb, 100 * 1024) << c.file;
    }
    std::printf("%-12s %lld bytes: exit %d, %.3f s, peak %ld KB\n", c.file,
                static_cast<long long>(c.bytes.size()), result.status, result.seconds, result.peakKb);
  }
}

// An existing name that is not UTF-8 converts, and its output keeps the name's bytes.
TEST_F(ConsoleHardening, NamesThatAreNotUtf8Convert) {
  const QByteArray folder = QFile::encodeName(path("in"));
  const QByteArray input = folder + "/lat\xf6.jpg";
  ASSERT_TRUE(QFile::copy(kSample, path("in/copy.jpg")));
  ASSERT_EQ(::rename(QFile::encodeName(path("in/copy.jpg")).constData(), input.constData()), 0);
  const ProcessRun result = runBytes({"-q", "-i", input});
  EXPECT_EQ(result.out, QString());
  EXPECT_EQ(result.err, QString());
  EXPECT_EQ(result.status, 0);
  const QByteArray output = folder + "/lat\xf6.hdr";
  struct stat info {};
  ASSERT_EQ(::stat(output.constData(), &info), 0);
  EXPECT_GT(info.st_size, 1024 * 768);
}

}  // namespace
