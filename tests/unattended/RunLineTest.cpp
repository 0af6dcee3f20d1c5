// Run lines: every placeholder and its edge cases, the split into program and arguments,
// and real starts of a recorder program (so the test sees the exact arguments), of
// /bin/sh -c, of programs that are missing or not executable, with their messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Launcher.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "support/ProjectFixture.h"
#include "support/RunFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/StandIns.h"
#include "unattended/LaunchError.h"
#include "unattended/RunLine.h"

namespace {

using Args = std::vector<std::string>;

class RunLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project.projectPath = testsupport::WriteProject(dir, "MY PROJ", "Mine");
    project.dataDir = dir + "/MY PROJ.DIR";
  }
  void Set(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WriteProfileString(project.projectPath, section, key, value));
  }
  testsupport::ScriptedInteraction ui;
  std::string dir;
  RunLineProject project;
  LogTarget log;
};

struct ExpandCase {
  const char* line;
  std::string expected;
};

TEST_F(RunLineTest, ExpandsEveryPlaceholderOnceInEitherCase) {
  WriteSettingText("Options", "Browser", "/usr/bin/netscape --new");
  WriteSettingText("Reg", "RegEMail", "me@example.org");
  Set("W", "HTMLOut", "CURRENT.HTM");
  Set("U", "Output", "0");
  Set("TRAWL", "Shell", "/bin/bash -c");
  const std::string data = project.dataDir;
  const std::string program = platform::ExecutablePath();
  const std::string home = platform::ProgramDirectory();
  const ExpandCase cases[] = {
      {"%b %1", "/usr/bin/netscape --new '" + data + "/CURRENT.HTM'"},
      {"%B %1", "/usr/bin/netscape --new '" + data + "/CURRENT.HTM'"},
      {"x %1 %1", "x '" + data + "/CURRENT.HTM' '" + data + "/CURRENT.HTM'"},
      {"%f|%F|%g|%G", "'MY PROJ.TRW'|'MY PROJ.TRW'|'MY PROJ'|'MY PROJ'"},
      {"%d", "'" + data + "'"},
      {"%i %p", home + " " + program},
      {"%c \"echo %f\"", "/bin/bash -c \"echo 'MY PROJ.TRW'\""},
      {"%e", "me@example.org"},
      {"'%f'", "'MY PROJ.TRW'"},
      {"100% sure %x %%1 %", "100% sure %x %'" + data + "/CURRENT.HTM' %"},
      {"", ""},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(ExpandRunLine(c.line, "W", project), c.expected) << c.line;
  // %1 follows the section: U writes nothing.
  EXPECT_EQ(ExpandRunLine("[%1]", "U", project), "[]");
}

// A value that holds a placeholder, quotes or non-ASCII is inserted as it is and never
// read again; without a project file, %f and %g stay.
TEST_F(RunLineTest, InsertedTextIsNeverExpandedAgain) {
  const std::string odd = dir + "/%d it's \"ünïcode\"";
  Set("TRAWL", "Dir", odd);
  // Outside quotes the value gets single quotes, and its apostrophe becomes '\'': close, an
  // escaped apostrophe, open again.
  EXPECT_EQ(ExpandRunLine("%d", "W", project), "'" + dir + "/%d it'\\''s \"ünïcode\"'");
  // Inside double quotes it is the value's own double quotes that need a backslash; the apostrophe
  // stays.
  EXPECT_EQ(ExpandRunLine("\"%d\"", "W", project), "\"" + dir + "/%d it's \\\"ünïcode\\\"\"");
  // The round trip: whichever quotes stand around %d, splitting gives back the exact directory as
  // one word.
  EXPECT_EQ(platform::SplitCommandWords(ExpandRunLine("x %d \"%d\" '%d'", "W", project)),
            (Args{"x", odd, odd, odd}));
  WriteSettingText("Options", "Browser", "");
  EXPECT_EQ(ExpandRunLine("%f %g %b", "W", {"", ""}), "%f %g xdg-open");
}

TEST_F(RunLineTest, AnExpandedLineIsCutAt511BytesOnACharacterBoundary) {
  // 509 bytes and the two of é make exactly 511, so é stays and the whole address from %e is cut
  // off.
  const std::string line = std::string(509, 'a') + "é%e";
  WriteSettingText("Reg", "RegEMail", "someone@example.org");
  const std::string expanded = ExpandRunLine(line, "W", project);
  EXPECT_EQ(expanded.size(), 511u);
  EXPECT_EQ(expanded.substr(509), "é");
  // Here é would take bytes 511 and 512. The cut drops it rather than keep half a character, so
  // 510 bytes remain.
  const std::string split = ExpandRunLine(std::string(510, 'a') + "é", "W", project);
  EXPECT_EQ(split, std::string(510, 'a'));
}

struct SplitCase {
  const char* line;
  const char* program;
  const char* arguments;
};

TEST_F(RunLineTest, SplitsProgramFromArguments) {
  const SplitCase cases[] = {
      {"C:\\WIN\\NOTEPAD.EXE C:\\DATA\\LIST.TXT", "C:\\WIN\\NOTEPAD.EXE", "C:\\DATA\\LIST.TXT"},
      {"\"C:\\WIN\\NOTEPAD.EXE\" C:\\DATA\\LIST.TXT", "C:\\WIN\\NOTEPAD.EXE", " C:\\DATA\\LIST.TXT"},
      {"NOTEPAD C:\\DATA\\LIST.TXT", "NOTEPAD", "C:\\DATA\\LIST.TXT"},
      {"  c:\\tools\\sync.bat\t/q \t", "c:\\tools\\sync.bat", "/q"},
      {"MIRRLET.EXE /I:x /U y", "MIRRLET.EXE", "/I:x /U y"},
      {"/opt/run.com", "/opt/run.com", ""},
      {"a.bat b.exe c", "a.bat", "b.exe c"},
      {"'/opt/my tools/run' --go now", "/opt/my tools/run", "--go now"},
      // Quotes hide an extension, and a quoted program is read as the splitter reads it.
      {"'/opt/x.exe y/run' 'a.COM' \"b.bat c\"", "/opt/x.exe y/run", "'a.COM' \"b.bat c\""},
      {"\"/opt/a\\\"b\\\\/run\" x", "/opt/a\"b\\/run", " x"},
      {"/usr/bin/xdg-open", "/usr/bin/xdg-open", ""},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line);
    const SplitRunLineResult r = SplitRunLine(c.line);
    EXPECT_EQ(r.program, c.program);
    EXPECT_EQ(r.arguments, c.arguments);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunLineTest, AnUnbalancedQuoteIsReportedAndTheRestStarted) {
  const std::string recorder = testsupport::MakeRecorder(dir, "dial");
  EXPECT_TRUE(LaunchRunLine("\"" + recorder, true));
  EXPECT_EQ(ui.MessageLines(), Args{"[Error] Unbalanced quotes in run line"});
  // An empty list means started without arguments; a program that did not start would show as
  // "(not started)".
  EXPECT_EQ(testsupport::RecordedArguments(recorder).value_or(Args{"(not started)"}), Args{});
  ui.messages.clear();
  EXPECT_FALSE(LaunchRunLine("\"", true));  // only a quote: nothing to start
  EXPECT_EQ(ui.MessageLines(),
            (Args{"[Error] Unbalanced quotes in run line", "[Launch Error] File not found - \""}));
}

TEST_F(RunLineTest, StartsTheProgramWithItsArgumentsWordByWord) {
  const std::string recorder = testsupport::MakeRecorder(dir, "post run");
  Set("W", "PostRunOn", "1");
  Set("W", "Output", "8");
  Set("W", "URLOut", "list of urls.txt");
  Set("W", "PostRun", "\"" + recorder + "\" /I:%1 -n \"two words\" 'it''s' %f");
  RunPostRun("W", project, log);
  EXPECT_EQ(testsupport::RecordedArguments(recorder).value_or(Args{"(not started)"}),
            (Args{"/I:" + project.dataDir + "/list of urls.txt", "-n", "two words", "its", "MY PROJ.TRW"}));
  // Off, or no line: nothing starts and nothing is said.
  Set("W", "PostRunOn", "0");
  RunPostRun("W", project, log);
  Set("W", "PostRunOn", "1");
  Set("W", "PostRun", "");
  RunPostRun("W", project, log);
  EXPECT_FALSE(testsupport::RecordedArguments(recorder, 1).has_value());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.errorLines.empty());
}

