// A project's results table and subjects on disk, opened without the document: what the
// tests of the results and search layers work on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "project/CSubject.h"
#include "results/Recording.h"
#include "results/ResultsTable.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/WantedResult.h"

namespace testsupport {

// The lower half of an open project: the results table and the subjects of its data
// directory, in listing order.
struct ProjectTables {
  std::unique_ptr<results::ResultsTable> m_pResults;
  std::vector<std::unique_ptr<CSubject>> m_subjects;

  void Open(const std::string& dataDir, const std::string& projectPath) {
    for (const std::string& file : platform::ListFiles(dataDir, "*.TPK"))
      m_subjects.push_back(ReadSubjectFile(platform::JoinPath(dataDir, file)));
    m_pResults = std::make_unique<results::ResultsTable>(dataDir, projectPath);
  }
  void Close() {
    m_subjects.clear();
    m_pResults.reset();
  }
};

class TableProject : public ProjectDirectory {
 protected:
  void SetUp() override {
    results::InitEngine();  // the engine's own boxes go through the scripted interaction
    ProjectDirectory::SetUp();
  }
  void Open() override { project.Open(dataDir, projectPath); }
  void Close() override { project.Close(); }
  results::ResultsTable& Table() { return *project.m_pResults; }

  // Appends a result directly (the identity rule applies: a known one is only refreshed).
  void Add(const WantedResult& wanted) { results::RecordResult(Record(wanted), Table()); }

  ScriptedInteraction ui;
  ProjectTables project;
};

}  // namespace testsupport
