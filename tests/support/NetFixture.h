// What the tests of fetches share: the messages of a project's log lines, and a project
// opened with error logging on and the socket layer started, for tests that fetch from
// real servers on 127.0.0.1 and check the lines their failures write.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/SettingsFile.h"
#include "search/HttpClient.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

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

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(doc.OpenProject(WriteProject(dir, "NET", "Net")), 1);
    doc.SetCheckMark(cmd::kErrorLogging, true);
    logPath = dir + "/NET.DIR/NET.LOG";
    std::remove(SettingsFilePath().c_str());
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override {
    StopSockets();
    doc.m_nRunState = kRunIdle;
  }
  // The log's messages so far; the log is then emptied.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> messages = LogMessages(logPath);
    std::remove(logPath.c_str());
    return messages;
  }

  ScriptedInteraction ui;
  CIsDoc doc;
  std::string dir, logPath;
};

}  // namespace testsupport
