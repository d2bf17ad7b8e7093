// The two roads of a conversion. A plain JPEG to Radiance conversion streams row by row; it must
// give the file and the job fields that decoding the whole image and running the chain give,
// and both must give the bytes of FreeImage's float image saved by FreeImage.
#include "convert/file_queue.h"
#include "convert/layers.h"
#include "convert/pipeline.h"
#include "convert/stream_road.h"
#include "convert/transforms.h"
#include "convert/worker.h"
#include "jpeg_writer.h"
#include "platform/files.h"
#include "settings/choices.h"
#include "settings/temp_folder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testing_support;

// Every test that loops over this array runs the general road first, then the automatic one.
const ConversionRoad kRoads[] = {ConversionRoad::General, ConversionRoad::Automatic};

// Gives the road's label for failure messages; any road other than General prints as automatic.
const char* roadName(ConversionRoad road) {
  return road == ConversionRoad::General ? "general" : "automatic";
}

// What one conversion left behind.
struct Outcome {
  // The value convertFileBy returned. The job below is the one the road filled in, and file stays
  // empty when ok is false.
  bool ok = false;
  ConversionJob job;
  QByteArray file;      // the output, when one was written
  QStringList entries;  // the output folder afterwards
};

// The fields both roads must agree on.
void expectSameFields(const Outcome& general, const Outcome& automatic, const std::string& name) {
  // Each field is compared automatic-against-general, so a gtest failure names the automatic value
  // as the one that strayed.
  EXPECT_EQ(automatic.ok, general.ok) << name;
  EXPECT_EQ(automatic.job.lastFailure, general.job.lastFailure) << name;
  EXPECT_EQ(automatic.job.lastDecodeWarning, general.job.lastDecodeWarning) << name;
  EXPECT_EQ(automatic.job.inputBpp, general.job.inputBpp) << name;
  EXPECT_EQ(automatic.job.outputBpp, general.job.outputBpp) << name;
  EXPECT_EQ(automatic.job.resultWidth, general.job.resultWidth) << name;
  EXPECT_EQ(automatic.job.resultHeight, general.job.resultHeight) << name;
  EXPECT_EQ(automatic.job.outputPath, general.job.outputPath) << name;
  EXPECT_EQ(automatic.entries, general.entries) << name;
  // The sizes are compared before the bytes, so when the files differ the message at least shows
  // by how much.
  EXPECT_EQ(automatic.file.size(), general.file.size()) << name;
  EXPECT_TRUE(automatic.file == general.file) << name;
}

// Each test gets a fresh temporary folder holding in/ and out/, and its own copy of the default
// settings, which a test may change before converting.
class Roads : public ::testing::Test {
 protected:
  QString in(const QString& name) const { return dir_.path() + QStringLiteral("/in/") + name; }
  QString out() const { return dir_.path() + QStringLiteral("/out/"); }
  // Hidden and system entries are listed too, sorted by name, so a leftover temporary or hidden
  // file in the output folder shows up in every comparison of entries.
  QStringList outEntries() const {
    return QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
  }

