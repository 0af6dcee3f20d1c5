// The project's log file: line format, the two toggles, the missing path, the offer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/Clock.h"
#include "search/Log.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::ReadFile;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "America/New_York", 1);
    tzset();
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "MYPROJ", "Mine");
    logPath = dir + "/MYPROJ.DIR/MYPROJ.LOG";
    log.path = LogFilePath(dir + "/MYPROJ.DIR", project).value_or("");
  }
  void TearDown() override { platform::SetClockForTesting(nullptr); }
  testsupport::ScriptedInteraction ui;
  LogTarget log;
  std::string dir, project, logPath;
};

// 3 February 1997, 09:05:03 in New York.

TEST_F(LogTest, LineFormatPutsTheTextAtColumn26) {
  const long long when = testsupport::LocalTime(1997, 2, 3, 9, 5, 3);
  EXPECT_EQ(FormatLogLine("Host down", kLogError, when), "02/03/97 09:05:03 ERROR  Host down\r\n");
  EXPECT_EQ(FormatLogLine("Begin-> x", kLogDetail, when), "02/03/97 09:05:03 DETAIL Begin-> x\r\n");
  EXPECT_EQ(FormatLogLine("", kLogError, when).size(), 25u + 2u);
}

TEST_F(LogTest, TogglesChooseWhatIsWritten) {
  platform::SetClockForTesting([] { return int64_t{946684800}; });  // 2000-01-01 00:00 UTC
  ASSERT_EQ(log.path, logPath);

  EXPECT_EQ(WriteLog(log, "nothing", kLogError), 0);  // both switches off
  EXPECT_FALSE(testsupport::Exists(logPath));

  log.detailLogging = true;
  EXPECT_EQ(WriteLog(log, "Begin-> Subject: A   Search: B", kLogDetail), 0);
  EXPECT_EQ(WriteLog(log, "not an error line", kLogError), 0);
  log.errorLogging = true;
  log.detailLogging = false;
  EXPECT_EQ(WriteLog(log, "Could not get IP address.  Host x", kLogError), 0);
  EXPECT_EQ(WriteLog(log, "no detail now", kLogDetail), 0);
  EXPECT_EQ(ReadFile(logPath),
            "12/31/99 19:00:00 DETAIL Begin-> Subject: A   Search: B\r\n"
            "12/31/99 19:00:00 ERROR  Could not get IP address.  Host x\r\n");

  // A deleted log is made again by the next line.
  std::remove(logPath.c_str());
  EXPECT_EQ(WriteLog(log, "again", kLogError), 0);
  EXPECT_EQ(ReadFile(logPath), "12/31/99 19:00:00 ERROR  again\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LogTest, UnopenableLogNamesTheFileOncePerLine) {
  log.errorLogging = true;
  EXPECT_EQ(WriteLog(log, "first", kLogError), 0);
  EXPECT_EQ(log.errorsWritten, 1);
  // A log that cannot be opened: the box names the file in its caption, once per line.
  std::remove(logPath.c_str());
  ASSERT_EQ(system(("mkdir '" + logPath + "'").c_str()), 0);
  EXPECT_EQ(WriteLog(log, "lost", kLogError), 0);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[" + logPath + "] Error Opening Log");
  EXPECT_EQ(ui.messages[0].owner, platform::Owner::kNone);
}

// A FIFO (or anything but a regular file) at the log's path is no log: the line is not
// written and the open does not wait for a reader.
TEST_F(LogTest, AFifoIsNoLog) {
  log.errorLogging = true;
  ASSERT_EQ(mkfifo(logPath.c_str(), 0600), 0);
  EXPECT_EQ(WriteLog(log, "into the pipe", kLogError), 0);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[" + logPath + "] Error Opening Log");
}

TEST(LogPath, NoProjectFileNoLog) {
  testsupport::ScriptedInteraction ui;
  EXPECT_FALSE(LogFilePath("/data", "").has_value());
  LogTarget log;
  log.errorLogging = true;
  EXPECT_EQ(WriteLog(log, "x", kLogError), -1);
}

}  // namespace
