// A project's results table and subjects with the run context a search run hands down: the
// tests of the search layer record found links, write log lines and see a Stop request
// through it, with no document.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search/Log.h"
#include "search/RunContext.h"
#include "support/TableFixture.h"

namespace testsupport {

// The messages of the log file's lines (from column 26, without time and kind), oldest
// first.
inline std::vector<std::string> LogMessages(const std::string& logPath) {
  std::vector<std::string> messages;
  std::istringstream in(ReadFile(logPath));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    messages.push_back(line.size() > 25 ? line.substr(25) : line);
  }
  return messages;
}

// The messages of the log so far; the log is then emptied.
inline std::vector<std::string> TakeLogMessages(const std::string& logPath) {
  std::vector<std::string> messages = LogMessages(logPath);
  std::remove(logPath.c_str());
  return messages;
}

class RunProject : public TableProject {
 protected:
  void SetUp() override {
    TableProject::SetUp();
    run.runState = &runState;
    logPath = dataDir + "/RESULTS.LOG";
    run.log.path = logPath;
  }
  void Open() override {
    TableProject::Open();
    run.results = project.m_pResults.get();
  }
  // The log's messages so far; the log is then emptied.
  std::vector<std::string> TakeLog() { return TakeLogMessages(logPath); }

  int16_t runState = kRunRunning;
  RunContext run;
  std::string logPath;
};

}  // namespace testsupport