  // The folders must exist before any conversion writes into them.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(dir_.path() + QStringLiteral("/in")));
    ASSERT_TRUE(QDir().mkpath(out()));
    // The mask puts width, height and bits per pixel into the output name, so paths such as
    // name_1024x768_96.hdr reveal the result size and depth the road chose.
    settings_.advanced.filenameMask = QStringLiteral("%filename%_%width%x%height%_%bpp%.%ext%");
  }

  // Converts by one road into out() with a job whose fields start from values no conversion
  // gives, then takes the output away so that the next run starts from the same folder.
  Outcome convert(ConversionRoad road, const QString& input, const Settings& settings,
                  const std::function<void(ConversionJob&)>& prepare = {}) {
    Outcome o;
    o.job = hdrJob(input, out());
    // These sentinel values are ones no conversion sets. A road that forgets to write one of these
    // fields keeps 99 or "previous.hdr", and the checks or the comparison with the other road
    // catch it.
    o.job.outputPath = QStringLiteral("previous.hdr");
    o.job.inputBpp = 99;
    o.job.resultWidth = o.job.resultHeight = 99;
    // prepare runs after the sentinels, so it may override any of them, or other fields such as
    // pixelLimit or outputFolder.
    if (prepare) prepare(o.job);
    const QStringList before = outEntries();
    o.ok = convertFileBy(road, settings, o.job);
    // The general road must never report that it streamed.
    EXPECT_EQ(o.job.lastStreamed && road == ConversionRoad::General, false);
    o.entries = outEntries();
    // The output is read and deleted only on success. On failure, entries keeps whatever the road
    // left, which the failure tests expect to be nothing.
    if (o.ok) {
      o.file = readBytes(o.job.outputPath);
      EXPECT_TRUE(QFile::remove(o.job.outputPath));
      // Once the output file is removed, the folder must match its state before the run, so no
      // temporary file may survive a successful conversion.
      EXPECT_EQ(outEntries(), before);
    }
    return o;
  }

  // Both roads on one input; the automatic road must have streamed when `streams` says so.
  void expectSameByBothRoads(const QString& input, bool streams, const std::string& name,
                             const std::function<void(ConversionJob&)>& prepare = {}) {
    // convert deletes its output, so the automatic run starts from the same folder as the general
    // one, and both get the same prepare step.
    const Outcome general = convert(ConversionRoad::General, input, settings_, prepare);
    const Outcome automatic = convert(ConversionRoad::Automatic, input, settings_, prepare);
    EXPECT_EQ(automatic.job.lastStreamed, streams) << name;
    expectSameFields(general, automatic, name);
  }

  // FreeImage's own road for an unchanged JPEG: the float image saved by FreeImage.
  QByteArray freeImageFile(FIBITMAP* bitmap) const {
    // This is the reference bytes: FreeImage's float RGB conversion, then FreeImage's Radiance
    // writer. An empty result means either step failed, and callers assert against that.
    const BitmapPtr rgbf(FreeImage_ConvertToRGBF(bitmap));
    // The reference is written to the root of the temporary folder, not to out(), so it never
    // appears in outEntries.
    const QString path = dir_.path() + QStringLiteral("/freeimage.hdr");
    if (!rgbf || !FreeImage_Save(FIF_HDR, rgbf.get(), QFile::encodeName(path).constData(), 0)) return {};
    return readBytes(path);
  }

  // flags go straight to FreeImage's JPEG writer (progressive, subsampling, quality). EXPECT is
  // used rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
  QString saveJpeg(FIBITMAP* bitmap, const char* name, int flags) const {
    const QString path = in(QString::fromLatin1(name));
    EXPECT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, QFile::encodeName(path).constData(), flags)) << name;
    return path;
  }

  QString writeJpeg(const char* name, const QByteArray& bytes) const {
    const QString path = in(QString::fromLatin1(name));
    EXPECT_TRUE(writeBytes(path, bytes)) << name;
    return path;
  }

  QTemporaryDir dir_;
  Settings settings_ = defaultSettings();
};

