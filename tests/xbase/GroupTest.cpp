// Groups of changes: another process sees all of a group or none of it, and a group whose
// commit fails is undone and told once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ResultsSchema.h"
#include "support/StatusAssert.h"
#include "support/TestSupport.h"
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

}  // namespace