// A post-run program that cannot be started shows no box: it is one ERROR line, in the log
// when Error Logging is on.
TEST_F(RunLineTest, AProgramThatCannotBeStartedIsOneErrorLine) {
  log.path = project.dataDir + "/MY PROJ.LOG";
  log.errorLogging = true;
  Set("W", "PostRunOn", "1");
  Set("W", "PostRun", dir + "/missing %g");
  RunPostRun("W", project, log);
  const std::string text =
      "The post-run program could not be started: File not found - " + dir + "/missing 'MY PROJ'";
  EXPECT_EQ(ui.errorLines, Args{"ERROR  " + text});
  EXPECT_EQ(testsupport::LogMessages(log.path), Args{text});
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunLineTest, ShellCommandsRunThroughTheProjectsShell) {
  const std::string out = dir + "/shell out.txt";
  Set("W", "PostRunOn", "1");
  // The command is one word for the shell, which reads it again: its own quotes keep %g whole.
  Set("W", "PostRun", "%c \"printf '%s' '%g' > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\"");
  RunPostRun("W", project, log);
  for (int i = 0; i < 1000 && !testsupport::Exists(out); ++i) usleep(10000);
  EXPECT_EQ(testsupport::ReadFile(out), "MY PROJ");
}

// Names that a shell reading them as written would split or run a command from (a program
// "pwned" on PATH that leaves a mark), or that the split into program and arguments would
// end a program name in.
const char* const kHostileNames[] = {
    "a b;c$(pwned).htm",
    "x;pwned",
    "x|pwned",
    "x&&pwned",
    "x&pwned&",
    "`pwned`",
    "$(pwned)",
    "'$(pwned)'",
    "\"$(pwned)\"",
    "it's $(pwned)",
    "x\\\";pwned;\\\"",
    "back\\\\$(pwned)\\",
    "x'\\''$(pwned)",
    "two\nlines;pwned",
    "x > out; pwned < in",
    "*",
    "~",
    "$HOME ${PATH}",
    "x.exe ;pwned",
    "run.COM\tpwned",
    "%d and %c",
    "tab\there",
    "x)$(pwned)(",
    "ünï $(pwned) ✓",
};

