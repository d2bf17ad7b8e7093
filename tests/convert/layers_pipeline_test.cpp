// Frames and watermarks through whole conversions, read back from the Radiance files.
#include "convert/layers.h"
#include "convert/pipeline.h"
#include "settings/choices.h"
#include "support/program_runs.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <thread>

namespace {

using namespace testing_support;

// Within two levels of 8-bit colour, plus the Radiance mantissa.
bool closeTo(const RgbF& stored, const Rgb& expected) {
  // Compares each float channel with the 8-bit level / 255, allowing 2.5 / 255.
  const auto near = [](float value, int level) { return std::fabs(value - level / 255.0f) <= 2.5f / 255.0f; };
  return near(stored.red, expected.red) && near(stored.green, expected.green) &&
         near(stored.blue, expected.blue);
}

// Prints stored channels scaled back to 0..255 for failure messages.
std::string text(const RgbF& value) {
  return std::to_string(value.red * 255) + ", " + std::to_string(value.green * 255) + ", " +
         std::to_string(value.blue * 255);
}

class LayersPipeline : public ::testing::Test {
 protected:
  QString folder() const { return dir_.path() + QLatin1Char('/'); }

  // Converts the job's input on its own thread, as the worker does.
  bool convertOnWorker(ConversionJob& job) const {
    bool ok = false;
    // `ok` is captured by reference and read only after `join`.
    std::thread worker([&] { ok = convertFile(settings_, job); });
    worker.join();
    return ok;
  }

  // Overwrites `job`, returns null if the conversion fails, and checks the saved file is a 1024 x
  // 768 float RGB image.
  BitmapPtr convertedCheetah(ConversionJob& job) {
    job = hdrJob(cheetahPath(), folder());
    if (!convertOnWorker(job)) return nullptr;
    BitmapPtr hdr = loadHdr(job.outputPath);
    if (hdr) {
      EXPECT_EQ(FreeImage_GetImageType(hdr.get()), FIT_RGBF);
      EXPECT_EQ(FreeImage_GetWidth(hdr.get()), 1024u);
      EXPECT_EQ(FreeImage_GetHeight(hdr.get()), 768u);
    }
    // Layers never change the size that names the file.
    EXPECT_EQ(job.resultWidth, 1024);
    EXPECT_EQ(job.resultHeight, 768);
    return hdr;
  }

