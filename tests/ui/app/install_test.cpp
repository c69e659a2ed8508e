// The programs installed as the README says, into a prefix of the test's own, and started as
// the desktop entry starts them, without arguments: settings and mail go to the user's XDG
// directories (here inside the test's home), and nothing is written under the prefix.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <map>

#include "settings/ini_file.h"
#include "settings/startup.h"
#include "tests/support/temp_dir.h"

namespace kestrel::ui::test {
namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 60000;  // a bound for a hung program, not a timing

// Every file under `root` with its size and time of change: what a write would alter.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const fs::path& root) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    files[entry.path().string()] = {size, entry.last_write_time()};
  }
  return files;
}

class InstallTest : public testing::Test {
 protected:
  InstallTest() {
    for (const char* made : {"home/.config", "home/.local/share", "runtime"})
      fs::create_directories(dir.File(made));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto set = [&env](const char* name, const std::string& value) {
      env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("HOME", dir.File("home"));
    set("XDG_CONFIG_HOME", dir.File("home/.config"));
    set("XDG_DATA_HOME", dir.File("home/.local/share"));
    set("XDG_RUNTIME_DIR", dir.File("runtime"));
    set("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
  void Prepare(QProcess& process, const std::string& program, const QStringList& args = {}) {
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(QString::fromStdString(dir.File("home")));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(program), args);
    ASSERT_TRUE(process.waitForStarted(kBoundMs)) << program;
  }
  int Finish(QProcess& process) {
    EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(kBoundMs));
    return process.exitCode();
  }

  kestrel::test::TempDir dir;
};

TEST_F(InstallTest, AnInstalledProgramWritesNothingUnderItsPrefix) {
  const std::string prefix = dir.File("prefix");
  QProcess install;
  Prepare(install, KESTREL_CMAKE,
          {QStringLiteral("--install"), QStringLiteral(KESTREL_BUILD_DIR), QStringLiteral("--prefix"),
           QString::fromStdString(prefix)});
  ASSERT_EQ(Finish(install), 0);
  ASSERT_TRUE(fs::is_regular_file(prefix + "/bin/kestrel"));
  const auto installed = Snapshot(prefix);

  // The windows' first start. Once its settings are there it holds the running copy's
  // lock, and a second start reaches it only once it is up, and ends with 1.
  const std::string settings = dir.File("home/.config/kestrel/kestrel.INI");
  QProcess windows;
  Prepare(windows, prefix + "/bin/kestrel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(settings); }, kBoundMs));
  QProcess second;
  Prepare(second, prefix + "/bin/kestrel");
  EXPECT_EQ(Finish(second), kExitAlreadyRunning);
  windows.terminate();
  Finish(windows);
  // The command line finds the same settings.
  QProcess cli;
  Prepare(cli, prefix + "/bin/kestrel-cli", {QStringLiteral("list"), QStringLiteral("inbox")});
  EXPECT_EQ(Finish(cli), 0);

  EXPECT_EQ(Snapshot(prefix), installed) << "a file under the prefix was written";
  ASSERT_TRUE(fs::is_regular_file(settings));
  EXPECT_EQ(TIniFile(settings).ReadString("System", "mailroot", ""),
            dir.File("home/.local/share/kestrel/mail"));
  EXPECT_TRUE(fs::is_directory(dir.File("home/.local/share/kestrel/mail")));
}

}  // namespace
}  // namespace kestrel::ui::test
