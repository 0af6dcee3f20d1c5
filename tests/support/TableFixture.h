// A project's results table and subjects on disk, and what a test does with the table: put
// results in and read them back. TableProject opens them without the document, for the
// tests of the layers below it; support/ResultsFixture.h opens them in the document.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/CSubject.h"
#include "results/Recording.h"
#include "results/ResultsTable.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/WantedResult.h"
#include "xbase/FileFaults.h"

namespace testsupport {

// The lower half of an open project: the results table and the subjects of its data
// directory, in listing order.
struct ProjectTables {
  std::unique_ptr<results::ResultsTable> m_pResults;
  std::vector<std::unique_ptr<CSubject>> m_subjects;

  void Open(const std::string& dataDir, const std::string& projectPath) {
    m_subjects = ReadSubjects(dataDir);
    m_pResults = std::make_unique<results::ResultsTable>(dataDir, projectPath);
  }
  void Close() {
    m_subjects.clear();
    m_pResults.reset();
  }
};

// A project directory with a results table that a test fills and reads back, whether the
// table is opened alone (TableProject) or by the document (ResultsProject).
class ProjectWithTable : public ProjectDirectory {
 protected:
  void SetUp() override {
    results::InitEngine();  // the engine's own boxes go through the scripted interaction
    ProjectDirectory::SetUp();
  }
  virtual results::ResultsTable& Table() = 0;

  static results::ResultRecord Record(const WantedResult& wanted) { return testsupport::Record(wanted); }
  // Appends a result directly (the identity rule applies: a known one is only refreshed).
  void Add(const WantedResult& wanted) { results::RecordResult(Record(wanted), Table()); }
  // The record number of the wanted result, 0 when the table has none such.
  uint32_t Find(const WantedResult& wanted) { return results::FindResult(Record(wanted), Table()); }
  uint32_t Count() { return Table().Data()->RecCount(); }
  results::ResultRecord Load(uint32_t recno) {
    results::ResultRecord r;
    EXPECT_EQ(results::LoadResult(recno, r, Table()), 0);
    return r;
  }
  // STAT (or another one-letter field) of every record in record order.
  std::string Codes(results::ResultField field = results::kStat) {
    std::string codes;
    xbase::Table* data = Table().Data();
    (void)data->SelectTag(nullptr);
    for (uint32_t r = 1; r <= data->RecCount(); ++r) {
      (void)data->Go(r);
      codes += Table().FieldOf(field).Char();
    }
    return codes;
  }
  // The results table's files without their extension.
  std::string Base() { return dataDir + "/RESULTS"; }
  // What trawl-db check says of the table.
  ProcessResult Check() { return RunProcess({BinDir() + "/trawl-db", "check", Base() + ".DBF"}); }
  // Closes the table and opens it again as one that can only be read: its index carries the
  // mark of an unfinished change, and the disk refuses the repair's writes while it opens.
  void ReopenUnrepairable() {
    Close();
    std::string cdx = ReadFile(Base() + ".CDX");
    cdx.replace(16, 4, "CHNG");  // the change mark in the index file's header
    WriteFile(Base() + ".CDX", cdx);
    xbase::InjectFileFault(xbase::FileCall::kWrite, 1, true);
    Open();
    xbase::ClearFileFaults();
  }

  ScriptedInteraction ui;
};

class TableProject : public ProjectWithTable {
 protected:
  void Open() override { project.Open(dataDir, projectPath); }
  void Close() override { project.Close(); }
  results::ResultsTable& Table() override { return *project.m_pResults; }

  ProjectTables project;
};

}  // namespace testsupport