  QTemporaryDir dir_;
  Settings settings_ = defaultSettings();
  // The decoded cheetah gives the pixels expected wherever no layer covers the output.
  BitmapPtr source_ = loadJpeg(cheetahPath());
};

TEST_F(LayersPipeline, FrameIsBlendedIntoTheOutput) {
  settings_.frame.doFrame = stored(FrameType::Solid);
  settings_.frame.solidLeft = settings_.frame.solidRight = 16;
  settings_.frame.solidTop = settings_.frame.solidBottom = 16;
  settings_.frame.solidTopColor = QStringLiteral("FF0000");
  settings_.frame.solidRightColor = QStringLiteral("00FF00");
  settings_.frame.solidBottomColor = QStringLiteral("0000FF");
  settings_.frame.solidLeftColor = QStringLiteral("FFFF00");
  ConversionJob job;
  const BitmapPtr hdr = convertedCheetah(job);
  ASSERT_TRUE(hdr);
  struct Probe {
    int x, y;
    Rgb colour;
  };
  // Each band is probed at its middle, and near the top-left corner (12,3) takes the top's red
  // while (3,12) takes the left's yellow.
  for (const Probe& p :
       {Probe{512, 3, {255, 0, 0}}, Probe{1020, 384, {0, 255, 0}}, Probe{512, 764, {0, 0, 255}},
        Probe{3, 384, {255, 255, 0}}, Probe{12, 3, {255, 0, 0}}, Probe{3, 12, {255, 255, 0}}}) {
    EXPECT_TRUE(closeTo(pixelF(hdr.get(), p.x, p.y), p.colour))
        << p.x << "," << p.y << ": " << text(pixelF(hdr.get(), p.x, p.y));
  }
  // With 16-pixel bands, (16,16) and (1007,751) are the first and last inner pixels of 1024 x 768,
  // so they keep the source's colour.
  for (const QPoint p : {QPoint(16, 16), QPoint(512, 384), QPoint(1007, 751)}) {
    EXPECT_TRUE(closeTo(pixelF(hdr.get(), p.x(), p.y()), pixel(source_.get(), p.x(), p.y())))
        << p.x() << "," << p.y();
  }
}

TEST_F(LayersPipeline, FrameOnAGreyscaleJpegIsInColour) {
  const QString grey = folder() + QStringLiteral("grey.jpg");
  ASSERT_TRUE(writeGreyscaleJpeg(grey));
  settings_.frame.doFrame = stored(FrameType::Solid);
  settings_.frame.solidTop = 10;
  settings_.frame.solidTopColor = QStringLiteral("FF0000");
  ConversionJob job = hdrJob(grey, folder());
  ASSERT_TRUE(convertOnWorker(job));
  // The input was read as 8-bit grey, yet the red band is stored in full colour.
  EXPECT_EQ(job.inputBpp, 8);
  const BitmapPtr hdr = loadHdr(job.outputPath);
  ASSERT_TRUE(hdr);
  EXPECT_TRUE(closeTo(pixelF(hdr.get(), 500, 5), {255, 0, 0})) << text(pixelF(hdr.get(), 500, 5));
}

TEST_F(LayersPipeline, ImageWatermarkKeepsItsTransparency) {
  const QString logoPath = samplePath("logo_rgba_256.png");
  const QImage logo = QImage(logoPath).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(logo.isNull());
  settings_.watermark.doWatermark = stored(WatermarkType::Image);
  settings_.watermark.image = logoPath;  // bottom-right, 10 pixels in: top-left at (758, 502)
  ConversionJob job;
  const BitmapPtr hdr = convertedCheetah(job);
  ASSERT_TRUE(hdr);
  int opaque = 0, clear = 0;
  // Only every fifth logo pixel is checked, and only fully opaque or fully clear ones; partly
  // transparent pixels are skipped.
  for (int y = 0; y < 256; y += 5) {
    for (int x = 0; x < 256; x += 5) {
      const QRgb mark = logo.pixel(x, y);
      const Rgb under = pixel(source_.get(), 758 + x, 502 + y);
      const RgbF stored = pixelF(hdr.get(), 758 + x, 502 + y);
      if (qAlpha(mark) == 255) {
        ++opaque;
        EXPECT_TRUE(closeTo(stored, {qRed(mark), qGreen(mark), qBlue(mark)}))
            << x << "," << y << ": " << text(stored);
      } else if (qAlpha(mark) == 0) {
        ++clear;
        EXPECT_TRUE(closeTo(stored, under)) << x << "," << y << ": " << text(stored);
      }
    }
  }
  EXPECT_GT(opaque, 100);
  EXPECT_GT(clear, 100);
  // The pixel just above and left of the logo's corner keeps the source colour.
  EXPECT_TRUE(closeTo(pixelF(hdr.get(), 757, 501), pixel(source_.get(), 757, 501)));
}

TEST_F(LayersPipeline, TextWatermarkDrawnOnTheWorkerThread) {
  settings_.watermark.doWatermark = stored(WatermarkType::Text);
  settings_.watermark.text = QStringLiteral("%filename%");
  settings_.watermark.font = QStringLiteral("Arial");
  settings_.watermark.fontColor = QStringLiteral("FFFFFF");
  settings_.watermark.backColor = QStringLiteral("0000FF");
  settings_.watermark.backOpacity = 255;
  settings_.watermark.textPadding = 5;
  settings_.watermark.textPosition = stored(WatermarkPosition::TopLeft);
  settings_.watermark.textXOffset = 20;
  settings_.watermark.textYOffset = 30;
  // The run's font is loaded once, on the thread that owns the application.
  ConversionJob job = hdrJob(cheetahPath(), folder());
  job.watermarkFont = loadWatermarkFont(settings_);
  ASSERT_TRUE(job.watermarkFont);
  ASSERT_TRUE(convertOnWorker(job));
  const BitmapPtr hdr = loadHdr(job.outputPath);
  ASSERT_TRUE(hdr);

  // At top-left with offsets 20 and 30, the opaque blue box starts exactly at (20,30), and its
  // left and upper neighbours stay untouched.
  EXPECT_TRUE(closeTo(pixelF(hdr.get(), 20, 30), {0, 0, 255})) << text(pixelF(hdr.get(), 20, 30));
  EXPECT_TRUE(closeTo(pixelF(hdr.get(), 19, 30), pixel(source_.get(), 19, 30)));
  EXPECT_TRUE(closeTo(pixelF(hdr.get(), 20, 29), pixel(source_.get(), 20, 29)));
  int white = 0;
  for (int y = 30; y < 60; ++y)
    for (int x = 20; x < 200; ++x) white += pixelF(hdr.get(), x, y).red > 0.95f;
  EXPECT_GT(white, 50) << "the file name is written in white";
}

// The size and depth tokens of a watermark text print this file's values: the picture equals one
// stamped with those numbers written out.
TEST_F(LayersPipeline, SizeAndDepthTokensInTheWatermarkText) {
  settings_.transform.doImageResize = 1;
  settings_.transform.imageWidth = settings_.transform.imageHeight = 50;
  settings_.transform.imageWidthUnit = settings_.transform.imageHeightUnit = 1;
  settings_.watermark.doWatermark = 1;
  settings_.watermark.font = QStringLiteral("DejaVu Sans");
  settings_.watermark.fontColor = QStringLiteral("FFFFFF");
  settings_.watermark.backColor = QStringLiteral("000000");
  settings_.watermark.backOpacity = 255;
  settings_.watermark.textPosition = 0;
  settings_.watermark.textXOffset = settings_.watermark.textYOffset = 0;
  const auto stamped = [&](const QString& text, const QString& mask) {
    settings_.watermark.text = text;
    settings_.advanced.filenameMask = mask;
    ConversionJob job = hdrJob(cheetahPath(), folder());
    job.watermarkFont = loadWatermarkFont(settings_);
    EXPECT_TRUE(job.watermarkFont);
    EXPECT_TRUE(convertOnWorker(job));
    return loadHdr(job.outputPath);
  };
  // The test expects the size and depth tokens in either case. Their stamp must equal one with
  // "512 x 384 @ 96" written out, 96 being the bits of a float RGB pixel.
  const BitmapPtr tokens = stamped(QStringLiteral("%WIDTH% x %height% @ %bpp%"), QStringLiteral("t.%ext%"));
  const BitmapPtr written = stamped(QStringLiteral("512 x 384 @ 96"), QStringLiteral("w.%ext%"));
  // Each run gets its own mask so the three outputs do not overwrite each other; the zero text
  // shows the comparison can tell stamps apart.
  const BitmapPtr zeros = stamped(QStringLiteral("0 x 0 @ 0"), QStringLiteral("z.%ext%"));
  ASSERT_TRUE(tokens && written && zeros);
  ASSERT_EQ(FreeImage_GetWidth(tokens.get()), 512u);
  int differentFromWritten = 0, differentFromZeros = 0;
  // The stamp lies at the top-left with no offset, so this 200 x 40 area holds it.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const RgbF a = pixelF(tokens.get(), x, y), b = pixelF(written.get(), x, y),
                 c = pixelF(zeros.get(), x, y);
      differentFromWritten += a.red != b.red || a.green != b.green || a.blue != b.blue;
      differentFromZeros += a.red != c.red || a.green != c.green || a.blue != c.blue;
    }
  EXPECT_EQ(differentFromWritten, 0);
  EXPECT_GT(differentFromZeros, 20);
}

