// Builds small projects on disk for tests, a project file and a data directory of subject
// files, and reads the subjects back as a project opens them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileNames.h"
#include "project/CSubject.h"
#include "support/TestSupport.h"

namespace testsupport {

struct SearchSpec {
  int number;
  std::string title;
};

// Writes a subject file with a Header title and the numbered searches.
inline void WriteSubjectFile(const std::string& path, const std::string& title,
                             const std::vector<SearchSpec>& searches, const std::string& extra = "") {
  std::string text = "[Header]\r\nTitle=" + title + "\r\n";
  for (const SearchSpec& s : searches)
    text += "[" + std::to_string(s.number) + "]\r\nTitle=" + s.title + "\r\nServer=127.0.0.1\r\n";
  WriteFile(path, text + extra);
}

// Writes dir/NAME.TRW naming dir/NAME.DIR (created) and returns the project file's path.
inline std::string WriteProject(const std::string& dir, const std::string& name, const std::string& title) {
  std::string dataDir = dir + "/" + name + ".DIR";
  MakeTempDir("unused");  // keeps the scratch root present
  std::string command = "mkdir -p '" + dataDir + "'";
  (void)!system(command.c_str());
  std::string path = dir + "/" + name + ".TRW";
  WriteFile(path, "[TRAWL]\r\nVersion=1.1\r\nTitle=" + title + "\r\nDir=" + dataDir + "\r\n");
  return path;
}

// The subjects of the files of dataDir, in the order a project lists them.
inline std::vector<std::unique_ptr<CSubject>> ReadSubjects(const std::string& dataDir) {
  std::vector<std::unique_ptr<CSubject>> subjects;
  for (const std::string& file : platform::ListFiles(dataDir, "*.TPK"))
    subjects.push_back(ReadSubjectFile(platform::JoinPath(dataDir, file)));
  return subjects;
}

// A project RESULTS on disk in a fresh scratch directory, its data directory RESULTS.DIR
// empty until a test writes subject files there, for the fixtures that open it.
class ProjectDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    projectPath = WriteProject(dir, "RESULTS", "Results");
    dataDir = dir + "/RESULTS.DIR";
  }
  // Subjects Java (searches Web, News) and Javascript (search Web).
  void WriteDefaultSubjects() {
    WriteSubjectFile(dataDir + "/JAVA1.TPK", "Java", {{1, "Web"}, {2, "News"}});
    WriteSubjectFile(dataDir + "/JAVASC1.TPK", "Javascript", {{1, "Web"}});
  }
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Closes the project, removes its results table and opens it again (with an empty one).
  void OpenWithEmptyTable() {
    Close();
    (void)std::remove((dataDir + "/RESULTS.DBF").c_str());
    (void)std::remove((dataDir + "/RESULTS.CDX").c_str());
    Open();
  }

  std::string dir, projectPath, dataDir;
};

}  // namespace testsupport
