// Whole conversions by the built executable, held to the exact files that earlier releases
// wrote: the plain road (no step, streamed) and a chain of steps (resize, frame, text
// watermark). Any change to decoding, RGBE, the run-length code or the steps shows up here.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The executable path comes from a compile definition, so the test runs whatever binary the build
// names; every case below starts it as a separate process.
const QString kExecutable = QStringLiteral(QUILLET_EXECUTABLE);

// Appended only for chained cases: both sides are scaled to 50 percent, a 20-unit solid frame goes
// on each edge, and a text watermark is drawn. Changing any of these strings changes every chained
// digest below.
const QStringList kChain = {"--WIDTH=50",
                            "--WIDTH-UNIT=PERCENT",
                            "--HEIGHT=50",
                            "--HEIGHT-UNIT=PERCENT",
                            "--FR-SOLID-LEFT=20",
                            "--FR-SOLID-RIGHT=20",
                            "--FR-SOLID-TOP=20",
                            "--FR-SOLID-BOTTOM=20",
                            "--WM-TEXT=Converted with Lumavane JPG to HDR"};

struct Case {
  const char* input;  // a path under the source tree
  bool chain;
  // Lowercase hex, because it is compared byte for byte with QCryptographicHash::toHex(), which
  // writes lowercase digits.
  const char* sha256;  // of the Radiance file
};

// Every bundled sample photo and three cuts of real photos (progressive 4:2:2 and 4:2:0,
// baseline 4:2:2, widths that are no multiple of the vector steps).
const Case kCases[] = {
    {QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg", false,
     "e22a0038c5a6fb965755b2cfe12fd2dd6675c2a7246540a4c4a7bcf66794e97d"},
    {QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg", true,
     "399a291c5c121349d05365e9a9aa9cf326db44b8dc1f96e3d1cb28d9493a6517"},
    {QUILLET_TEST_DATA_DIR "/images/life_crop_1001x605_progressive.jpg", false,
     "4dc31c42403f9ee071f5590f2ef21cbc26237479750476ed0880c7acc9413e25"},
    {QUILLET_TEST_DATA_DIR "/images/life_crop_1001x605_progressive.jpg", true,
     "61848713eca082dd6140319b00727da5c2cb8b43d20dceaf7a022ede22b61669"},
    {QUILLET_TEST_DATA_DIR "/images/seeding_crop_1001x609_progressive.jpg", false,
     "529e3c480b3524f628d09b856d374d83153517f75e84a14294d9f809bdc8e28a"},
    {QUILLET_TEST_DATA_DIR "/images/seeding_crop_1001x609_progressive.jpg", true,
     "b06dab6a91712771e11e8a4f6eb4d6f197fde9aee39ec3d23fae98b9312d2f77"},
    {QUILLET_TEST_DATA_DIR "/images/kleiber_crop_1001x601.jpg", false,
     "6d2262a69c0bde2e8ce28b511fb1fdfaf0ec43f1e19646634feaae9bb17ddbe4"},
    {QUILLET_TEST_DATA_DIR "/images/kleiber_crop_1001x601.jpg", true,
     "253e928598dd0e3576d5ce0aef4657f02f437cce5e41b1931b31299ff65e51d8"},
};

TEST(SameBytes, EverySamplePhotoByBothRoads) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The XDG base directory rules require the runtime folder to be owned by the user with mode
  // 0700, so "run" is narrowed to owner read, write and execute after it is made.
  for (const char* sub : {"run", "config"}) ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
  QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  int index = 0;
  for (const Case& c : kCases) {
    const QString name = QFileInfo(QString::fromLatin1(c.input)).fileName() +
                         (c.chain ? QStringLiteral(", resize + frame + text") : QStringLiteral(", plain"));
    // Each case gets its own folder (out0, out1, …), so the single-file check below sees only this
    // run's output.
    const QString out = dir.filePath(QStringLiteral("out%1").arg(index++));
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both XDG folders point into the temporary directory, so any runtime or configuration files
    // the run touches stay out of the user's own folders.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(environment);
    // Standard input is the null device, so a child that reads input gets end-of-file instead of
    // waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-i"), QString::fromLatin1(c.input),
                             QStringLiteral("-o"), out};
    if (c.chain) arguments += kChain;
    process.start(kExecutable, arguments);
    // A 120-second limit; a timeout is fatal and stops the remaining cases too.
    ASSERT_TRUE(process.waitForFinished(120000)) << qPrintable(name);
    // EXPECT, not ASSERT: a nonzero exit still goes on to the file checks, and the child's
    // standard error is printed to explain the failure.
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(name) << process.readAllStandardError().constData();
    // The output name is not assumed: exactly one .hdr file must appear, whatever the naming rules
    // produced.
    const QStringList written = QDir(out).entryList({QStringLiteral("*.hdr")}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << qPrintable(name);
    QFile file(QDir(out).filePath(written.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    // The digest covers every byte of the file, header included, so any difference at all fails
    // the case.
    const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(hash, QByteArray(c.sha256)) << qPrintable(name);
  }
}

}  // namespace