TEST_F(Roads, EveryStreamableJpegGivesTheSameFileByBothRoads) {
  const BitmapPtr cheetah = loadJpeg(cheetahPath());
  ASSERT_TRUE(cheetah);
  const BitmapPtr grey(FreeImage_ConvertToGreyscale(cheetah.get()));
  // FreeImage_Copy takes left, top, right and bottom, so this crop is 1004-3 by 137-100, that is
  // 1001 x 37.
  const BitmapPtr odd(FreeImage_Copy(cheetah.get(), 3, 100, 1004, 137));
  // A 5 x 9 crop: 505-500 wide and 509-500 high.
  const BitmapPtr narrow(FreeImage_Copy(cheetah.get(), 500, 500, 505, 509));
  const QByteArray baseline = readBytes(cheetahPath());
  const QString progressive = saveJpeg(cheetah.get(), "progressive.jpg", JPEG_PROGRESSIVE | JPEG_QUALITYGOOD);
  const QByteArray progressiveBytes = readBytes(progressive);
  struct Case {
    const char* name;
    QString path;
    bool warns;  // decodes with a warning (truncated data, an unknown marker)
  };
  // Each case must stream by the automatic road and give FreeImage's own file by the general road.
  const Case cases[] = {
      {"cheetah, baseline 4:2:0", cheetahPath(), false},
      {"greyscale", saveJpeg(grey.get(), "grey.jpg", JPEG_QUALITYGOOD), false},
      {"greyscale progressive",
       writeJpeg("grey-progressive.jpg",
                 encodeJpeg(testPicture(301, 203), {.colour = JpegColour::Grey, .progressive = true})),
       false},
      {"progressive", progressive, false},
      {"4:2:2", saveJpeg(cheetah.get(), "422.jpg", JPEG_SUBSAMPLING_422 | 90), false},
      {"4:4:4", saveJpeg(cheetah.get(), "444.jpg", JPEG_SUBSAMPLING_444 | 95), false},
      {"odd size 1001x37", saveJpeg(odd.get(), "odd.jpg", JPEG_QUALITYNORMAL), false},
      {"width 5, rows stored flat", saveJpeg(narrow.get(), "narrow.jpg", JPEG_QUALITYNORMAL), false},
      {"written by libjpeg", writeJpeg("libjpeg.jpg", encodeJpeg(testPicture(333, 171), {})), false},
      {"Exif orientation 1", writeJpeg("upright.jpg", withExifOrientation(baseline, 1)), false},
      {"truncated baseline", writeJpeg("cut.jpg", baseline.left(baseline.size() * 3 / 5)), true},
      {"truncated progressive",
       writeJpeg("cut-progressive.jpg", progressiveBytes.left(progressiveBytes.size() / 2)), true},
      {"marker of unknown type",
       writeJpeg("unknown-marker.jpg",
                 baseline.left(2) + QByteArray("\xff\xf0\x00\x04\x00\x00", 6) + baseline.mid(2)),
       true},
  };
  for (const Case& c : cases) {
    const BitmapPtr decoded = loadJpeg(c.path);
    ASSERT_TRUE(decoded) << c.name;
    // The general file must equal FreeImage's file, and the automatic file must equal the general
    // one, so both roads match FreeImage.
    const QByteArray expected = freeImageFile(decoded.get());
    ASSERT_FALSE(expected.isEmpty()) << c.name;
    const Outcome general = convert(ConversionRoad::General, c.path, settings_);
    const Outcome automatic = convert(ConversionRoad::Automatic, c.path, settings_);
    ASSERT_TRUE(general.ok) << c.name;
    EXPECT_FALSE(general.job.lastStreamed) << c.name;
    EXPECT_TRUE(automatic.job.lastStreamed) << c.name;
    // The warning flag must follow the case: only the truncated files and the unknown marker set
    // it.
    EXPECT_EQ(general.job.lastDecodeWarning, c.warns) << c.name;
    // A float RGB image is three 32-bit floats per pixel, hence 96 bits, which also shows up in
    // the file name through the mask.
    EXPECT_EQ(general.job.outputBpp, 96) << c.name;
    EXPECT_TRUE(general.job.outputPath.endsWith(QStringLiteral("_96.hdr"))) << c.name;
    EXPECT_TRUE(general.file == expected) << c.name;
    expectSameFields(general, automatic, c.name);
  }
}

