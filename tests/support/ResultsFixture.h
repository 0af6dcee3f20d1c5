// A project with subjects and searches on disk, opened in a document, and a quick way to put
// results into its results table with chosen codes and times: for the tests of the
// document and its commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "app/SubjectCommands.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "results/Recording.h"
#include "support/TableFixture.h"

namespace testsupport {

class ResultsProject : public ProjectWithTable {
 protected:
  void SetUp() override {
    ProjectWithTable::SetUp();
    project = projectPath;
  }
  void Open() override { ASSERT_EQ(OpenProject(doc, project), 1); }
  void Close() override { doc.CloseProject(); }
  results::ResultsTable& Table() override { return *doc.m_pResults; }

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
    SubjectSelected(doc);
  }

  CIsDoc doc;
  std::string project;  // the project file
};

}  // namespace testsupport
