// The program's own paths and its private temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ProgramPaths.h"
#include "support/TestSupport.h"

namespace {

using namespace platform;

// "platform_" has 9 bytes and "ProgramPaths" 12, so the 21-byte cut drops exactly "Test".
TEST(ProgramPaths, NamesTheExecutableAndItsDirectory) {
  std::string exe = ExecutablePath();
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "platform_ProgramPathsTest");
  EXPECT_EQ(ProgramName(), "platform_ProgramPaths");  // cut to 21 bytes
}

// The variable overrides the executable's directory, without its trailing slash. An empty value
// counts as unset.
TEST(ProgramPaths, HomeStandsInForTheProgramDirectory) {
  std::string exe = ExecutablePath();
  ::setenv("TRAWL_HOME", "/srv/trawl/", 1);
  EXPECT_EQ(ProgramDirectory(), "/srv/trawl");
  ::setenv("TRAWL_HOME", "", 1);
  EXPECT_EQ(ProgramDirectory(), exe.substr(0, exe.rfind('/')));
  ::unsetenv("TRAWL_HOME");
  EXPECT_EQ(ProgramDirectory(), exe.substr(0, exe.rfind('/')));
}

// The directory is made in a child because it is removed at process exit, which the parent can
// observe only from outside. The child sends the path and its own findings through a pipe.
TEST(ProgramPaths, PrivateTempDirIsPrivateAndGoesAtExit) {
  std::string scratch = testsupport::MakeTempDir("tmpdir");
  ::setenv("TMPDIR", scratch.c_str(), 1);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string dir = PrivateTempDir();
    testsupport::WriteFile(dir + "/~ZV0001.TMP", "page");
    ::mkdir((dir + "/sub").c_str(), 0700);
    // A file in a subdirectory makes sure that the clean-up goes down the tree, since a directory
    // that is not empty cannot simply be removed.
    testsupport::WriteFile(dir + "/sub/f", "x");
    struct stat st;
    bool privateMode = ::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
    bool same = PrivateTempDir() == dir;
    std::string report = dir + (privateMode && same ? " ok" : " bad");
    ssize_t ignored = ::write(pipeFds[1], report.data(), report.size());
    (void)ignored;
    std::exit(0);  // a normal exit runs the clean-up
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  // The parent has closed its writing end, so a child that dies early gives 0 bytes here instead
  // of blocking the test.
  ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_GT(n, 0);
  std::string report(buffer, static_cast<size_t>(n));
  // Splits at the last space, as the path itself may contain some.
  std::string dir = report.substr(0, report.rfind(' '));
  EXPECT_EQ(report.substr(report.rfind(' ') + 1), "ok");
  EXPECT_EQ(dir.rfind(scratch + "/", 0), 0u);
  EXPECT_FALSE(testsupport::Exists(dir));

  // A child forked after the directory exists leaves the parent's directory alone.
  std::string mine = PrivateTempDir();
  ASSERT_FALSE(mine.empty());
  pid = ::fork();
  // The child must get a directory of its own, and its normal exit runs the clean-up it inherited.
  if (pid == 0) std::exit(PrivateTempDir() != mine ? 0 : 1);
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(testsupport::Exists(mine));
  ::unsetenv("TMPDIR");
}

}  // namespace
