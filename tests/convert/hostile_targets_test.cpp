// Outputs that must not be written: the input itself, targets that are not regular files, and
// saves that a signal interrupts. Nothing is lost and no temporary file stays.
#include "convert/file_queue.h"
#include "convert/pipeline.h"
#include "convert/worker.h"
#include "jpeg_writer.h"
#include "platform/whole_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using namespace testing_support;

const ConversionRoad kRoads[] = {ConversionRoad::General, ConversionRoad::Automatic};

class HostileTargets : public testing::Test {
 protected:
  QString path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
  QString folder() const { return dir_.path() + QLatin1Char('/'); }
  QStringList entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  static bool isFifo(const QString& p) {
    struct stat info {};
    return ::stat(QFile::encodeName(p).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
  }
  QTemporaryDir dir_;
};

// A mask that names the input, directly or through a link, fails the file; the photo stays.
TEST_F(HostileTargets, TheInputIsNeverTheOutput) {
  const QByteArray photo = readBytes(cheetahPath());
  ASSERT_TRUE(writeBytes(path("p.jpg"), photo));
  ASSERT_TRUE(QFile::link(path("p.jpg"), path("p.hdr")));
  for (const char* mask : {"%filename%.jpg", "%filename%.hdr"}) {
    for (const ConversionRoad road : kRoads) {
      Settings settings = defaultSettings();
      settings.advanced.filenameMask = QString::fromLatin1(mask);
      ConversionJob job = hdrJob(path("p.jpg"), folder());
      EXPECT_FALSE(convertFileBy(road, settings, job)) << mask;
      EXPECT_EQ(job.lastFailure, ConversionFailure::OutputIsInput) << mask;
      EXPECT_EQ(readBytes(path("p.jpg")), photo) << mask;
      EXPECT_EQ(entries(), (QStringList{QStringLiteral("p.hdr"), QStringLiteral("p.jpg")})) << mask;
    }
  }
}

// FIFOs, folders and links to them are not replaced; a link to a regular file is.
TEST_F(HostileTargets, OnlyRegularFilesAreReplaced) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.hdr")).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkdir(path("folder.hdr")));
  ASSERT_TRUE(QFile::link(path("fifo.hdr"), path("to-fifo.hdr")));
  ASSERT_TRUE(writeBytes(path("cheetah.jpg"), readBytes(cheetahPath())));
  const QStringList before = entries();
  for (const char* name : {"fifo", "folder", "to-fifo"}) {
    for (const ConversionRoad road : kRoads) {
      Settings settings = defaultSettings();
      settings.advanced.filenameMask = QString::fromLatin1(name) + QStringLiteral(".%ext%");
      ConversionJob job = hdrJob(path("cheetah.jpg"), folder());
      EXPECT_FALSE(convertFileBy(road, settings, job)) << name;
      EXPECT_EQ(job.lastFailure, ConversionFailure::CannotSave) << name;
      EXPECT_EQ(entries(), before) << name;
    }
  }
  EXPECT_TRUE(isFifo(path("fifo.hdr")));
  EXPECT_TRUE(isFifo(path("to-fifo.hdr")));
  EXPECT_TRUE(QFileInfo(path("to-fifo.hdr")).isSymLink());

  ASSERT_TRUE(writeBytes(path("real.hdr"), "old"));
  ASSERT_TRUE(QFile::link(path("real.hdr"), path("to-real.hdr")));
  Settings settings = defaultSettings();
  settings.advanced.filenameMask = QStringLiteral("to-real.%ext%");
  ConversionJob job = hdrJob(path("cheetah.jpg"), folder());
  EXPECT_TRUE(convertFile(settings, job));
  EXPECT_TRUE(readBytes(job.outputPath).startsWith("#?RADIANCE"));
}

// SIGINT, SIGTERM or SIGHUP during a save end the process as before, but remove the temporary
// file first; the old target stays. Each run is a child process that signals itself mid-write.
TEST_F(HostileTargets, InterruptedSavesLeaveNothing) {
  ASSERT_TRUE(writeBytes(path("target.hdr"), "old"));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = fork();
    if (child == 0) {
      platform::writeReplacing(path("target.hdr"), [signal](FILE* file) {
        std::fputs("partial", file);
        std::fflush(file);
        ::raise(signal);
        return true;
      });
      _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << signal;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("target.hdr")}) << signal;
    EXPECT_EQ(readBytes(path("target.hdr")), QByteArray("old")) << signal;
  }
}

// The pixel limit bounds what the rotation makes, not only the decode: the file is refused
// before anything is decoded, and turns that fit still convert.
TEST_F(HostileTargets, ARotationAboveThePixelLimitIsRefused) {
  ASSERT_TRUE(writeBytes(path("square.jpg"), encodeJpeg(testPicture(400, 400), {})));
  const struct {
    int angle;
    bool fits;
  } cases[] = {{0, true}, {90, true}, {180, true}, {45, false}, {30, false}, {1, true}};
  for (const auto& c : cases) {
    Settings settings = defaultSettings();
    settings.transform.doImageRotation = 1;
    settings.transform.imageRotation = c.angle;
    ConversionJob job = hdrJob(path("square.jpg"), folder());
    job.pixelLimit = 170000;  // 400 x 400 fits; 400 x 400 turned by 45 degrees needs about 320000
    EXPECT_EQ(convertFile(settings, job), c.fits) << c.angle;
    EXPECT_EQ(job.lastFailure, c.fits ? ConversionFailure::None : ConversionFailure::TooLarge) << c.angle;
    if (c.fits) {
      EXPECT_LE(int64_t{job.resultWidth} * job.resultHeight, job.pixelLimit) << c.angle;
      EXPECT_TRUE(QFile::remove(job.outputPath)) << c.angle;
    }
  }
  EXPECT_EQ(entries(), QStringList{QStringLiteral("square.jpg")});
}

// A break of the run stops a long file at its next step: nothing is saved, the file fails.
TEST_F(HostileTargets, ABreakStopsTheFileBetweenSteps) {
  ASSERT_TRUE(writeBytes(path("photo.jpg"), readBytes(cheetahPath())));
  Settings settings = defaultSettings();
  settings.transform.doImageRotation = 1;
  settings.transform.imageRotation = 45;
  const std::atomic<bool> broken{true};
  ConversionJob job = hdrJob(path("photo.jpg"), folder());
  job.abortFile = &broken;
  EXPECT_FALSE(convertFile(settings, job));
  EXPECT_EQ(job.lastFailure, ConversionFailure::Aborted);
  EXPECT_EQ(entries(), QStringList{QStringLiteral("photo.jpg")});

  // Through the worker: the break comes while the file is in work.
  FileQueue queue;
  queue[path("photo.jpg")] = {};
  ConversionJob runJob = hdrJob(path("photo.jpg"), folder());
  ConversionWorker* running = nullptr;
  ConversionWorker worker(settings, runJob, queue, [&](const Settings& s, ConversionJob& j) {
    running->abortCurrentFile();
    running->requestStop();
    return convertFile(s, j);
  });
  running = &worker;
  worker.start();
  worker.wait();
  EXPECT_EQ(worker.convertedCount(), 0);
  EXPECT_EQ(runJob.lastFailure, ConversionFailure::Aborted);
  EXPECT_EQ(runJob.abortFile, nullptr);
  EXPECT_EQ(entries(), QStringList{QStringLiteral("photo.jpg")});
}

}  // namespace