TEST_F(Roads, AnyActingStepOrOtherOutputTakesTheGeneralRoad) {
  const QString turned = writeJpeg("turned.jpg", withExifOrientation(readBytes(cheetahPath()), 6));
  // FreeImage follows the last of several Exif blocks.
  const QString turnedLast =
      writeJpeg("turned-last.jpg", withExifOrientation(withExifOrientation(readBytes(cheetahPath()), 6), 1));
  const QString cmyk = writeJpeg("cmyk.jpg", encodeJpeg(testPicture(64, 48), {.colour = JpegColour::Cmyk}));
  const QString logo = samplePath("logo_rgba_256.png");
  struct Case {
    const char* name;
    std::function<void(Settings&)> settings;
    QString input;
    std::function<void(ConversionJob&)> job;
  };
  // Each case turns on exactly one acting step, or gives an input or output the stream does not
  // take. Only the case whose name ends in "streams" is expected to stream.
  const Case cases[] = {
      {"rotation", [](Settings& s) { s.transform.doImageRotation = 1; }, {}, {}},
      {"resize", [](Settings& s) { s.transform.doImageResize = 1; }, {}, {}},
      {"horizontal flip", [](Settings& s) { s.transform.doImageFlipHorizontal = 1; }, {}, {}},
      {"vertical flip", [](Settings& s) { s.transform.doImageFlipVertical = 1; }, {}, {}},
      {"colour correction", [](Settings& s) { s.adjustment.doImageColorCorrection = 1; }, {}, {}},
      {"greyscale", [](Settings& s) { s.adjustment.doImageGreyscale = 1; }, {}, {}},
      {"threshold", [](Settings& s) { s.adjustment.doImageThreshold = 1; }, {}, {}},
      {"frame", [](Settings& s) { s.frame.doFrame = stored(FrameType::Solid); }, {}, {}},
      {"text watermark", [](Settings& s) { s.watermark.doWatermark = stored(WatermarkType::Text); }, {}, {}},
      {"image watermark",
       [&](Settings& s) {
         // The image watermark needs a picture to place, here the PNG sample.
         s.watermark.doWatermark = stored(WatermarkType::Image);
         s.watermark.image = logo;
       },
       {},
       {}},
      {"Exif orientation 6", {}, turned, {}},
      {"Exif orientation 1, then 6", {}, turnedLast, {}},
      {"CMYK JPEG", {}, cmyk, {}},
      {"Radiance at a fixed 96 bits streams",
       {},
       {},
       [](ConversionJob& j) {
         // A fixed depth of 96 bits instead of the automatic one still allows streaming.
         j.automaticDepth = 0;
         j.outputBpp = 96;
       }},
      {"PNG output",
       {},
       {},
       [](ConversionJob& j) {
         j.outputExtension = QStringLiteral("png");
         j.outputFormatId = FIF_PNG;
       }},
  };
  for (const Case& c : cases) {
    Settings settings = defaultSettings();
    // Cases that change settings turn on a step; the others keep the defaults, under which the
    // chain is idle.
    if (c.settings) c.settings(settings);
    const QString input = c.input.isEmpty() ? cheetahPath() : c.input;
    // Whether the case streams is read from its name, so renaming a case changes what it expects.
    const bool streams = QString::fromLatin1(c.name).endsWith(QStringLiteral("streams"));
    const JpegProbe probe = probeJpeg(QFile::encodeName(input).toStdString());
    ASSERT_EQ(probe.status, JpegStatus::Ok) << c.name;
    ConversionJob job = hdrJob(input, out());
    if (c.job) c.job(job);
    // The chain counts as idle exactly when the case leaves the settings alone, including for the
    // turned, CMYK and PNG-output inputs.
    EXPECT_EQ(chainIsIdle(settings), !c.settings) << c.name;
    // canStreamConversion decides from the settings, the job and the probed header alone, before
    // any decoding. convertFile must then agree with it through lastStreamed.
    EXPECT_EQ(canStreamConversion(settings, job, probe.header), streams) << c.name;
    job.watermarkFont.reset();
    EXPECT_TRUE(convertFile(settings, job)) << c.name;
    EXPECT_EQ(job.lastStreamed, streams) << c.name;
    // When no step acts, the result width must be the width FreeImage's load gives, even for the
    // Exif-turned inputs.
    if (!c.settings) {
      const BitmapPtr decoded = loadJpeg(input);
      EXPECT_EQ(job.resultWidth, static_cast<int>(FreeImage_GetWidth(decoded.get()))) << c.name;
    }
    // Removing each output keeps the folder empty for the next case and for the check after the
    // loop.
    EXPECT_TRUE(QFile::remove(job.outputPath)) << c.name;
  }
  EXPECT_TRUE(outEntries().isEmpty());
}

