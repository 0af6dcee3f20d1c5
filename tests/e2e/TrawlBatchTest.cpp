// The built trawl program run as a scheduler runs it: its own options, and start-up in
// batch mode (message boxes on standard error, dialogs closed by themselves, no window)
// on a first start, on a project, on a missing project and with /U alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Profile.h"
#include "support/ProjectFixture.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ProcessResult;

std::string Trawl() { return testsupport::BinDir() + "/trawl"; }

// Runs trawl with a program directory of its own (settings file, recent files) and no
// display at all, so batch mode has to manage without one.
ProcessResult RunTrawl(const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> argv{Trawl()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProcess(argv,
                                 {"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

// A program directory whose settings file says the program was installed before, so
// start-up shows the tip of the day rather than the first-run dialog.
std::string InstalledHome(const std::string& name) {
  std::string home = testsupport::MakeTempDir(name);
  EXPECT_TRUE(platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000"));
  return home;
}

struct OptionCase {
  const char* option;
  int exitCode;
  const char* outStart;  // what standard output begins with
  const char* errPart;   // a part of standard error ("" when it must be empty)
};

TEST(TrawlOptions, HelpVersionAndUnknownOptions) {
  const OptionCase cases[] = {
      {"--help", 0, "Usage: trawl", ""},
      {"--version", 0, "trawl 1.1\n", ""},
      {"--bogus", 2, "", "--bogus"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string home = testsupport::MakeTempDir(std::string("options") + c.option);
    ProcessResult r = RunTrawl(home, {c.option});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out.substr(0, std::string(c.outStart).size()), c.outStart);
    if (*c.errPart)
      EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    // The options are answered before anything is read or written.
    EXPECT_FALSE(testsupport::Exists(home + "/trawl.INI"));
  }
}

TEST(TrawlBatch, FirstStartClosesTheFirstRunDialogAndRecordsTheInstall) {
  const std::string home = testsupport::MakeTempDir("firststart");
  ProcessResult r = RunTrawl(home, {"--batch"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const std::string install = platform::GetProfileString(home + "/trawl.INI", "trawl", "Install", "", 29);
  ASSERT_FALSE(install.empty());
  EXPECT_GT(std::stoll(install), 1700000000LL);

  // The second start is not a first one: Install stays as it was.
  r = RunTrawl(home, {"--batch"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(platform::GetProfileString(home + "/trawl.INI", "trawl", "Install", "", 29), install);
}

TEST(TrawlBatch, OpensAProjectSilently) {
  const std::string home = InstalledHome("project");
  const std::string dir = testsupport::MakeTempDir("projectfiles");
  const std::string project = testsupport::WriteProject(dir, "FISHING", "Fishing Trip");
  testsupport::WriteSubjectFile(dir + "/FISHING.DIR/CARS.TPK", "Cars", {{1, "Yahoo cars"}});

  // The first open creates the results table; the second opens it; neither says a word.
  for (int run = 0; run < 2; ++run) {
    ProcessResult r = RunTrawl(home, {"--batch", project});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(platform::GetProfileString(home + "/trawl.INI", "Recent File List", "File1", "", 511), project);
  EXPECT_TRUE(testsupport::Exists(dir + "/FISHING.DIR/FISHING.CDX"));
  ProcessResult check = testsupport::RunProcess(
      {testsupport::BinDir() + "/trawl-db", "check", dir + "/FISHING.DIR/FISHING.DBF"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// Batch mode never starts Qt: a display platform that does not exist (and no display)
// cannot stop it, and nothing of Qt speaks up.
TEST(TrawlBatch, NeedsNoQtPlatform) {
  const std::string home = InstalledHome("noqt");
  const std::string dir = testsupport::MakeTempDir("noqtfiles");
  const std::string project = testsupport::WriteProject(dir, "QUIET", "Quiet");
  ProcessResult r = testsupport::RunProcess(
      {Trawl(), "--batch", project},
      {"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=no-such-platform"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(testsupport::Exists(dir + "/QUIET.DIR/QUIET.DBF"));
}

// Nobody at the screen cannot answer for the person who is: the all-statuses-off warning
// is written, and the setting that would silence it for good is left alone.
TEST(TrawlBatch, AWarningAnsweredByNobodyStoresNothing) {
  const std::string home = InstalledHome("warning");
  const std::string dir = testsupport::MakeTempDir("warningfiles");
  const std::string project = testsupport::WriteProject(dir, "DARK", "Dark");
  for (const char* key : {"New", "Modified", "Old", "Rejects"})
    ASSERT_TRUE(platform::WriteProfileString(project, "View", key, "0"));
  for (int run = 0; run < 2; ++run) {
    ProcessResult r = RunTrawl(home, {"--batch", project});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "[Warning] You have turned off viewing of all results.  Show this message in the future?\n");
  }
  EXPECT_EQ(platform::GetProfileString(home + "/trawl.INI", "View", "VM", "absent", 11), "absent");
}

struct MessageCase {
  const char* name;
  std::vector<std::string> args;  // "%p" stands for a project file that does not exist
  std::string err;                // "%p" likewise
  int exitCode;                   // 2: /U had no project to run
};

TEST(TrawlBatch, StartUpMessagesGoToStandardError) {
  const std::string home = InstalledHome("messages");
  const std::string missing = testsupport::MakeTempDir("missing") + "/NOWHERE.TRW";
  const MessageCase cases[] = {
      {"missing project", {"--batch", "%p"}, "[Notice] Couldn't open file\\n%p\n", 0},
      {"/U alone", {"--batch", "/U"}, "[Note] You must include a valid file with the /U option\n", 2},
      {"/U and a missing project",
       {"--batch", "/U", "%p"},
       "[Notice] Couldn't open file\\n%p\n[Note] You must include a valid file with the /U option\n",
       2},
      {"/E alone", {"--batch", "/E"}, "", 0},
      {"a second project word",
       {"--batch", "/E", "%p", "/other/TWO.TRW"},
       "trawl: only one project can be opened; ignoring /other/TWO.TRW\n[Notice] Couldn't open file\\n%p\n",
       0},
  };
  auto fill = [&](std::string text) {
    for (size_t at = text.find("%p"); at != std::string::npos; at = text.find("%p", at + missing.size()))
      text.replace(at, 2, missing);
    return text;
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(fill(a));
    ProcessResult r = RunTrawl(home, args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, fill(c.err));
  }
}

}  // namespace
