// Two conversions of different files at once on two threads write the bytes they write one at a
// time. Run under ThreadSanitizer by scripts/tsan.
#include "convert/batch_run.h"
#include "convert/layers.h"
#include "convert/pipeline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

// A named tweak of the default settings, so the one test body below runs once per pipeline
// configuration.
struct ConcurrentCase {
  const char* name;
  void (*configure)(Settings& settings);
};

// Leaves the default settings untouched.
void plain(Settings&) {}

// Turns on each later step of the chain: a 50 by 50 resize, gamma correction, a solid frame and a
// text watermark whose text is built from per-file placeholders.
void wholeChain(Settings& s) {
  s.transform.doImageResize = 1;
  s.transform.imageWidth = 50;
  s.transform.imageWidthUnit = 1;
  s.transform.imageHeight = 50;
  s.transform.imageHeightUnit = 1;
  s.adjustment.doImageColorCorrection = 1;
  s.adjustment.imageGamma = 1.4f;
  s.frame.doFrame = 1;
  s.frame.solidLeft = 7;
  s.watermark.doWatermark = 1;
  s.watermark.text = QStringLiteral("%filename% %width%x%height%");
  s.watermark.font = QStringLiteral("Arial");
  s.watermark.fontColor = QStringLiteral("FFFFFF");
  s.watermark.backColor = QStringLiteral("0000FF");
  s.watermark.backOpacity = 200;
}

// The test names come from these texts with everything but letters and digits dropped, e.g. "whole
// chain with a text watermark" becomes "wholechainwithatextwatermark".
const ConcurrentCase kCases[] = {{"streamed", plain}, {"whole chain with a text watermark", wholeChain}};

class ConcurrentConversions : public testing::TestWithParam<ConcurrentCase> {};

// Converts both inputs one after another into "alone", then both at once on two threads into
// "together", and requires the same bytes from both passes, so any state shared between concurrent
// conversions that leaks into the output shows up here.
TEST_P(ConcurrentConversions, TwoFilesOnTwoThreadsWriteTheBytesOfOneAtATime) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
  ASSERT_TRUE(writeGreyscaleJpeg(grey));
  // Two different inputs, the cheetah photo and a greyscale JPEG written just now, so the threads
  // never work on the same file.
  const std::array<QString, 2> inputs{cheetahPath(), grey};
  // The trailing slash matters: the output paths are compared after cutting off exactly this many
  // characters.
  const QString alone = dir.filePath(QStringLiteral("alone/"));
  const QString together = dir.filePath(QStringLiteral("together/"));
  ASSERT_TRUE(QDir().mkpath(alone) && QDir().mkpath(together));

  Settings settings = defaultSettings();
  GetParam().configure(settings);
  // The job only serves to derive the run preparation; each conversion gets its own input and
  // folder through FileToConvert.
  ConversionJob job = hdrJob(inputs[0], alone);
  // The font is loaded only when the watermark is on, and the case stops if it cannot be loaded.
  if (settings.watermark.doWatermark == 1) {
    job.watermarkFont = loadWatermarkFont(settings);
    ASSERT_TRUE(job.watermarkFont);
  }
  // The same run object is passed to all four conversions, including both threads at the same
  // time.
  const RunPreparation run = runPreparationOf(job);
  // For a given index both passes pass the same numbers (index 0 gives 1 and 4711), so anything
  // derived from them matches between the two passes.
  auto fileFor = [&](int index, const QString& folder) {
    return FileToConvert{inputs[index], folder, QString(), index + 1, 4711 + index, QString()};
  };

  std::array<ConversionResult, 2> first;
  // The sequential pass produces the reference bytes.
  for (int i = 0; i < 2; ++i) first[i] = convertOne(settings, run, fileFor(i, alone));
  std::array<ConversionResult, 2> second;
  {
    // Each thread writes only its own slot of `second`, while both read `settings` and `run` by
    // reference at the same time; that sharing is what ThreadSanitizer watches.
    std::thread a([&] { second[0] = convertOne(settings, run, fileFor(0, together)); });
    std::thread b([&] { second[1] = convertOne(settings, run, fileFor(1, together)); });
    // Both threads are joined before any result is read.
    a.join();
    b.join();
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(first[i].saved && second[i].saved) << i;
    EXPECT_EQ(first[i].streamed, second[i].streamed);
    // The names relative to their folders must match, so naming does not depend on the pass.
    EXPECT_EQ(first[i].outputPath.mid(alone.size()), second[i].outputPath.mid(together.size()));
    const QByteArray bytes = readBytes(first[i].outputPath);
    // Outputs of over 1000 bytes rule out two tiny or empty files that would match trivially.
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(bytes, readBytes(second[i].outputPath)) << inputs[i].toStdString();
  }
  // The two inputs must give different bytes, otherwise outputs swapped between the threads would
  // go unnoticed.
  EXPECT_NE(readBytes(first[0].outputPath), readBytes(first[1].outputPath));
}

