// A project with subjects and searches on disk, opened in a document, and a quick way to put
// results into its results table with chosen codes and times: for the tests of the
// document and its commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "results/Recording.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/WantedResult.h"

namespace testsupport {

class ResultsProject : public ::testing::Test {
 protected:
  // Subjects Java (searches Web, News) and Javascript (search Web) unless a test writes its
  // own subject files before calling Open.
  void SetUp() override {
    results::InitEngine();  // the engine's own boxes go through the scripted interaction
    dir = MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = WriteProject(dir, "RESULTS", "Results");
    dataDir = dir + "/RESULTS.DIR";
  }
  void WriteDefaultSubjects() {
    WriteSubjectFile(dataDir + "/JAVA1.TPK", "Java", {{1, "Web"}, {2, "News"}});
    WriteSubjectFile(dataDir + "/JAVASC1.TPK", "Javascript", {{1, "Web"}});
  }
  void Open() { ASSERT_EQ(doc.OpenProject(project), 1); }
  // Closes the project, removes its results table and opens it again (with an empty one).
  void OpenWithEmptyTable() {
    doc.CloseProject();
    (void)platform::DeleteFile(dataDir + "/RESULTS.DBF");
    (void)platform::DeleteFile(dataDir + "/RESULTS.CDX");
    Open();
  }

  // Appends a result directly (the identity rule applies: a known one is only refreshed).
  void Add(const WantedResult& wanted) { results::RecordResult(Record(wanted), *doc.m_pResults); }

  static results::ResultRecord Record(const WantedResult& wanted) { return testsupport::Record(wanted); }

  // The visible lines of the Results pane, top to bottom.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    Pane& pane = doc.ResultsPane();
    for (int i = 0; i < pane.List().GetCount(); ++i) lines.push_back(pane.List().GetText(i));
    return lines;
  }

  // Selects the subject's line in the Subjects pane as a click would.
  void SelectSubject(const std::string& title) {
    Pane& subjects = doc.SubjectsPane();
    subjects.List().SetCurSel(subjects.List().FindExactText(title));
    doc.SubjectSelected();
  }

  ScriptedInteraction ui;
  CIsDoc doc;
  std::string dir, project, dataDir;
};

}  // namespace testsupport