// Settings whose steps are on but change nothing still go through the chain, whose file is the
// stream's.
TEST_F(Roads, StepsThatChangeNothingGiveTheStreamedFile) {
  // This is the reference: the default settings stream the sample.
  const Outcome streamed = convert(ConversionRoad::Automatic, cheetahPath(), settings_);
  ASSERT_TRUE(streamed.job.lastStreamed);
  // Rotation by zero, resize to 100 % on both sides and a frame that draws nothing are all
  // switched on but change no pixel.
  settings_.transform.doImageRotation = 1;
  settings_.transform.imageRotation = 0;
  settings_.transform.doImageResize = 1;
  settings_.transform.imageWidth = settings_.transform.imageHeight = 100;
  settings_.transform.imageWidthUnit = settings_.transform.imageHeightUnit = stored(SizeUnit::Percent);
  settings_.frame.doFrame = 2;  // a frame type that draws nothing
  const Outcome chained = convert(ConversionRoad::Automatic, cheetahPath(), settings_);
  // Steps that are on send the conversion through the chain even though they change nothing, yet
  // the file must match the streamed one.
  EXPECT_FALSE(chained.job.lastStreamed);
  expectSameFields(chained, streamed, "idle steps");
}

// The chain's result at 8, 24 or 32 bits goes to RGBE without a float image; the file is the one
// FreeImage writes for the float image of the same steps.
TEST_F(Roads, ChainResultsAreWrittenAsTheirFloatImageWouldBe) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> settings;
    unsigned bpp;  // of the bitmap that reaches the depth step
  };
  const Case cases[] = {
      {"greyscale", [](Settings& s) { s.adjustment.doImageGreyscale = 1; }, 8},
      {"resize to 50 %",
       [](Settings& s) {
         s.transform.doImageResize = 1;
         s.transform.imageWidth = s.transform.imageHeight = 50;
         s.transform.imageWidthUnit = s.transform.imageHeightUnit = stored(SizeUnit::Percent);
       },
       24},
      {"flips and colour correction",
       [](Settings& s) {
         s.transform.doImageFlipHorizontal = s.transform.doImageFlipVertical = 1;
         s.adjustment.doImageColorCorrection = 1;
         s.adjustment.imageBrightness = 20;
         s.adjustment.imageGamma = 1.4f;
       },
       24},
      {"frame",
       [](Settings& s) {
         s.frame.doFrame = stored(FrameType::Solid);
         s.frame.solidLeft = s.frame.solidTop = 20;
         s.frame.solidLeftColor = QStringLiteral("3366FF");
       },
       24},
      {"threshold, 1 bit, takes the float image", [](Settings& s) { s.adjustment.doImageThreshold = 1; }, 1},
  };
  for (const Case& c : cases) {
    Settings settings = defaultSettings();
    // Copying the mask keeps output names ending in _96.hdr, which the checks below rely on.
    settings.advanced.filenameMask = settings_.advanced.filenameMask;
    c.settings(settings);
    // The same steps as the chain, then FreeImage's float image and FreeImage's writer.
    BitmapPtr bitmap = loadJpeg(cheetahPath());
    // The lambdas read the bitmap's size when called, so each step gets the size left by the steps
    // before it.
    const auto width = [&] { return static_cast<int>(FreeImage_GetWidth(bitmap.get())); };
    const auto height = [&] { return static_cast<int>(FreeImage_GetHeight(bitmap.get())); };
    bitmap = resize(std::move(bitmap), width(), height(), settings);
    flip(bitmap.get(), settings);
    bitmap = adjustColours(std::move(bitmap), settings);
    bitmap = greyscale(std::move(bitmap), settings);
    bitmap = threshold(std::move(bitmap), settings);
    bitmap = frame(std::move(bitmap), width(), height(), settings);
    ASSERT_TRUE(bitmap) << c.name;
    // This confirms which depth reaches the depth step: 8 for greyscale, 1 for threshold, 24
    // otherwise.
    EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), c.bpp) << c.name;
    const QByteArray expected = freeImageFile(bitmap.get());
    ASSERT_FALSE(expected.isEmpty()) << c.name;

    const Outcome o = convert(ConversionRoad::Automatic, cheetahPath(), settings);
    ASSERT_TRUE(o.ok) << c.name;
    // A step that acts sends the conversion through the chain, so nothing streams here.
    EXPECT_FALSE(o.job.lastStreamed) << c.name;
    EXPECT_EQ(o.job.outputBpp, 96) << c.name;
    EXPECT_TRUE(o.job.outputPath.endsWith(QStringLiteral("_96.hdr"))) << c.name;
    EXPECT_TRUE(o.file == expected) << c.name;
  }
}

