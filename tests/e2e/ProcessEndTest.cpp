// What the real trawl leaves behind when it ends: a termination signal in the middle of an
// unattended run (a search waiting on a server that never answers) removes its private
// temporary directory and ends with 128 + the signal; a run that writes the settings
// file, the project's files and its report leaves no hidden lock file beside any of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/BoatsSubject.h"
#include "platform/Profile.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/TestSupport.h"

namespace {

using testsupport::LoopbackServer;

// Names of the entries of dir and of every folder below it, as paths relative to dir.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
    names.push_back(std::filesystem::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts trawl with args and the environment additions, its output in errFile, and
// returns its process id.
pid_t StartTrawl(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& errFile) {
  std::vector<std::string> argv{testsupport::BinDir() + "/trawl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::StartProcess(argv, errFile, env);
}

// Waits for pid to end (killing it when it lingers for a minute); its wait status.
int WaitFor(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

class ProcessEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    home = dir + "/home";
    tmp = dir + "/tmp";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(tmp);
    project = testsupport::WriteProject(dir, "FISH", "Fishing Trip");
    data = dir + "/FISH.DIR";
    ASSERT_TRUE(platform::WriteProfileString(project, "U", "DelaySeconds", "0"));
  }
  void BoatsSearch(uint16_t port) { WriteBoatsSubject(data, "127.0.0.1:" + std::to_string(port)); }
  std::vector<std::string> Environment() const {
    return {"TRAWL_HOME=" + home, "TMPDIR=" + tmp, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  }
  std::string dir, home, tmp, project, data;
};

TEST_F(ProcessEndTest, ASignalDuringARunRemovesThePrivateTemporaryDirectory) {
  ASSERT_TRUE(platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000"));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    LoopbackServer silent({LoopbackServer::Mode::kStall, ""});
    ASSERT_NE(silent.Port(), 0);
    BoatsSearch(silent.Port());
    const pid_t trawl = StartTrawl({"--batch", "/U", "/E", project}, Environment(), dir + "/stderr");
    ASSERT_GT(trawl, 0);
    // The search has asked and waits for an answer: its private directory is there.
    const bool asked = silent.WaitForConnections(1, 30000);
    EXPECT_TRUE(asked) << testsupport::ReadFile(dir + "/stderr");
    if (asked) {
      const std::vector<std::string> made = Tree(tmp);
      ASSERT_FALSE(made.empty());
      EXPECT_EQ(made[0].rfind("trawl-", 0), 0u) << made[0];
    }
    kill(trawl, signal);
    const int status = WaitFor(trawl);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{});
  }
}

TEST_F(ProcessEndTest, ARunLeavesNoLockFiles) {
  LoopbackServer server(LoopbackServer::Respond(
      LoopbackServer::HttpResponse("<A HREF=\"http://fish.example/carp.html\">Carp</A>")));
  ASSERT_NE(server.Port(), 0);
  BoatsSearch(server.Port());
  ASSERT_TRUE(platform::WriteProfileString(project, "U", "HTMLOut", "REPORT.HTM"));
  // A first start: trawl writes its settings file itself, then the run's files.
  const pid_t trawl = StartTrawl({"--batch", "/U", "/E", project}, Environment(), dir + "/stderr");
  ASSERT_GT(trawl, 0);
  const int status = WaitFor(trawl);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_TRUE(testsupport::Exists(home + "/trawl.INI"));
  ASSERT_TRUE(testsupport::Exists(data + "/REPORT.HTM")) << testsupport::ReadFile(dir + "/stderr");
  for (const std::string& name : Tree(dir)) EXPECT_EQ(name.find(".lock"), std::string::npos) << name;
}

}  // namespace
