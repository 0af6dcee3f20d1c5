// The document's log: its path and the offer to view it after an error line.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/LogCommands.h"
#include "app/ProjectCommands.h"
#include "search/Log.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

TEST(LogCommands, OfferAfterAnError) {
  testsupport::ScriptedInteraction ui;
  const std::string dir = testsupport::MakeTempDir("offer");
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, testsupport::WriteProject(dir, "MYPROJ", "Mine")), 1);
  const std::string logPath = dir + "/MYPROJ.DIR/MYPROJ.LOG";
  ASSERT_EQ(LogFilePath(doc).value_or(""), logPath);
  // The run context the document hands down writes to the same log.
  EXPECT_EQ(doc.m_run.log.path, logPath);

  doc.SetCheckMark(cmd::kErrorLogging, true);
  EXPECT_EQ(WriteLog(doc.m_run.log, "first", kLogError), 0);
  ui.answers.push_back(platform::kAnswerNo);
  EXPECT_TRUE(OfferErrorLog(doc));
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[Warning] Error(s) written to\n" + logPath + "\nView?");
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::kYesNo);

  // Only errors written since the last offer are offered again, and only a log that exists.
  EXPECT_FALSE(OfferErrorLog(doc));
  EXPECT_EQ(WriteLog(doc.m_run.log, "second", kLogError), 0);
  std::remove(logPath.c_str());
  EXPECT_FALSE(OfferErrorLog(doc));
  doc.SetCheckMark(cmd::kErrorLogging, false);
  EXPECT_EQ(WriteLog(doc.m_run.log, "not written", kLogError), 0);
  EXPECT_FALSE(OfferErrorLog(doc));
  // Another project starts afresh.
  doc.SetCheckMark(cmd::kErrorLogging, true);
  EXPECT_EQ(WriteLog(doc.m_run.log, "third", kLogError), 0);
  ASSERT_EQ(OpenProject(doc, testsupport::WriteProject(dir, "OTHER", "Other")), 1);
  EXPECT_FALSE(OfferErrorLog(doc));
  EXPECT_EQ(ui.MessageLines().size(), 1u);
}

}  // namespace
