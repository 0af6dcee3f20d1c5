// Groups of changes: another process sees all of a group or none of it, a group whose
// commit fails is undone and told once, and a commit's syncs may run while the window's
// messages do.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "ResultsSchema.h"
#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/CommitSync.h"
#include "xbase/FileFaults.h"
#include "xbase/Table.h"

using xbase::Status;
using xbase::Table;

namespace {

Status AppendTitled(Table* t, const std::string& title) {
  Status s = t->AppendStart();
  if (s.ok()) s = t->GetField("TITLE").Assign(title);
  if (s.ok()) s = t->GetField("STAT").Assign("N");
  if (s.ok()) s = t->Append();
  return s;
}

class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = testsupport::MakeTempDir("group") + "/RESULTS";
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
    for (int i = 0; i < 5; ++i) ASSERT_OK(AppendTitled(t.get(), "before " + std::to_string(i)));
  }
  void TearDown() override {
    xbase::ClearFileFaults();
    xbase::SetErrorReporter(nullptr);
  }
  std::string m_base;
};

// A reader in another process that opens the table while a group is open waits for the
// commit, then sees every record of the group.
TEST_F(GroupTest, AnotherProcessSeesAllOfAGroupOrNone) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(m_base, &t));
  ASSERT_OK(t->BeginGroup());
  for (int i = 0; i < 100; ++i) ASSERT_OK(AppendTitled(t.get(), "in the group " + std::to_string(i)));
  ASSERT_OK(t->Go(2));
  ASSERT_OK(t->GetField("STAT").Assign("O"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    std::unique_ptr<Table> reader;
    uint32_t seen[2] = {0, 0};
    if (Table::Open(m_base, &reader).ok()) {
      seen[0] = reader->RecCount();
      if (reader->Go(2).ok()) seen[1] = static_cast<uint32_t>(reader->GetField("STAT").Char());
    }
    _exit(write(fds[1], seen, sizeof seen) == sizeof seen ? 0 : 1);
  }
  close(fds[1]);
  // While the group is open the reader has nothing to say.
  pollfd p{fds[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 300), 0);
  ASSERT_OK(t->CommitGroup());
  uint32_t seen[2] = {0, 0};
  ASSERT_EQ(read(fds[0], seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(seen[0], 105u);
  EXPECT_EQ(seen[1], static_cast<uint32_t>('O'));
}

// A group whose commit cannot sync is rolled back whole and told once; the next group
// commits. When the disk keeps failing, the rollback cannot finish either: the journal
// stays, the table reads as before the group, and the next lock rolls it back.
TEST_F(GroupTest, AFailedCommitUndoesTheGroupAndIsToldOnce) {
  for (bool persistent : {false, true}) {
    SCOPED_TRACE(persistent ? "the disk keeps failing" : "one sync fails");
    int told = 0;
    xbase::SetErrorReporter([&](const Status&) { ++told; });
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(m_base, &t));
    const uint32_t before = t->RecCount();
    ASSERT_OK(t->BeginGroup());
    for (int i = 0; i < 3; ++i) ASSERT_OK(AppendTitled(t.get(), "lost " + std::to_string(i)));
    xbase::InjectFileFault(xbase::FileCall::kSync, 1, persistent);
    Status commit = t->CommitGroup();
    xbase::ClearFileFaults();
    EXPECT_FALSE(commit.ok());
    EXPECT_NE(commit.message().find("RESULTS"), std::string::npos) << commit.message();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(t->InGroup());
    EXPECT_EQ(testsupport::Exists(m_base + ".TJR"), persistent);
    EXPECT_EQ(t->RecCount(), before);

    ASSERT_OK(t->BeginGroup());
    EXPECT_EQ(t->RollbackMessage().empty(), !persistent);
    ASSERT_OK(AppendTitled(t.get(), "kept"));
    ASSERT_OK(t->CommitGroup());
    EXPECT_EQ(t->RecCount(), before + 1);
    EXPECT_FALSE(testsupport::Exists(m_base + ".TJR"));
    ASSERT_OK(t->Check());
    EXPECT_EQ(told, 1);
  }
}

// A separate index file (no journal) keeps its change mark until the group stands: a group
// whose commit fails leaves it marked, to be rebuilt, never cleared over a table rolled back.
TEST_F(GroupTest, ASeparateIndexStaysMarkedWhenTheCommitFails) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(m_base, &t));
  const std::string path = m_base + "-NEW.CDX";
  std::unique_ptr<xbase::IndexFile> index;
  ASSERT_OK(
      xbase::IndexFile::Create(t.get(), path, {"NEWONES", "TITLE", "STAT = 'N'", false, false}, &index));
  auto mark = [&] { return testsupport::ReadFile(path).substr(16, 4); };
  ASSERT_EQ(mark(), std::string(4, '\0'));
  ASSERT_OK(t->BeginGroup());
  ASSERT_OK(AppendTitled(t.get(), "lost"));
  // The commit's third sync is the table's, after its records and index are written (the
  // journal's and its folder's come first).
  xbase::InjectFileFault(xbase::FileCall::kSync, 3, false);
  EXPECT_FALSE(t->CommitGroup().ok());
  xbase::ClearFileFaults();
  EXPECT_EQ(mark(), "CHNG");
  // A group that stands clears it.
  index.reset();
  ASSERT_OK(xbase::IndexFile::Open(t.get(), path, &index));
}

