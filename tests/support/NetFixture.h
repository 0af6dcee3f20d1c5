// What the tests of fetches share: a run context with error logging on and the socket
// layer started, for tests that fetch from real servers on 127.0.0.1 and check the lines
// their failures write. No results table: nothing found is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "search/HttpClient.h"
#include "support/RunFixture.h"

namespace testsupport {

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    logPath = dir + "/NET.LOG";
    run.runState = &runState;
    run.log.path = logPath;
    run.log.errorLogging = true;
    std::remove(SettingsFilePath().c_str());
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override {
    StopSockets();
    runState = kRunRunning;
  }
  // The log's messages so far; the log is then emptied.
  std::vector<std::string> TakeLog() { return TakeLogMessages(logPath); }

  ScriptedInteraction ui;
  int16_t runState = kRunRunning;
  RunContext run;
  std::string dir, logPath;
};

}  // namespace testsupport
