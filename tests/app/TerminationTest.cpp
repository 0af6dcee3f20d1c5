// No change waits in memory: a command's last change is on disk when it returns, and a
// logout or Ctrl+C writes what a walk had changed before the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/ResultsPane.h"
#include "platform/Interaction.h"
#include "support/ResultsFixture.h"
#include "xbase/Table.h"

namespace {

class TerminationTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
    Open();
    Add({"Java", "Web", "Duke", "http://a/"});
    Add({"Java", "Web", "Other", "http://b/"});
  }
  // STAT of record recno as another handle reads it from disk.
  char StatOnDisk(uint32_t recno) {
    std::unique_ptr<xbase::Table> other;
    EXPECT_TRUE(xbase::Table::Open(dataDir + "/RESULTS", &other).ok());
    if (!other || !other->Go(recno).ok()) return '?';
    return other->GetField("STAT").Text()[0];
  }
};

TEST_F(TerminationTest, ACommandsLastChangeIsOnDiskWhenItReturns) {
  RefreshResults(doc);
  ASSERT_EQ(doc.ResultsPane().List().GetCount(), 2);
  doc.ResultsPane().List().SetSel(true, -1);
  ASSERT_TRUE(RunCommand(doc, cmd::kSetOld));
  EXPECT_EQ(StatOnDisk(1), 'O');
  EXPECT_EQ(StatOnDisk(2), 'O');
}

TEST_F(TerminationTest, ASignalWritesTheChangesAndEnds) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A walk has changed record 1 and waits for messages when the signal comes.
      if (!doc.m_pResults->GoTo(1) || !doc.m_pResults->FieldOf(results::kStat).Assign("M").ok()) _exit(2);
      doc.CloseOnTermination();
      raise(signal);
      platform::DispatchPendingMessages();
      _exit(3);  // not reached: the handler ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(StatOnDisk(1), 'M');
    ASSERT_TRUE(doc.m_pResults->GoTo(1) && doc.m_pResults->FieldOf(results::kStat).Assign("N").ok());
    doc.WriteChanges();
  }
}

}  // namespace
