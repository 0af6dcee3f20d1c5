// The Write menu, Launch and the home page over a project open in the document: what is
// written for the lines selected in the Results pane, what the browser is started on, and
// the offer of the log at the end of a Write command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/OutputCommands.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "search/Log.h"
#include "support/ResultsFixture.h"
#include "support/StandIns.h"

namespace {

using Args = std::vector<std::string>;

class OutputCommandsTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    testsupport::WriteSubjectFile(dataDir + "/JAVA1.TPK", "Java", {{1, "Web"}});
    Open();
    for (int i = 1; i <= 123; ++i)
      Add({"Java", "Web", i == 123 ? std::string("Aardvark") : "Result " + std::to_string(i),
           "http://r.example/" + std::to_string(i) + ".html", 'N'});
    SelectSubject("Java");
    browser = testsupport::MakeRecorder(dir, "browser");
    WriteSettingText("Options", "Browser", browser);
  }
  // Selects only the Results line of record recno; its position.
  int SelectRecord(uint32_t recno) {
    platform::ListBoxModel& list = doc.ResultsPane().List();
    const int line = doc.ResultsPane().Numbers().FindExactText(std::to_string(recno));
    list.SetSel(false, -1);
    list.SetSel(true, line);
    list.SetCaretIndex(line);
    return line;
  }
  void Set(const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WriteProfileString(project, "W", key, value));
  }
  std::string browser;
};

TEST_F(OutputCommandsTest, WriteSelectedTakesTheSelectedLinesOnly) {
  ASSERT_EQ(Lines().size(), 123u);
  ASSERT_EQ(Lines().front(), "Aardvark");  // record 123's line stands before record 12's
  SelectRecord(12);
  Set("Output", "8");
  EXPECT_TRUE(RunCommand(doc, cmd::kWriteSelected));
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/URLLIST.TXT"), "http://r.example/12.html\r\n");
  EXPECT_EQ(ui.MessageLines(), Args{"[Notification] Report complete.  Results written to\n" + dataDir +
                                    "/URLLIST.TXT\nView the file?"});

  ui.messages.clear();
  Set("Output", "0");
  EXPECT_TRUE(RunCommand(doc, cmd::kWriteAll));
  EXPECT_EQ(ui.MessageLines(), Args{"[Notification] No Report Output File Selected"});
}

TEST_F(OutputCommandsTest, LaunchAndADoubleClickOpenTheResultsAddress) {
  doc.SetActivePane(PaneKind::kResults);
  SelectRecord(7);
  EXPECT_TRUE(RunCommand(doc, cmd::kLaunch));
  EXPECT_EQ(testsupport::RecordedArguments(browser).value_or(Args{"(not started)"}),
            Args{"http://r.example/7.html"});
  OpenResultLine(doc, SelectRecord(123));
  EXPECT_EQ(testsupport::RecordedArguments(browser).value_or(Args{"(not started)"}),
            Args{"http://r.example/123.html"});
  // Launch is for searches and results, not subjects.
  doc.SetActivePane(PaneKind::kSubjects);
  EXPECT_FALSE(RunCommand(doc, cmd::kLaunch));
}

TEST_F(OutputCommandsTest, TheHomePageOpensInTheBrowser) {
  EXPECT_TRUE(RunCommand(doc, cmd::kHomePage));
  EXPECT_EQ(testsupport::RecordedArguments(browser).value_or(Args{"(not started)"}),
            Args{"http://www.ashgrove.example/index.html"});
}

// Once an error line was written, every Write command ends with the offer of the log.
TEST_F(OutputCommandsTest, AWriteCommandOffersTheLogAfterAnError) {
  doc.SetCheckMark(cmd::kErrorLogging, true);
  ASSERT_EQ(WriteLog(doc.m_run.log, "Could not get IP address.  Host nowhere", kLogError), 0);
  Set("Notify", "0");
  EXPECT_TRUE(RunCommand(doc, cmd::kWriteAll));
  EXPECT_EQ(ui.MessageLines(), Args{"[Warning] Error(s) written to\n" + dataDir + "/RESULTS.LOG\nView?"});
}

}  // namespace