// A project, data directory, report and e-mail address named with each hostile name: in
// every place a run line can put them (a %c command bare, in single and in double quotes,
// glued to other text, a %c inside a %c command, and a line without a shell), the recorder started through
// the real launcher and /bin/sh gets each name as one word, byte for byte, and no command runs.
TEST_F(RunLineTest, HostileNamesReachTheProgramLiterallyAndRunNothing) {
  const std::string rec = testsupport::MakeRecorder(dir, "rec");
  const std::string done = testsupport::MakeRecorder(dir, "done");
  const std::string mark = dir + "/pwned.mark";
  testsupport::WriteScript(dir + "/pwned", "touch '" + mark + "'\n");
  const testsupport::PathFirst onPath(dir);
  struct Line {
    std::string text;
    bool throughShell;
  };
  const Line lines[] = {
      {"%c \"" + rec + " %1 %f %g %d %e; " + done + "\"", true},
      {"%c '" + rec + " %f x%dx; " + done + "'", true},
      {"%c \"" + rec + " '%f' \\\"%g\\\"; " + done + "\"", true},
      {rec + " %1 %f \"%g\" '%d' %e", false},
      {"%c \"%c '" + rec + " %f \\\"%g\\\"'; " + done + "\"", true},  // a shell inside the command
  };
  for (const char* name : kHostileNames) {
    SCOPED_TRACE(name);
    // A profile value cannot hold a line break; the project file's name can.
    const std::string value = std::string(name).find('\n') == std::string::npos ? name : "in value";
    RunLineProject hostile{dir + "/" + name + ".TRW", dir};
    testsupport::WriteFile(hostile.projectPath, "[TRAWL]\r\nTitle=x\r\n");
    ASSERT_TRUE(platform::WriteProfileString(hostile.projectPath, "TRAWL", "Dir", value));
    ASSERT_TRUE(platform::WriteProfileString(hostile.projectPath, "W", "Output", "2"));
    ASSERT_TRUE(platform::WriteProfileString(hostile.projectPath, "W", "HTMLOut", value + ".htm"));
    ASSERT_TRUE(platform::WriteProfileString(hostile.projectPath, "W", "PostRunOn", "1"));
    WriteSettingText("Reg", "RegEMail", value);
    const std::string f = std::string(name) + ".TRW", g = name, d = value,
                      report = dir + "/" + value + ".htm";
    const std::vector<Args> wanted = {
        {report, f, g, d, value}, {f, "x" + d + "x"}, {f, g}, {report, f, g, d, value}, {f, g},
    };
    for (size_t i = 0; i < std::size(lines); ++i) {
      SCOPED_TRACE(lines[i].text);
      ASSERT_LT(ExpandRunLine(lines[i].text, "W", hostile).size(), kRunLineLimit);
      ASSERT_TRUE(platform::WriteProfileString(hostile.projectPath, "W", "PostRun", lines[i].text));
      RunPostRun("W", hostile, log);
      if (lines[i].throughShell) {  // the shell has run all it was going to before this
        EXPECT_EQ(testsupport::RecordedArguments(done).value_or(Args{"(not started)"}), Args{});
      }
      EXPECT_EQ(testsupport::RecordedArguments(rec).value_or(Args{"(not started)"}), wanted[i]);
    }
    std::remove(hostile.projectPath.c_str());
  }
  EXPECT_FALSE(testsupport::Exists(mark)) << "a name ran a command";
  EXPECT_TRUE(ui.messages.empty());
}