// A commit's syncs on a thread of their own while the waiter lets messages run: the waiter
// runs while they are under way, a call on the same table from the waiter completes the
// commit first (never joins its group), and a failing sync still rolls the group back.
class CommitSyncTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    ASSERT_OK(Table::Open(m_base, &m_table));
    xbase::HoldCommitSyncs();
  }
  void TearDown() override {
    xbase::ReleaseCommitSyncs();
    xbase::SetSyncWaiter(nullptr);
    m_table.reset();
    GroupTest::TearDown();
  }
  bool JournalExists() const { return testsupport::Exists(m_base + ".TJR"); }
  // A waiter that, once the commit's syncs wait on their thread, runs then (once), then
  // lets the syncs go.
  void WaitWith(std::function<void()> then) {
    xbase::SetSyncWaiter([this, then] {
      ++m_waits;
      if (xbase::CommitSyncsHeld() == 0) return;
      ++m_heldWaits;
      xbase::ReleaseCommitSyncs();
      if (then && m_heldWaits == 1) then();
    });
  }
  std::unique_ptr<Table> m_table;
  int m_waits = 0;
  int m_heldWaits = 0;
};

TEST_F(CommitSyncTest, TheWaiterRunsWhileTheSyncsAreUnderWay) {
  bool journalWhileWaiting = false;
  WaitWith([&] { journalWhileWaiting = JournalExists(); });
  ASSERT_OK(m_table->BeginGroup());
  ASSERT_OK(AppendTitled(m_table.get(), "in the group"));
  ASSERT_OK(m_table->CommitGroup());
  // The calling thread ran the waiter while the syncs waited on a thread of their own.
  EXPECT_EQ(m_heldWaits, 1);
  EXPECT_TRUE(journalWhileWaiting) << "the group stood before its files were synced";
  EXPECT_FALSE(JournalExists());
  EXPECT_FALSE(m_table->InGroup());
  std::unique_ptr<Table> other;
  ASSERT_OK(Table::Open(m_base, &other));
  EXPECT_EQ(other->RecCount(), 6u);
  ASSERT_OK(other->Check());
}

TEST_F(CommitSyncTest, ACallFromTheWaiterCompletesTheCommitFirst) {
  uint32_t countSeen = 0;
  bool inGroupSeen = true, journalSeen = true;
  Status nested;
  WaitWith([&] {
    // A pane reloaded and a result added while the first commit waits.
    countSeen = m_table->RecCount();
    inGroupSeen = m_table->InGroup();
    journalSeen = JournalExists();
    nested = m_table->BeginGroup();
    if (nested.ok()) nested = AppendTitled(m_table.get(), "from the waiter");
    if (nested.ok()) nested = m_table->CommitGroup();
  });
  ASSERT_OK(m_table->BeginGroup());
  ASSERT_OK(AppendTitled(m_table.get(), "first"));
  ASSERT_OK(m_table->CommitGroup());
  EXPECT_EQ(countSeen, 6u);
  EXPECT_FALSE(inGroupSeen) << "the waiting group was still open to the call";
  EXPECT_FALSE(journalSeen);
  EXPECT_TRUE(nested.ok()) << nested.message();
  EXPECT_FALSE(m_table->InGroup());
  EXPECT_FALSE(JournalExists());
  // Two groups one after the other, each whole.
  ASSERT_OK(m_table->Go(6));
  EXPECT_EQ(m_table->GetField("TITLE").Text(), "first");
  ASSERT_OK(m_table->Go(7));
  EXPECT_EQ(m_table->GetField("TITLE").Text(), "from the waiter");
  ASSERT_OK(m_table->Check());
}

TEST_F(CommitSyncTest, AFailingSyncStillRollsTheGroupBack) {
  ASSERT_OK(m_table->Close());
  const std::string dbf = testsupport::ReadFile(m_base + ".DBF"),
                    cdx = testsupport::ReadFile(m_base + ".CDX");
  // The group's syncs in order: the journal and its folder, then the table, then the index.
  for (uint64_t failing : {3u, 4u}) {
    SCOPED_TRACE(failing == 3 ? "the table's sync" : "the index's sync");
    xbase::HoldCommitSyncs();
    m_heldWaits = 0;
    WaitWith(nullptr);
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(m_base, &t));
    ASSERT_OK(t->BeginGroup());
    ASSERT_OK(AppendTitled(t.get(), "lost"));
    xbase::InjectFileFault(xbase::FileCall::kSync, failing, false);
    Status committed = t->CommitGroup();
    xbase::ClearFileFaults();
    EXPECT_EQ(m_heldWaits, 1);
    EXPECT_FALSE(committed.ok());
    EXPECT_NE(committed.message().find("cannot sync"), std::string::npos) << committed.message();
    EXPECT_EQ(t->RecCount(), 5u);
    EXPECT_FALSE(JournalExists());
    t.reset();
    EXPECT_TRUE(testsupport::ReadFile(m_base + ".DBF") == dbf);
    EXPECT_TRUE(testsupport::ReadFile(m_base + ".CDX") == cdx);
  }
}

}  // namespace
