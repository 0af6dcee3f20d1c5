// The completion step and the unattended start over a real project and results table, with
// the program above them played by a small host: what each mode writes, starts and says,
// and when it asks to close.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "search/RunContext.h"
#include "support/StandIns.h"
#include "support/TableFixture.h"
#include "unattended/Completion.h"
#include "unattended/UnattendedRun.h"

namespace {

using Args = std::vector<std::string>;

class TestHost : public RunHost {
 public:
  bool ProjectOpen() const override { return open; }
  std::string ProjectPath() const override { return projectPath; }
  std::string DataDir() const override { return dataDir; }
  std::string ProjectTitle() const override { return "Results"; }
  results::ResultsTable* Results() override { return table; }
  RunContext& Run() override { return run; }
  std::unordered_set<std::string> SelectedResultNumbers() const override { return selected; }
  bool Unattended() const override { return unattended; }
  bool ExitWhenDone() const override { return exitWhenDone; }
  bool IsLoadingResults() const override {
    if (loadingPolls == 0) return false;
    --loadingPolls;
    return true;
  }
  bool Closing() const override { return false; }
  bool RunAllSubjects() override {
    events.push_back("run all subjects");
    return true;
  }
  void RequestClose() override { events.push_back(loadingPolls == 0 ? "close" : "close while loading"); }
  void OfferErrorLog() override { events.push_back("offer log"); }

  bool open = true, unattended = false, exitWhenDone = false;
  mutable int loadingPolls = 0;
  std::string projectPath, dataDir;
  results::ResultsTable* table = nullptr;
  RunContext run;
  std::unordered_set<std::string> selected;
  std::vector<std::string> events;
};

class CompletionTest : public testsupport::TableProject {
 protected:
  void SetUp() override {
    TableProject::SetUp();
    Open();
    host.projectPath = projectPath;
    host.dataDir = dataDir;
    host.table = &Table();
    // Beta goes in before Alpha and so has result number 1, yet the address list expected below
    // begins with Alpha: order of entry and order of output can be told apart.
    Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
    Add({"Java", "Web", "Alpha", "http://a.example/", 'N'});
  }
  // A failed ASSERT leaves this helper but not the test that called it, which goes on with the old
  // value and is marked as failed.
  void Set(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WriteProfileString(projectPath, section, key, value));
  }
  TestHost host;
};

struct NotifyCase {
  const char* name;
  bool afterSearch;
  const char* output;
  const char* notify;
  std::vector<std::string> messages;  // "%f" stands for the written file
  bool stopped = false;               // Stop Search ended the run
};

TEST_F(CompletionTest, TheNotificationSaysWhatWasWritten) {
  const std::string written = dataDir + "/CURRENT.HTM";
  const NotifyCase cases[] = {
      {"search, HTML",
       true,
       "2",
       "1",
       {"[Notification] Search complete.  Results written to\n%f\nView the file?"}},
      {"write, HTML",
       false,
       "2",
       "1",
       {"[Notification] Report complete.  Results written to\n%f\nView the file?"}},
      {"search, nothing written", true, "0", "1", {"[Notification] Search complete."}},
      {"stopped search, HTML",
       true,
       "2",
       "1",
       {"[Notification] Search stopped.  Results written to\n%f\nView the file?"},
       true},
      {"stopped search, nothing written", true, "0", "1", {"[Notification] Search stopped."}, true},
      {"write, nothing written", false, "0", "1", {"[Notification] No Report Output File Selected"}},
      {"search, notify off", true, "2", "0", {}},
      {"write, notify off", false, "0", "0", {}},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    std::remove(written.c_str());
    Set("W", "Output", c.output);
    Set("W", "Notify", c.notify);
    host.run.summary.stopped = c.stopped;
    CompleteRun(host, false, c.afterSearch);
    std::vector<std::string> expected;
    for (std::string m : c.messages) {
      if (size_t at = m.find("%f"); at != std::string::npos) m.replace(at, 2, written);
      expected.push_back(m);
    }
    EXPECT_EQ(ui.MessageLines(), expected);
    EXPECT_EQ(testsupport::Exists(written), std::string(c.output) == "2");
  }
  EXPECT_EQ(host.events, Args(8, "offer log"));
}

