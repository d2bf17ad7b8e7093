// Requests the console cannot honour: each is named by one warning line on standard error while
// standard output stays as it is; a worker thread that cannot start fails the run cleanly.
#include "support/print_qstring.h"
#include "support/program_runs.h"

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

const QString kSample = QStringLiteral(QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg");

using ProgramRun = ProgramResult;

QString lines(const QStringList& list) { return list.isEmpty() ? QString() : list.join('\n') + '\n'; }

class Misuse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* sub : {"run", "config", "in", "out", "logs"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    QFile::setPermissions(path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    input_ = path("in/cheetah.jpg");
    ASSERT_TRUE(QFile::copy(kSample, input_));
  }

  QString path(const QString& relative) const { return dir_.filePath(relative); }
  QString output() const { return path("out/cheetah.hdr"); }

  ProgramRun run(const QStringList& arguments, const ChildLimits& limits = {}) const {
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
    return runChild(QByteArrayLiteral(QUILLET_EXECUTABLE), bytes, dir_.path(), limits);
  }

  // Width of the written Radiance picture; 0 when there is none.
  unsigned outputWidth() const {
    const QByteArray name = QFile::encodeName(output());
    FIBITMAP* bitmap = FreeImage_Load(FIF_HDR, name.constData(), 0);
    if (bitmap == nullptr) return 0;
    const unsigned width = FreeImage_GetWidth(bitmap);
    FreeImage_Unload(bitmap);
    return width;
  }

  QTemporaryDir dir_;
  QString input_;
};

TEST_F(Misuse, UnrecognisedOptionsAreNamedOnStandardError) {
  const QStringList base{"-i", input_, "-o", path("out"), "--filename-mask=cheetah.%ext%"};
  const ProgramRun plain = run(base);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(plain.err, QString());
  ASSERT_TRUE(QFile::remove(output()));

  QFile profile(path("in/typo.ini"));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  profile.write("[CLI]\n--wdth = 20\n--greyscale = 1\n");
  profile.close();
  const ProgramRun typos =
      run(base + QStringList{"--widht=50", "-z", "stray", "--profile=" + path("in/typo.ini")});
  EXPECT_EQ(typos.out, plain.out);
  EXPECT_EQ(typos.err, lines({"Warning: Unrecognised option ignored: --widht=50",
                              "Warning: Unrecognised option ignored: -z",
                              "Warning: Unrecognised option ignored: --wdth (" + path("in/typo.ini") + ")"}));
  EXPECT_EQ(typos.status, 0);
  EXPECT_EQ(outputWidth(), 1024u);  // no width was applied

  // Without an input the window would start; the warning still comes first, and an error stays
  // the error.
  const ProgramRun error = run({"--widht=50", "--width"});
  EXPECT_EQ(error.out, lines({"Error: Incorrect number of parameters"}));
  EXPECT_EQ(error.err, lines({"Warning: Unrecognised option ignored: --widht=50"}));
  EXPECT_EQ(error.status, 2);
}

TEST_F(Misuse, AWatermarkOrLayerThatCannotBeMadeIsNamedAndTheFileConverts) {
  QFile notAnImage(path("in/notes.png"));
  ASSERT_TRUE(notAnImage.open(QIODevice::WriteOnly));
  notAnImage.write("not a picture at all");
  notAnImage.close();
  // 9000 x 8000 pixels in a small file: more than a watermark layer may hold.
  QImage huge(9000, 8000, QImage::Format_Mono);
  ASSERT_FALSE(huge.isNull());
  huge.fill(0);
  ASSERT_TRUE(huge.save(path("in/huge.png"), "PNG"));

  const struct {
    QStringList options;
    QString warning;
  } cases[] = {
      {{"--wm-image=" + path("in/notes.png")},
       "Warning: The watermark image cannot be read: " + path("in/notes.png")},
      {{"--wm-image=" + path("in/huge.png")},
       "Warning: The watermark image has too many pixels: " + path("in/huge.png")},
      {{"--wm-text=x", "--wm-font=DejaVu Sans", "--wm-text-padding=6000"},
       "Warning: The watermark cannot be drawn: " + input_},
  };
  for (const auto& c : cases) {
    QFile::remove(output());
    const ProgramRun result =
        run(QStringList{"-q", "-i", input_, "-o", path("out"), "--filename-mask=cheetah.%ext%"} + c.options);
    EXPECT_EQ(result.out, QString()) << c.warning.toStdString();
    EXPECT_EQ(result.err, lines({c.warning}));
    EXPECT_EQ(result.status, 0) << c.warning.toStdString();
    EXPECT_EQ(outputWidth(), 1024u) << c.warning.toStdString();
  }
}

// Each new thread asks for a stack as large as the stack limit, which the address-space limit
// refuses: the run fails with its reason instead of ending on an uncaught exception.
TEST_F(Misuse, AWorkerThreadThatCannotStartFailsTheRun) {
  if (kSanitized) GTEST_SKIP() << "needs an address-space limit";
  const rlim_t gigabyte = rlim_t{1} << 30;
  const ProgramRun result = run(
      {"-i", input_, "-o", path("out")},
      ChildLimits{
          .fileSize = {}, .fileSizeSignal = false, .stack = 32 * gigabyte, .addressSpace = 16 * gigabyte});
  EXPECT_TRUE(result.out.endsWith(lines({"Converting...", "Conversion stopped"})))
      << result.out.toStdString();
  EXPECT_EQ(result.err, lines({"Unable to start the conversion: the system refused a new thread"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(QDir(path("out")).isEmpty());
}

}  // namespace
