// The project's log file: line format, the two toggles, the missing path, the offer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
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
    ASSERT_EQ(doc.OpenProject(project), 1);
    logPath = dir + "/MYPROJ.DIR/MYPROJ.LOG";
  }
  void TearDown() override { platform::SetClockForTesting(nullptr); }
  testsupport::ScriptedInteraction ui;
  CIsDoc doc;
  std::string dir, project, logPath;
};

// 3 February 1997, 09:05:03 in New York.

TEST_F(LogTest, LineFormatPutsTheTextAtColumn26) {
  std::tm local{};
  local.tm_year = 97;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 3;
  local.tm_isdst = -1;
  long long when = std::mktime(&local);
  EXPECT_EQ(FormatLogLine("Host down", kLogError, when), "02/03/97 09:05:03 ERROR  Host down\r\n");
  EXPECT_EQ(FormatLogLine("Begin-> x", kLogDetail, when), "02/03/97 09:05:03 DETAIL Begin-> x\r\n");
  EXPECT_EQ(FormatLogLine("", kLogError, when).size(), 25u + 2u);
}

TEST_F(LogTest, TogglesChooseWhatIsWritten) {
  platform::SetClockForTesting([] { return int64_t{946684800}; });  // 2000-01-01 00:00 UTC
  ASSERT_EQ(LogFilePath(doc).value_or(""), logPath);

  EXPECT_EQ(WriteLog(doc, "nothing", kLogError), 0);  // both toggles off
  EXPECT_FALSE(testsupport::Exists(logPath));

  doc.SetCheckMark(cmd::kDetailLogging, true);
  EXPECT_EQ(WriteLog(doc, "Begin-> Subject: A   Search: B", kLogDetail), 0);
  EXPECT_EQ(WriteLog(doc, "not an error line", kLogError), 0);
  doc.SetCheckMark(cmd::kErrorLogging, true);
  doc.SetCheckMark(cmd::kDetailLogging, false);
  EXPECT_EQ(WriteLog("Could not get IP address.  Host x", kLogError), 0);  // the current document
  EXPECT_EQ(WriteLog(doc, "no detail now", kLogDetail), 0);
  EXPECT_EQ(ReadFile(logPath),
            "12/31/99 19:00:00 DETAIL Begin-> Subject: A   Search: B\r\n"
            "12/31/99 19:00:00 ERROR  Could not get IP address.  Host x\r\n");

  // A deleted log is made again by the next line.
  std::remove(logPath.c_str());
  EXPECT_EQ(WriteLog(doc, "again", kLogError), 0);
  EXPECT_EQ(ReadFile(logPath), "12/31/99 19:00:00 ERROR  again\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LogTest, OfferAfterAnErrorAndUnopenableLog) {
  doc.SetCheckMark(cmd::kErrorLogging, true);
  EXPECT_EQ(WriteLog(doc, "first", kLogError), 0);
  EXPECT_TRUE(ErrorWasLogged());
  ui.answers.push_back(platform::kAnswerNo);
  EXPECT_TRUE(OfferErrorLog(doc));
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[Warning] Error(s) written to\n" + logPath + "\nView?");
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::kYesNo);

  // A log that cannot be opened: the box names the file in its caption, once per line.
  std::remove(logPath.c_str());
  ASSERT_EQ(system(("mkdir '" + logPath + "'").c_str()), 0);
  ui.messages.clear();
  EXPECT_EQ(WriteLog(doc, "lost", kLogError), 0);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[" + logPath + "] Error Opening Log");
  EXPECT_EQ(ui.messages[0].owner, platform::Owner::kNone);
}

TEST(LogPath, NoProjectFileNoLog) {
  testsupport::ScriptedInteraction ui;
  CIsDoc doc;
  doc.SetCheckMark(cmd::kErrorLogging, true);
  EXPECT_FALSE(LogFilePath(doc).has_value());
  EXPECT_EQ(WriteLog(doc, "x", kLogError), -1);
}

}  // namespace
