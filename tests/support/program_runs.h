// Runs of the built program for the console tests, each in a folder of its own that holds
// "run" (the runtime folder with the instance lock), "config" and, for runs by fork and exec,
// "logs" (its standard output and error). Standard input comes from /dev/null.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve address space beyond any small limit and inflate every peak.
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

struct ProgramResult {
  QString out;
  QString err;
  int status = -1;  // the exit status; -1 when ended by a signal or not run
  long peakKb = 0;  // runs by fork and exec only
  double seconds = 0;
};

// This process's environment with the folder's runtime and configuration folders.
inline QProcessEnvironment privateEnvironment(const QString& folder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/run"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
  return environment;
}

// Waits for a started process; one that does not end within `milliseconds` is killed and gives
// "<did not finish>" as its output.
inline ProgramResult finishProgram(QProcess& process, int milliseconds) {
  if (!process.waitForStarted() || !process.waitForFinished(milliseconds)) {
    process.kill();
    process.waitForFinished();
    return {QStringLiteral("<did not finish>"), {}, -1};
  }
  return {QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError()),
          process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

// Limits the child sets on itself before it starts the program.
struct ChildLimits {
  std::optional<rlim_t> fileSize;
  bool fileSizeSignal = false;  // otherwise SIGXFSZ is ignored and a write beyond fails with EFBIG
  std::optional<rlim_t> stack;
  std::optional<rlim_t> addressSpace;
};

// Runs `program` with `arguments` (raw bytes, for names that are not UTF-8) by fork and exec in
// `folder`, without a display, and measures its time and peak memory.
inline ProgramResult runChild(const QByteArray& program, const std::vector<QByteArray>& arguments,
                              const QString& folder, const ChildLimits& limits = {}) {
  std::vector<QByteArray> argStore{program};
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (QByteArray& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const QByteArray entry(*e);
    if (entry.startsWith("XDG_RUNTIME_DIR=") || entry.startsWith("XDG_CONFIG_HOME=") ||
        entry.startsWith("DISPLAY=") || entry.startsWith("WAYLAND_DISPLAY="))
      continue;
    envStore.push_back(entry);
  }
  envStore.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(folder + QStringLiteral("/run")));
  envStore.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(folder + QStringLiteral("/config")));
  std::vector<char*> envp;
  for (QByteArray& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const QByteArray outPath = QFile::encodeName(folder + QStringLiteral("/logs/out"));
  const QByteArray errPath = QFile::encodeName(folder + QStringLiteral("/logs/err"));
  const QByteArray workingFolder = QFile::encodeName(folder);

  QElapsedTimer timer;
  timer.start();
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(workingFolder.constData()) != 0)
      _exit(127);
    const auto limit = [](int resource, const std::optional<rlim_t>& value) {
      if (!value) return true;
      const rlimit l{*value, *value};
      return ::setrlimit(resource, &l) == 0;
    };
    if (limits.fileSize) ::signal(SIGXFSZ, limits.fileSizeSignal ? SIG_DFL : SIG_IGN);
    if (!limit(RLIMIT_FSIZE, limits.fileSize) || !limit(RLIMIT_STACK, limits.stack) ||
        !limit(RLIMIT_AS, limits.addressSpace))
      _exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ProgramResult result;
  if (child < 0) return result;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  result.peakKb = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto readText = [](const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  result.out = readText(outPath);
  result.err = readText(errPath);
  return result;
}