// In a %c command a value is a word of its own for the shell even when it is empty; outside
// one an empty value leaves nothing behind, as it always has.
TEST_F(RunLineTest, AnEmptyValueStaysAnArgumentOfAShellCommand) {
  const std::string rec = testsupport::MakeRecorder(dir, "rec");
  WriteSettingText("Reg", "RegEMail", "");
  Set("W", "PostRunOn", "1");
  Set("W", "PostRun", "%c \"" + rec + " %e end\"");
  RunPostRun("W", project, log);
  EXPECT_EQ(testsupport::RecordedArguments(rec).value_or(Args{"(not started)"}), (Args{"", "end"}));
  Set("W", "PostRun", rec + " %e end");
  RunPostRun("W", project, log);
  EXPECT_EQ(testsupport::RecordedArguments(rec).value_or(Args{"(not started)"}), Args{"end"});
}

TEST_F(RunLineTest, FailuresAreReportedOnlyWhenAsked) {
  // A file that exists but may not be executed; its message, unlike the others here, does not
  // repeat the line.
  const std::string notExecutable = dir + "/plain.txt";
  testsupport::WriteFile(notExecutable, "not a program");
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"NO-SUCH-PROGRAM.EXE /x", "[Launch Error] File not found - NO-SUCH-PROGRAM.EXE /x"},
      {dir + "/missing/dir/prog", "[Launch Error] Path was not found - " + dir + "/missing/dir/prog"},
      {notExecutable, "[Launch Error] Attempt was made to dynamically link to a task or sharing error"},
      {"", "[Launch Error] File not found - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ui.messages.clear();
    // With false, a failed start still returns true and says nothing. This call comes first so
    // that the message of the reporting call cannot disturb the check for silence.
    EXPECT_TRUE(LaunchRunLine(c.line, false));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(LaunchRunLine(c.line, true));
    EXPECT_EQ(ui.MessageLines(), Args{c.message});
  }
}

TEST(LaunchErrorText, EveryCodeHasItsMessage) {
  const std::pair<int, const char*> cases[] = {
      {0, "System out of memory or executable is corrupt"},
      {2, "File not found - FOO.EXE"},
      {3, "Path was not found - FOO.EXE"},
      {5, "Attempt was made to dynamically link to a task or sharing error"},
      {6, "Library requires separate data segments for each task"},
      {8, "There was insufficient memory to start the task"},
      {10, "Incorrect version of Windows"},
      {11, "Invalid executable, corrupt executable or non-Windows executable"},
      {12, "The program is designed for another operating system"},
      {13, "Application was designed for MS-DOS 4.0"},
      {14, "Type of executable file was unknown"},
      {15, "Attempt was made to load a real-mode application(developed for an earlier version of Windows)"},
      {16,
       "Attempt was made to load a second instance of an executable file containing multiple data segments "
       "that were not marked read-only. "},
      {19,
       "Attempt was made to load a compressed executable file. The file must be decompressed before it can "
       "be loaded."},
      {20,
       "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was "
       "corrupt. "},
      {21, "Application requires Microsoft Windows 32-bit extensions. "},
      {31,
       "FOO.EXE has no application associated with it and therefore does not know how to print it, create an "
       "association by using File Manager."},
      {4, "Error Launching Program"},
      {1, "Error Launching Program"},
  };
  // Codes 1 and 4 have no text of their own and get the general one.
  for (const auto& [code, text] : cases) EXPECT_EQ(LaunchErrorText(code, "FOO.EXE"), text) << code;
  // "File not found - " is 17 bytes, so the full text would be 317; it is cut at 255.
  EXPECT_EQ(LaunchErrorText(2, std::string(300, 'x')).size(), 255u);
}

// The browser gets the address as one argument, whatever it holds.
TEST_F(RunLineTest, TheBrowserGetsTheAddressAsOneArgument) {
  const std::string browser = testsupport::MakeRecorder(dir, "browser");
  WriteSettingText("Options", "Browser", browser + " --new-window");
  // The address is not treated as part of the run line: there its %c would be expanded, and its
  // blanks and quotes would split or change it. The Browser setting is split, so --new-window
  // arrives as an argument of its own.
  const std::string address = "http://x.example/a b?q=%c&r='\"' --evil";
  EXPECT_TRUE(OpenInBrowser(address, project));
  EXPECT_EQ(testsupport::RecordedArguments(browser).value_or(Args{"(not started)"}),
            (Args{"--new-window", address}));
  WriteSettingText("Options", "Browser", dir + "/no-browser");
  EXPECT_FALSE(OpenInBrowser("http://x.example/", project));
  EXPECT_EQ(ui.MessageLines(),
            Args{"[Launch Error] File not found - " + dir + "/no-browser http://x.example/"});
}

}  // namespace