// Records the settled files in the order they come.
struct Settled : BatchEvents {
  std::vector<BatchFileReport> reports;
  // Appends in arrival order; the test then requires that order to be the input order.
  void fileSettled(const BatchFileReport& report) override { reports.push_back(report); }
};

// Runs four inputs with two jobs and checks that counters, names and bytes match what a
// one-at-a-time conversion gives.
TEST(BatchRun, TwoJobsNameInInputOrderAndWriteTheBytesOfOneAtATime) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  const QString grey = folder + QStringLiteral("grey.jpg");
  ASSERT_TRUE(writeGreyscaleJpeg(grey));
  const QString broken = folder + QStringLiteral("broken.jpg");
  ASSERT_TRUE(writeBytes(broken, QByteArray("no JPEG")));
  const QString out = folder + QStringLiteral("out/");
  ASSERT_TRUE(QDir().mkpath(out));

  Settings settings = defaultSettings();
  // The expected names below show `%n%` as a five-digit counter.
  settings.advanced.filenameMask = QStringLiteral("%n%_%filename%.%ext%");
  wholeChain(settings);
  // wholeChain switches the watermark on; switching it off again means no font is needed.
  settings.watermark.doWatermark = 0;
  const RunPreparation run = runPreparationOf(hdrJob(cheetahPath(), out));
  // The same photo twice with different names, a broken file, the grey photo, and a collision.
  const QString copy = folder + QStringLiteral("copy.jpg");
  ASSERT_TRUE(QFile::copy(cheetahPath(), copy));
  const std::vector<BatchInput> inputs{
      {cheetahPath(), out, {}}, {broken, out, {}}, {grey, out, {}}, {copy, out, {}}};
  Settled settled;
  BatchOptions options;
  options.jobs = 2;
  const BatchSummary summary = runBatch(settings, run, inputs, options, &settled);
  EXPECT_EQ(summary.converted, 3);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(settled.reports.size(), 4u);
  // The counter goes only to files that convert, so the broken file leaves no gap (1, 2, 3); its
  // empty name means its path is not checked.
  const QStringList names{"00001_cheetah_1024x768.hdr", "", "00002_grey.hdr", "00003_copy.hdr"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(settled.reports[static_cast<size_t>(i)].index, i);
    if (names[i].isEmpty()) continue;
    EXPECT_EQ(settled.reports[static_cast<size_t>(i)].result.outputPath, out + names[i]);
  }
  EXPECT_EQ(settled.reports[1].result.failure, ConversionFailure::CannotOpen);
  // One at a time, each with the counter it got.
  const QString alone = folder + QStringLiteral("alone/");
  ASSERT_TRUE(QDir().mkpath(alone));
  // Converting the grey photo alone with the numbers it got in the batch must give the batch's
  // name and bytes.
  const ConversionResult single = convertOne(settings, run, {grey, alone, {}, 2, 1, {}});
  ASSERT_TRUE(single.saved);
  EXPECT_EQ(single.outputPath, alone + names[2]);
  EXPECT_EQ(readBytes(single.outputPath), readBytes(out + names[2]));
  // The photo and its copy have the same pixels and no watermark, so only their names differ, not
  // their bytes.
  EXPECT_EQ(readBytes(out + names[0]), readBytes(out + names[3]));

  // A second batch into the same folder with one fixed name: the later file fails, nothing is
  // overwritten within the batch.
  settings.advanced.filenameMask = QStringLiteral("same.%ext%");
  Settled second;
  const BatchSummary collided = runBatch(settings, run, {{grey, out, {}}, {copy, out, {}}}, options, &second);
  EXPECT_EQ(collided.converted, 1);
  ASSERT_EQ(second.reports.size(), 2u);
  EXPECT_EQ(second.reports[1].result.failure, ConversionFailure::NameRefused);
  // The refused file's report names the input that claimed the name first.
  EXPECT_EQ(second.reports[1].takenBy, grey);
  // same.hdr still holds the grey photo's bytes, so the later file did not overwrite it.
  EXPECT_EQ(readBytes(out + QStringLiteral("same.hdr")), readBytes(out + names[2]));
  // No dot-named file may be left in the output folder.
  for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// gtest requires parameter names made only of letters, digits and underscores, so everything else
// is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, ConcurrentConversions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConcurrentCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
