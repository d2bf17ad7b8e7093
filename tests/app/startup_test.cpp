#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/instance_lock.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

TEST(Startup, SettingsFolderLevelsAreCreatedWhenMissing) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString expected = base.path() + "/Lumavane/quillet/";
  EXPECT_EQ(resolveSettingsFolder("  " + base.path() + "  "), expected);
  EXPECT_TRUE(QFileInfo(expected).isDir());
  // A second start finds both levels and changes nothing.
  EXPECT_EQ(resolveSettingsFolder(base.path() + "/"), expected);
  EXPECT_EQ(configFilePath(expected), expected + "config.ini");
}

TEST(Startup, SettingsFolderFollowsTheUserConfigurationFolder) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(base.path()));
  const QString folder = resolveSettingsFolder();
  qputenv("XDG_CONFIG_HOME", saved);
  EXPECT_EQ(folder, base.path() + "/Lumavane/quillet/");
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// What a desktop's "Open With" passes: one existing file, which the window takes as its input.
TEST(Startup, TheOnlyParameterNamingAFileIsOpenedInTheWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString photo = folder.filePath("photo.jpg");
  QFile file(photo);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  EXPECT_EQ(fileToOpen({photo}), photo);
  EXPECT_EQ(fileToOpen({}), QString());
  EXPECT_EQ(fileToOpen({photo, photo}), QString());   // not what a desktop passes
  EXPECT_EQ(fileToOpen({"-o"}), QString());           // an option, not a file
  EXPECT_EQ(fileToOpen({folder.path()}), QString());  // a folder
  EXPECT_EQ(fileToOpen({folder.filePath("missing.jpg")}), QString());
  // A relative name is taken from the current directory and handed on as an absolute path.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const QString relative = fileToOpen({"photo.jpg"});
  QDir::setCurrent(saved);
  EXPECT_EQ(QFileInfo(relative).canonicalFilePath(), QFileInfo(photo).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(relative).isAbsolute());
}

TEST(Startup, InstanceLockIsNamedAfterTheTitleAndVersion) {
  EXPECT_EQ(instanceLockName(), QStringLiteral("Lumavane JPG to HDR 2.2"));
}

}  // namespace

namespace {

// Sets environment variables for its lifetime; an empty value unsets one.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
    for (const auto& [name, value] : values) {
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  ~Environment() {
    for (const auto& s : saved_) {
      if (s.set)
        qputenv(s.name, s.value);
      else
        qunsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved_;
};

mode_t modeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// A fresh account: the configuration folder and its parents do not exist yet.
TEST(Startup, MissingParentsOfTheSettingsFolderAreCreatedPrivate) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const Environment environment{{"XDG_CONFIG_HOME", QFile::encodeName(base.path() + "/fresh/.config")}};
  const QString folder = resolveSettingsFolder();
  EXPECT_EQ(folder, base.path() + "/fresh/.config/Lumavane/quillet/");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(modeOf(base.path() + "/fresh"), 0700u);
  EXPECT_EQ(modeOf(base.path() + "/fresh/.config"), 0700u);
}

// Without XDG_RUNTIME_DIR the lock lives in a folder of this user only; a name another user
// (here: a link) has taken in the temporary folder sends it to the configuration folder.
TEST(Startup, WithoutARuntimeFolderTheLockIsPrivateToTheUser) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  ASSERT_TRUE(QDir(base.path()).mkpath("tmp"));
  ASSERT_TRUE(QDir(base.path()).mkpath("elsewhere"));
  const Environment environment{{"XDG_RUNTIME_DIR", {}},
                                {"TMPDIR", QFile::encodeName(base.path() + "/tmp")},
                                {"XDG_CONFIG_HOME", QFile::encodeName(base.path() + "/config")}};
  const QString own = base.path() + QStringLiteral("/tmp/quillet-%1/").arg(::geteuid());
  EXPECT_EQ(platform::runtimeFolder(), own);
  EXPECT_EQ(modeOf(own), 0700u);
  {
    platform::InstanceLock first;
    EXPECT_TRUE(first.acquire(instanceLockName()));
    platform::InstanceLock second;
    EXPECT_FALSE(second.acquire(instanceLockName()));
  }
  // A folder of that name that others could have entered, or a link, is not trusted.
  const QString fallback = base.path() + "/config/quillet-runtime/";
  ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
  EXPECT_EQ(platform::runtimeFolder(), fallback);
  EXPECT_EQ(modeOf(fallback), 0700u);
  ASSERT_TRUE(QDir(own).removeRecursively());
  ASSERT_TRUE(QFile::link(base.path() + "/elsewhere", own.chopped(1)));
  EXPECT_EQ(platform::runtimeFolder(), fallback);
  platform::InstanceLock lock;
  EXPECT_TRUE(lock.acquire(instanceLockName()));
  EXPECT_TRUE(QDir(base.path() + "/elsewhere").isEmpty());
}

}  // namespace

namespace {

// Every byte string survives the round trip through a QString; valid UTF-8 reads as itself.
TEST(Startup, FileNamesRoundTripWhateverTheirBytes) {
  const QByteArray names[] = {
      "plain.jpg",
      "\xc3\x9c"
      "bersee.jpg",
      "lat\xf6.jpg",
      "\xff\xfe",
      "\xed\xb3\xb6",  // an encoded surrogate
      "\xe6\x97\xa5\xe6",
      "\xf0\x9f\x98\x80.jpg",
      "\xc0\xaf",
      "\xf4\x90\x80\x80",
      "a\x80"
      "b\xc3",
  };
  for (const QByteArray& name : names) {
    const QString text = platform::pathFromNative(name);
    EXPECT_EQ(platform::nativePath(text), name) << name.toHex().toStdString();
  }
  EXPECT_EQ(platform::pathFromNative("\xc3\x9c"
                                     "ber.jpg"),
            QString::fromUtf8("\xc3\x9c"
                              "ber.jpg"));
  EXPECT_EQ(platform::nativePath(QString::fromUtf8("\xf0\x9f\x98\x80")), QByteArray("\xf0\x9f\x98\x80"));
}

}  // namespace
