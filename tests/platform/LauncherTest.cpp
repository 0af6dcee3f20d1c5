// The launcher on real programs: word splitting, the result codes of each failure, and a
// started program that runs detached with no zombie left behind.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/Launcher.h"
#include "support/TestSupport.h"

namespace {

using namespace platform;
using Words = std::vector<std::string>;

// Only quotes and backslashes have a meaning; "$HOME", backquotes and "*" pass through unexpanded.
// Inside double quotes a backslash escapes a quote, a backslash, "$" or a backquote and otherwise
// stays, so \n remains two characters. An unclosed quote runs to the end of the line, and a final
// backslash is kept.
TEST(Launcher, SplitsWordsAsAShellDoes) {
  struct SplitCase {
    const char* line;
    Words words;
  };
  const SplitCase cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"prog a  b\tc", {"prog", "a", "b", "c"}},
      {"prog 'a b' \"c d\"", {"prog", "a b", "c d"}},
      {"prog ''", {"prog", ""}},
      {"prog a'b c'd", {"prog", "ab cd"}},
      {"prog 'a\\b' \"$HOME\" `x` *", {"prog", "a\\b", "$HOME", "`x`", "*"}},
      {"prog \"a\\\"b\\\\c\\$d\\`e\\n\"", {"prog", "a\"b\\c$d`e\\n"}},
      {"prog a\\ b \\'c", {"prog", "a b", "'c"}},
      {"prog 'unclosed here", {"prog", "unclosed here"}},
      {"prog \"unclosed \\\"x", {"prog", "unclosed \"x"}},
      {"prog end\\", {"prog", "end\\"}},
      {"/opt/my\\ app/run --url=\"http://x/?a=1&b=2\"", {"/opt/my app/run", "--url=http://x/?a=1&b=2"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandWords(c.line), c.words);
  }
}

TEST(Launcher, AnswersTheCodeOfEachFailure) {
  std::string dir = testsupport::MakeTempDir("codes");
  testsupport::WriteFile(dir + "/plain.txt", "not a program\n");
  testsupport::WriteFile(dir + "/noshebang", "echo hello\n");
  ::chmod((dir + "/noshebang").c_str(), 0755);
  testsupport::WriteFile(dir + "/badinterp", "#!/no/such/interpreter\n");
  ::chmod((dir + "/badinterp").c_str(), 0755);

  struct CodeCase {
    std::string line;
    int code;
  };
  // A missing interpreter counts as a missing file although the script exists. A missing
  // directory, or a plain file used as one, gives the path code. An executable text file without
  // "#!" is a bad format: it is not handed to a shell as a last resort.
  const CodeCase cases[] = {
      {"", kLaunchFileNotFound},
      {"   ", kLaunchFileNotFound},
      {"no-such-program-trawl-test", kLaunchFileNotFound},
      {dir + "/missing", kLaunchFileNotFound},
      {dir + "/badinterp", kLaunchFileNotFound},
      {dir + "/nodir/missing", kLaunchPathNotFound},
      {dir + "/plain.txt/missing", kLaunchPathNotFound},
      {dir + "/plain.txt", kLaunchAccessDenied},
      {dir, kLaunchAccessDenied},
      {dir + "/noshebang", kLaunchBadFormat},
      {"true", kLaunchOk},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LaunchProgram(c.line), c.code);
  }
  // Every process it made has been reaped: this test has no child left at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means there are no children at all; a child still running would have made waitpid
  // return 0.
  EXPECT_EQ(errno, ECHILD);
}

// Waits until path exists and holds a whole line (the program runs detached).
std::string WaitForLine(const std::string& path) {
  // Up to 1000 tries 10 ms apart, so about ten seconds before giving up with an empty string.
  for (int i = 0; i < 1000; ++i) {
    std::string text = testsupport::ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

TEST(Launcher, StartsTheProgramDetachedWithItsArguments) {
  std::string dir = testsupport::MakeTempDir("run");
  std::string out = dir + "/out";
  // Each argument is written with a bar after it, then the target of standard input, then field 6
  // of the stat line, the session id. Writing to a .tmp name and renaming it last means that the
  // reader never sees a half-written file.
  std::string script = "printf '%s|' \"$@\" > " + out + ".tmp; readlink /proc/self/fd/0 >> " + out +
                       ".tmp; " + "cut -d' ' -f6 /proc/$$/stat >> " + out + ".tmp; mv " + out + ".tmp " + out;
  // The word after the script becomes $0, so "$@" holds just the last three.
  ASSERT_EQ(LaunchArgv({"sh", "-c", script, "sh", "one two", "", "$HOME"}), kLaunchOk);
  std::string text = WaitForLine(out);
  ASSERT_FALSE(text.empty());
  // The empty argument shows as two bars in a row, and $HOME arrives unexpanded.
  EXPECT_EQ(text.substr(0, text.find('\n')), "one two||$HOME|/dev/null");
  long session = std::stol(text.substr(text.find('\n') + 1));
  EXPECT_NE(session, static_cast<long>(::getsid(0)));  // a session of its own

  std::string quoted = dir + "/quoted";
  // The single quotes keep the inner double quotes and dollar signs for sh. The words 'a  b' and
  // the file name then arrive as its $0 and $1, with both spaces intact.
  ASSERT_EQ(LaunchProgram("/bin/sh -c 'echo \"$0\" > \"$1\"' 'a  b' " + quoted), kLaunchOk);
  EXPECT_EQ(WaitForLine(quoted), "a  b\n");
}

TEST(Launcher, OpensWithTheDesktopOpener) {
  std::string dir = testsupport::MakeTempDir("opener");
  std::string out = dir + "/opened";
  // A script named xdg-open, placed first on PATH below, records its first argument in place of
  // the real opener.
  testsupport::WriteFile(dir + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > " + out + ".tmp && mv " +
                                                out + ".tmp " + out + "\n");
  ::chmod((dir + "/xdg-open").c_str(), 0755);
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (dir + ":" + path).c_str(), 1);
  EXPECT_EQ(OpenWithDesktop("/data/Cars Log.LOG"), kLaunchOk);
  ::setenv("PATH", path.c_str(), 1);
  // PATH can be restored before this wait, since the started script has its own copy of the
  // environment. The space in the name shows that the path travels as one argument.
  EXPECT_EQ(WaitForLine(out), "/data/Cars Log.LOG\n");
}

}  // namespace