TEST(OutputDepth, RadianceTakesEightBitImagesAsTheyAre) {
  // For Radiance output, 8-, 24- and 32-bit bitmaps must pass the depth step unconverted, and the
  // RGBE writer must take them from their bytes.
  for (const unsigned bpp : {8u, 24u, 32u}) {
    BitmapPtr bitmap = solidBitmap(8, 4, 10, 200, 30);
    if (bpp == 8) bitmap.reset(FreeImage_ConvertToGreyscale(bitmap.get()));
    if (bpp == 32) bitmap.reset(FreeImage_ConvertTo32Bits(bitmap.get()));
    ASSERT_EQ(FreeImage_GetBPP(bitmap.get()), bpp);
    ConversionJob job = hdrJob(QString(), QString());
    // The job's input depth is 24 while the bitmap may be 8 or 32 bits, so the step must go by the
    // bitmap it receives.
    job.inputBpp = 24;
    FIBITMAP* original = bitmap.get();
    bitmap = outputDepth(std::move(bitmap), job);
    // Pointer equality shows that no new bitmap was made.
    EXPECT_EQ(bitmap.get(), original) << bpp;
    EXPECT_EQ(job.outputBpp, 96) << bpp;
    EXPECT_TRUE(radianceFromBytes(bitmap.get(), job)) << bpp;
  }
  // Other formats at 96 bits keep FreeImage's conversion.
  for (const auto& [extension, id] :
       {std::pair{"exr", FIF_EXR}, std::pair{"pfm", FIF_PFM}, std::pair{"tiff", FIF_TIFF}}) {
    ConversionJob job;
    job.outputExtension = QString::fromLatin1(extension);
    job.outputFormatId = id;
    job.outputBpp = 96;
    const BitmapPtr bitmap = outputDepth(solidBitmap(8, 4, 10, 200, 30), job);
    ASSERT_TRUE(bitmap) << extension;
    EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGBF) << extension;
  }
}

// A JPEG whose decoder fails fatally after the last row: a second start-of-scan where the end
// of the image belongs.
QByteArray withBadScanAtTheEnd(const QByteArray& jpeg) {
  // Drops the last two bytes of the file and appends eight.
  return jpeg.left(jpeg.size() - 2) + QByteArray("\xff\xda\x00\x06\x00\x00\xff\xd9", 8);
}

TEST_F(Roads, FailuresLeaveTheSameTracesByBothRoads) {
  const QByteArray cheetah = readBytes(cheetahPath());
  const QString text = writeJpeg("notes.jpg", "this is not a picture\n");
  const QString huge = writeJpeg("huge.jpg", withFrameSize(cheetah, 65000, 65000));
  const QString badEnd = writeJpeg("bad-end.jpg", withBadScanAtTheEnd(cheetah));
  // The helper's load must fail too, so that both roads and FreeImage agree the file is no
  // picture.
  ASSERT_FALSE(loadJpeg(badEnd)) << "FreeImage must refuse it too";
  const QString cut = writeJpeg("cut.jpg", cheetah.left(cheetah.size() / 2));
  struct Case {
    const char* name;
    QString input;
    ConversionFailure failure;
    std::function<void(ConversionJob&)> job;
  };
  const Case cases[] = {
      {"not a JPEG", text, ConversionFailure::CannotOpen, {}},
      {"missing", in(QStringLiteral("missing.jpg")), ConversionFailure::CannotOpen, {}},
      {"too large", huge, ConversionFailure::TooLarge, {}},
      {"below the job's limit", cheetahPath(), ConversionFailure::TooLarge,
       [](ConversionJob& j) { j.pixelLimit = 1024 * 768 - 1; }},
      {"fatal error after the last row", badEnd, ConversionFailure::CannotOpen, {}},
      {"missing output folder", cut, ConversionFailure::CannotSave,
       [&](ConversionJob& j) { j.outputFolder = out() + QStringLiteral("missing/"); }},
      {"fatal error, missing output folder", badEnd, ConversionFailure::CannotOpen,
       [&](ConversionJob& j) { j.outputFolder = out() + QStringLiteral("missing/"); }},
  };
  for (const Case& c : cases) {
    const Outcome general = convert(ConversionRoad::General, c.input, settings_, c.job);
    const Outcome automatic = convert(ConversionRoad::Automatic, c.input, settings_, c.job);
    EXPECT_FALSE(general.ok) << c.name;
    EXPECT_EQ(general.job.lastFailure, c.failure) << c.name;
    // No failure may leave a file, not even a partial one, in the output folder.
    EXPECT_TRUE(general.entries.isEmpty()) << c.name;
    expectSameFields(general, automatic, c.name);
  }
  // A cut file decodes with a warning, which a failed save still reports.
  const Outcome cutAway = convert(ConversionRoad::Automatic, cut, settings_, [&](ConversionJob& j) {
    j.outputFolder = out() + QStringLiteral("missing/");
  });
  EXPECT_TRUE(cutAway.job.lastDecodeWarning);
}