// Address space in use by this process, from /proc.
rlim_t addressSpaceInUse() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  // The first field of statm is the total size in pages; times the page size it gives bytes. 0 if
  // the file cannot be read.
  return static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) *
         static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// No thread can be started (the address space is nearly used up, as under a memory limit): the
// layers that the drawing code would split over helper threads are skipped with their warning
// instead of waiting forever for threads that never run.
TEST_F(LayersPipeline, LayersWithoutHelperThreadsEndWithAWarningNotAHang) {
  if (kSanitized) GTEST_SKIP() << "needs a small address-space limit";
  // A grey picture: turning it into the 32-bit layer is work Qt splits over its threads.
  QImage grey(512, 512, QImage::Format_Grayscale8);
  grey.fill(128);
  ASSERT_TRUE(grey.save(dir_.filePath(QStringLiteral("grey.png")), "PNG"));
  settings_.watermark.doWatermark = 2;
  settings_.watermark.image = dir_.filePath(QStringLiteral("grey.png"));
  const Settings framed = [&] {
    Settings s = settings_;
    s.frame.doFrame = 1;
    s.frame.solidLeft = s.frame.solidRight = s.frame.solidTop = s.frame.solidBottom = 8;
    return s;
  }();
  // Made before the fork, so the child works on its copy without allocating it under the limit.
  BitmapPtr picture = solidBitmap(512, 384, 90, 90, 90);
  ASSERT_TRUE(picture);
  const pid_t child = fork();
  if (child == 0) {
    // Room for the layers of this picture, not for one more thread stack.
    const rlim_t limit = addressSpaceInUse() + 7 * 1024 * 1024;
    rlimit as{limit, limit};
    // The exit codes tell the parent what happened: 10 if the limit could not be set, 11 if the
    // result or warnings were wrong, and 0 on success.
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(10);
    std::vector<ConversionWarning> warnings;
    BitmapPtr framed24 = frame(BitmapPtr(FreeImage_Clone(picture.get())), 512, 384, framed, &warnings);
    BitmapPtr marked = watermark(std::move(framed24), 512, 384, framed, ConversionJob{}, &warnings);
    // Both steps still return a bitmap, and the warnings come in step order.
    const bool expected =
        marked && warnings == std::vector<ConversionWarning>{ConversionWarning::FrameNotDrawn,
                                                             ConversionWarning::WatermarkNotDrawn};
    _exit(expected ? 0 : 11);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  QElapsedTimer timer;
  timer.start();
  // Polls every 20 ms and kills the child after 60 seconds, so a hang fails the test instead of
  // blocking it.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (timer.elapsed() > 60000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the drawing waited for threads that never ran";
    }
    QThread::msleep(20);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LayersPipeline, WatermarkWithoutRoomFailsTheFile) {
  settings_.watermark.doWatermark = stored(WatermarkType::Image);
  settings_.watermark.image = samplePath("logo_rgba_256.png");
  settings_.watermark.imagePosition = stored(WatermarkPosition::TopLeft);
  // An offset of 1024 equals the picture's width, so the logo would start past the right edge.
  settings_.watermark.imageXOffset = 1024;  // a cut is needed and leaves nothing
  ConversionJob job = hdrJob(cheetahPath(), folder());
  EXPECT_FALSE(convertOnWorker(job));
  EXPECT_EQ(job.lastFailure, ConversionFailure::StepFailed);
  // Nothing is left in the folder, hidden files included, after the failed file.
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