// Yes starts NotifyRun of W on the file; the post-run program runs first, with or
// without a file written (here the output directory is missing).
TEST_F(CompletionTest, YesShowsTheFileAndThePostRunProgramRunsAnyway) {
  const std::string viewer = testsupport::MakeRecorder(dir, "viewer");
  const std::string post = testsupport::MakeRecorder(dir, "post");
  Set("W", "NotifyRun", viewer + " %1");
  Set("W", "PostRunOn", "1");
  Set("W", "PostRun", post + " %f");
  ui.answers = {platform::kAnswerYes};
  CompleteRun(host, false, true);
  EXPECT_EQ(testsupport::RecordedArguments(post).value_or(Args{"(not started)"}), Args{"RESULTS.TRW"});
  EXPECT_EQ(testsupport::RecordedArguments(viewer).value_or(Args{"(not started)"}),
            Args{dataDir + "/CURRENT.HTM"});
  EXPECT_FALSE(host.run.summary.outputFailed);

  // In the window the writer says why in a box, and the notification does not offer to
  // view a file that was not written; with nobody at the screen it is an ERROR line.
  Set("W", "HTMLOut", dir + "/missing/CURRENT.HTM");
  const std::string missing = dir + "/missing/CURRENT.HTM";
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "window");
    ui.batch = batch;
    ui.messages.clear();
    ui.errorLines.clear();
    host.run.summary.outputFailed = false;
    CompleteRun(host, false, true);
    if (batch) {
      EXPECT_EQ(ui.MessageLines(), Args{"[Notification] Search complete."});
      EXPECT_EQ(ui.errorLines,
                Args{"ERROR  Couldn't open for WRITE " + missing + ": No such file or directory"});
    } else {
      EXPECT_EQ(ui.MessageLines(),
                (Args{"[Couldn't open for WRITE] " + missing + "\nNo such file or directory",
                      "[Notification] Search complete."}));
      EXPECT_TRUE(ui.errorLines.empty());
    }
    EXPECT_EQ(testsupport::RecordedArguments(post).value_or(Args{"(not started)"}), Args{"RESULTS.TRW"});
    // The run it ended failed.
    EXPECT_TRUE(host.run.summary.outputFailed);
  }
}

// Unattended: section U is written, nothing is said whatever Notify says, and with /E the
// close is asked for once the Results pane has finished loading.
TEST_F(CompletionTest, UnattendedWritesSectionUSilentlyAndClosesAfterLoading) {
  host.unattended = true;
  host.exitWhenDone = true;
  host.loadingPolls = 3;
  Set("U", "Output", "8");
  Set("U", "Notify", "1");
  // W asks for HTML so that reading the wrong section would show: it would leave a CURRENT.HTM,
  // which must not exist.
  Set("W", "Output", "2");
  CompleteRun(host, false, true);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(ui.messages.empty()) << ui.MessageLines().front();
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/URLLIST.TXT"), "http://a.example/\r\nhttp://b.example/\r\n");
  EXPECT_FALSE(testsupport::Exists(dataDir + "/CURRENT.HTM"));
  // The text "close" means that all three loading polls were used up before RequestClose came; the
  // error log was offered ahead of it.
  EXPECT_EQ(host.events, (Args{"offer log", "close"}));
}

TEST_F(CompletionTest, WriteSelectedWritesOnlyTheSelectedResults) {
  Set("W", "Output", "8");
  Set("W", "Notify", "0");
  // Number 1 is Beta, the first result added in SetUp.
  host.selected = {"1"};
  CompleteRun(host, true, false);
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/URLLIST.TXT"), "http://b.example/\r\n");
}

TEST_F(CompletionTest, UnattendedStartWithoutAProjectSaysSoAndRunsNothing) {
  host.open = false;
  EXPECT_FALSE(StartUnattendedRun(host));
  EXPECT_EQ(ui.MessageLines(), Args{"[Note] You must include a valid file with the /U option"});
  EXPECT_TRUE(host.events.empty());
}

TEST_F(CompletionTest, UnattendedStartRunsThePreRunProgramThenAllSubjects) {
  const std::string dial = testsupport::MakeRecorder(dir, "dial");
  Set("U", "PreRunOn", "1");
  Set("U", "PreRun", dial + " \"My Dialup\" %g");
  Set("U", "DelayOn", "1");
  Set("U", "DelaySeconds", "abc");  // no digits: no wait
  EXPECT_TRUE(StartUnattendedRun(host));
  EXPECT_EQ(testsupport::RecordedArguments(dial).value_or(Args{"(not started)"}),
            (Args{"My Dialup", "RESULTS"}));
  EXPECT_EQ(host.events, Args{"run all subjects"});
  // A pre-run program that cannot start shows no box: it is one ERROR line.
  Set("U", "PreRun", "LINKUP.EXE \"My Dialup\"");
  EXPECT_TRUE(StartUnattendedRun(host));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(
      ui.errorLines,
      Args{"ERROR  The pre-run program could not be started: File not found - LINKUP.EXE \"My Dialup\""});
}

// Without its results table nothing found could be kept: the run is not started.
TEST_F(CompletionTest, UnattendedStartWithoutAResultsTableSaysSoAndRunsNothing) {
  const std::string dial = testsupport::MakeRecorder(dir, "dial");
  Set("U", "PreRunOn", "1");
  Set("U", "PreRun", dial);
  host.table = nullptr;
  EXPECT_FALSE(StartUnattendedRun(host));
  EXPECT_EQ(ui.MessageLines(), Args{"[Note] The results table could not be opened, so no search was run."});
  EXPECT_TRUE(host.events.empty());
  EXPECT_FALSE(testsupport::RecordedArguments(dial, 1).has_value());
}

// A table that can only be read would fail at the first result found: the run is not started.
TEST_F(CompletionTest, UnattendedStartOnATableThatCanOnlyBeReadRunsNothing) {
  ReopenUnrepairable();
  host.table = &Table();
  ui.messages.clear();
  EXPECT_FALSE(StartUnattendedRun(host));
  EXPECT_EQ(ui.MessageLines(), Args{"[Note] The results table " + Base() +
                                    ".DBF can be read but not changed, so no search was run."});
  EXPECT_TRUE(host.events.empty());
}

}  // namespace