TEST_F(Roads, AFullDiskFailsTheStreamCleanly) {
  // The input's base name is cheetah_1024x768, and the mask appends the size again and then _96.
  const QString target = out() + QStringLiteral("cheetah_1024x768_1024x768_96.hdr");
  const QByteArray cheetah = readBytes(cheetahPath());
  // The input keeps nine tenths of the file, so it decodes with a warning.
  const QString cut = writeJpeg("cheetah_1024x768.jpg", cheetah.left(cheetah.size() * 9 / 10));
  // An unlimited run gives the full size of the output, from which the limits below are taken.
  const Outcome whole = convert(ConversionRoad::Automatic, cut, settings_);
  ASSERT_TRUE(whole.ok);
  const qint64 size = whole.file.size();
  // The limits are: nothing at all, a third of the file, and one byte short of it.
  for (const qint64 limit : {qint64{0}, size / 3, size - 1}) {
    for (const ConversionRoad road : kRoads) {
      // An existing target with known content must come through every failed write unchanged.
      ASSERT_TRUE(writeBytes(target, "old"));
      Outcome o;
      {
        // The file size limit holds only inside this block, so it is lifted before the checks read
        // and write files.
        const FileSizeLimit full(static_cast<rlim_t>(limit));
        o = convert(road, cut, settings_);
      }
      EXPECT_FALSE(o.ok) << roadName(road) << " limit " << limit;
      EXPECT_EQ(o.job.lastFailure, ConversionFailure::CannotSave) << roadName(road) << " limit " << limit;
      // The decode warning is still reported even though the save failed.
      EXPECT_TRUE(o.job.lastDecodeWarning) << roadName(road) << " limit " << limit;
      EXPECT_EQ(o.job.lastStreamed, road == ConversionRoad::Automatic);
      EXPECT_EQ(readBytes(target), QByteArray("old")) << roadName(road) << " limit " << limit;
      // Only the old target may remain, with no partial or temporary file beside it.
      EXPECT_EQ(o.entries, QStringList{QFileInfo(target).fileName()}) << roadName(road) << " limit " << limit;
    }
  }
}

// Writes a colour JPEG of the given size row by row, without the whole picture in memory.
bool writeTallJpeg(const QString& path, int width, int height) {
  FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (file == nullptr) return false;
  // These are libjpeg's default error handlers.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // A single row buffer of three bytes per pixel, reused for every row, so memory does not depend
  // on the height.
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The casts keep the low eight bits of each expression, giving a pattern that changes across
      // both x and y.
      row[3 * x] = static_cast<JSAMPLE>(x ^ y);
      row[3 * x + 1] = static_cast<JSAMPLE>(y >> 4);
      row[3 * x + 2] = static_cast<JSAMPLE>((x * 7) >> 3);
    }
    JSAMPROW rows[1] = {row.data()};
    // One scanline is handed to libjpeg per call.
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // fclose's result catches a failure to flush the last buffered bytes.
  return std::fclose(file) == 0;
}

