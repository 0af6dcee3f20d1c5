// What a user may do while a walk lets window messages run: nothing that closes, replaces
// or deletes what the walk is going over, and no second run inside the first.
#include <gtest/gtest.h>

#include <string>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/CommitWaiter.h"
#include "app/Import.h"
#include "app/ProjectCommands.h"
#include "app/ResultCommands.h"
#include "app/ResultsPane.h"
#include "app/SearchCommands.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "support/ResultsFixture.h"
#include "xbase/CommitSync.h"

namespace {

class ReentryTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
    other = testsupport::WriteProject(dir, "OTHER", "Other");
    Open();
    for (int i = 0; i < 120; ++i)
      Add({"Java", "Web", "Result " + std::to_string(i), "http://h/" + std::to_string(i)});
  }
  // What a user tries while the walk waits, once: open another project, start New, and
  // delete the selected subject; returns the messages it got.
  std::vector<std::string> TryToPullTheRugOut() {
    const size_t before = ui.messages.size();
    EXPECT_EQ(OpenProject(doc, other), 0);
    NewProject(doc);
    CSubject* java = SelectedSubject(doc);
    if (java && doc.AllowedWhileRunning()) DeleteSubject(doc, java, false);
    std::vector<std::string> lines = ui.MessageLines();
    return std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end());
  }
  // True when the project is still the one opened, whole.
  void ExpectProjectIntact() {
    EXPECT_EQ(doc.GetPathName(), project);
    EXPECT_EQ(doc.m_subjects.size(), 2u);
    EXPECT_TRUE(testsupport::Exists(dataDir + "/JAVA1.TPK"));
    EXPECT_FALSE(testsupport::Exists(dir + "/UNWANTED.TRW"));
    EXPECT_TRUE(ui.fileDialogs.empty());  // New did not even ask for a file
  }
  std::string other;
};

TEST_F(ReentryTest, TheDatabaseStatusCountHoldsTheProject) {
  std::vector<std::string> refused;
  ui.onDispatch = [&] {
    if (!refused.empty()) return;
    refused = TryToPullTheRugOut();
  };
  ShowDatabaseStatus(doc);
  const std::string no = "[Warning] Still counting results.  Please wait until the count is complete.";
  EXPECT_EQ(refused, (std::vector<std::string>{no, no, no}));
  ExpectProjectIntact();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].values["101"], "120");
}

TEST_F(ReentryTest, ACommitWaitingOnItsSyncsHoldsTheProject) {
  // The syncs wait on their thread until the window's messages run; the user then tries
  // everything once while the commit still waits.
  CommitWaiter waiter(doc);
  xbase::HoldCommitSyncs();
  std::vector<std::string> refused;
  ui.onDispatch = [&] {
    if (!refused.empty() || xbase::CommitSyncsHeld() == 0) return;
    xbase::ReleaseCommitSyncs();
    refused = TryToPullTheRugOut();
  };
  Add({"Java", "Web", "Saved while the window answers", "http://h/saved"});
  xbase::ReleaseCommitSyncs();
  const std::string no = "[Warning] Still saving results.  Please wait until they are saved.";
  EXPECT_EQ(refused, (std::vector<std::string>{no, no, no}));
  ExpectProjectIntact();
  EXPECT_EQ(Table().Data()->RecCount(), 121u);
}

TEST_F(ReentryTest, AnImportHoldsTheProject) {
  std::string page;
  for (int i = 0; i < 20000; ++i)
    page += "<a href=http://i/" + std::to_string(i) + ">Imported " + std::to_string(i) + "</a>\n";
  testsupport::WriteFile(dir + "/links.htm", page);
  std::vector<std::string> refused;
  ui.fileAnswers.push_back(dir + "/links.htm");
  ui.onDispatch = [&] {
    if (ui.status[platform::StatusPane::kMessage].rfind("Adding - ", 0) != 0) return;
    if (!refused.empty()) return;
    ui.fileDialogs.clear();
    refused = TryToPullTheRugOut();
  };
  ImportLinks(doc);
  const std::string no = "[Warning] Still importing.  Please wait until the import is complete.";
  EXPECT_EQ(refused, (std::vector<std::string>{no, no, no}));
  ExpectProjectIntact();
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 120u + 20000u);
}

// Selected Searches is running from the start of its status reset: the run commands are
// off and the project stays as it is.
TEST_F(ReentryTest, SelectedSearchesIsRunningDuringItsReset) {
  std::vector<std::string> refused;
  bool nestedRunStarted = true;
  ui.onDispatch = [&] {
    if (ui.status[platform::StatusPane::kMessage].rfind("Resetting Status", 0) != 0) return;
    if (!refused.empty()) return;
    nestedRunStarted = RunCommand(doc, cmd::kRunSelectedSubject);
    refused = TryToPullTheRugOut();
    StopSearch(doc);  // nothing is to be fetched
  };
  RunSelectedSearches(doc);
  EXPECT_FALSE(nestedRunStarted);
  const std::string no = "[Warning] Still searching.  Please stop search first.";
  EXPECT_EQ(refused, (std::vector<std::string>{no, no, no}));
  ExpectProjectIntact();
  EXPECT_EQ(doc.m_nRunState, kRunIdle);
}

// A recent file or New while the Results pane loads: refused before anything is emptied
// or made, and the load finishes whole.
TEST_F(ReentryTest, ALoadingResultsPaneHoldsTheProject) {
  std::vector<std::string> refused;
  ui.onDispatch = [&] {
    if (!refused.empty()) return;
    refused = TryToPullTheRugOut();
  };
  RefreshResults(doc);
  const std::string wait = "[Warning] Wait until loading is complete.";
  EXPECT_EQ(refused, (std::vector<std::string>{wait, wait, wait}));
  ExpectProjectIntact();
  EXPECT_EQ(doc.ResultsPane().List().GetCount(), 120);
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "120");
}

}  // namespace
