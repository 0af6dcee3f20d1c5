// A commit's syncs on a thread of their own while the waiter lets messages run: the waiter
// runs while they are under way, a call on the same table from the waiter completes the
// commit first (never joins its group), and a failing sync still rolls the group back.
#include <gtest/gtest.h>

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
  if (s.ok()) s = t->Append();
  return s;
}

class CommitSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = testsupport::MakeTempDir("commit-sync") + "/RESULTS";
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
    for (int i = 0; i < 5; ++i) ASSERT_OK(AppendTitled(t.get(), "before " + std::to_string(i)));
    ASSERT_OK(t->Close());
    ASSERT_OK(Table::Open(m_base, &m_table));
    xbase::HoldCommitSyncs();
  }
  void TearDown() override {
    xbase::ReleaseCommitSyncs();
    xbase::SetSyncWaiter(nullptr);
    xbase::ClearFileFaults();
    m_table.reset();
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
  std::string m_base;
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