// Reads the current resident size from Linux's /proc/self/statm, whose second field counts
// resident pages, and converts it to kilobytes. Returns -1 if the file cannot be opened or parsed.
long residentKilobytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// How much the peak resident memory grows while one conversion runs, in kilobytes; measured in
// a child process, whose peak starts where this process stands.
long peakGrowthKilobytes(ConversionRoad road, const Settings& settings, const ConversionJob& job) {
  // A fresh process is needed because the peak resident size never falls within one process. The
  // child's peak begins at the parent's current level, so its growth belongs to this one
  // conversion alone.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  // This branch runs in the child, which only writes to the pipe.
  if (child == 0) {
    ::close(pipeFds[0]);
    const long before = residentKilobytes();
    ConversionJob own = job;
    long growth = -1;
    if (convertFileBy(road, settings, own)) {
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      // On Linux, ru_maxrss is in kilobytes, the same unit as before. The growth stays -1 when the
      // conversion fails.
      growth = usage.ru_maxrss - before;
    }
    // _exit leaves the child without running the test process's exit handlers or static
    // destructors.
    const ssize_t written = ::write(pipeFds[1], &growth, sizeof growth);
    ::_exit(written == sizeof growth ? 0 : 1);
  }
  ::close(pipeFds[1]);
  long growth = -1;
  // A failed fork or a short read gives -1, which the test's ASSERT_GT rejects.
  if (child < 0 || ::read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeFds[0]);
  int status = 0;
  // Waiting reaps the child so that no zombie outlives the measurement.
  if (child > 0) ::waitpid(child, &status, 0);
  return growth;
}

TEST_F(Roads, StreamingMemoryDoesNotGrowWithTheHeight) {
  // 1024 x 16384 pixels: 48 MB decoded, 64 MB as RGBE.
  const QString tall = in(QStringLiteral("tall.jpg"));
  // At three bytes per pixel, 1024 x 16384 makes the 48 MB the comment above gives.
  ASSERT_TRUE(writeTallJpeg(tall, 1024, 16384));
  const ConversionJob job = hdrJob(tall, out());
  const long streamed = peakGrowthKilobytes(ConversionRoad::Automatic, settings_, job);
  const long chained = peakGrowthKilobytes(ConversionRoad::General, settings_, job);
  ASSERT_GT(streamed, 0);
  // The streamed peak must stay well below the 48 MB of the decoded picture, so the stream cannot
  // hold the whole image.
  EXPECT_LT(streamed, 16 * 1024) << "kilobytes";
  // The general road holds the decoded image whole: the measure sees it.
  EXPECT_GT(chained, 40 * 1024) << "kilobytes";
}

// The worker sets the file date once the conversion has renamed its file over the target.
TEST_F(Roads, TheFileDateLandsOnTheRenamedFile) {
  const QString input = in(QStringLiteral("dated.jpg"));
  ASSERT_TRUE(QFile::copy(cheetahPath(), input));
  const int64_t original = 1000000000;  // 2001
  // The input gets a known modification time that the output must carry.
  ASSERT_TRUE(platform::setModificationTime(input, original));
  FileQueue queue;
  queue[input] = {};
  // This asks the worker to give the output the input's modification time.
  settings_.advanced.fileTimestamp = stored(FileTimestamp::Original);
  for (const ConversionRoad road : kRoads) {
    ConversionJob job = hdrJob(input, out());
    // The worker's converter is replaced so that the conversion takes the road under test.
    ConversionWorker worker(settings_, job, queue, [road](const Settings& settings, ConversionJob& j) {
      return convertFileBy(road, settings, j);
    });
    worker.start();
    worker.wait();
    EXPECT_EQ(worker.convertedCount(), 1) << roadName(road);
    EXPECT_EQ(job.lastStreamed, road == ConversionRoad::Automatic);
    int64_t written = 0;
    ASSERT_TRUE(platform::modificationTime(job.outputPath, &written)) << roadName(road);
    EXPECT_EQ(written, original) << roadName(road);
    // Only the renamed output may be left, with no temporary file beside it.
    EXPECT_EQ(outEntries(), QStringList{QFileInfo(job.outputPath).fileName()}) << roadName(road);
    // Removing the output leaves the folder empty for the next road.
    EXPECT_TRUE(QFile::remove(job.outputPath));
  }
}

}  // namespace
