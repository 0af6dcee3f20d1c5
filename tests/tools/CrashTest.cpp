// A writer killed with SIGKILL at varied moments leaves a table that opens, holds every
// record whose append (or group of changes) had completed and nothing of the group it had
// open, and whose index agrees with it once opened (an open finds the journal of the
// unfinished change and rolls it back): trawl-db check passes, before and after trawl-db
// reindex.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "tests/tools/ProcessHelpers.h"
#include "tests/tools/ToolTables.h"

namespace {

struct Completed {
  uint32_t recno;
  uint32_t seq;
};

std::string SeqText(uint32_t seq) { return "seq " + std::to_string(seq); }

// The writer: appends records tagged with sequence numbers (reporting each completed
// append through fd), and between them changes key fields of older records and deletes
// some, for ever.
int Writer(const std::string& base, uint32_t firstSeq, int fd, uint32_t seed) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  std::mt19937 random(seed);
  std::vector<tooltest::Row> rows = tooltest::MakeRows(64, 0, seed);
  for (uint32_t seq = firstSeq;; ++seq) {
    tooltest::Row row = rows[seq % rows.size()];
    row.search = SeqText(seq);
    if (!table->AppendStart().ok() || !tooltest::AssignRow(table.get(), row).ok() || !table->Append().ok())
      return 4;
    Completed done{table->RecNo(), seq};
    if (write(fd, &done, sizeof done) != sizeof done) return 5;
    uint32_t count = table->RecCount();
    if (seq % 3 == 0) {
      if (!table->Go(1 + random() % count).ok()) return 6;
      if (!table->GetField("TITLE").Assign("changed " + std::to_string(random())).ok()) return 7;
      if (!table->GetField("STAT").Assign(std::string(1, "NMOR"[random() % 4])).ok()) return 7;
    }
    if (seq % 5 == 0) {
      if (!table->Go(1 + random() % count).ok() || !table->Delete().ok()) return 8;
    }
    if (seq % 50 == 0 && !table->Flush().ok()) return 9;
  }
}

// Reads every complete report the child wrote until it is gone.
void DrainReports(int fd, std::vector<Completed>* reports, std::string* partial) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    partial->append(buffer, static_cast<size_t>(n));
    while (partial->size() >= sizeof(Completed)) {
      Completed c;
      std::memcpy(&c, partial->data(), sizeof c);
      reports->push_back(c);
      partial->erase(0, sizeof c);
    }
  }
}

TEST(KilledWriter, LosesNoCompletedAppend) {
  std::string dir = testsupport::MakeTempDir("crash");
  std::string base = dir + "/CRASH";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, {}).ok());
  std::mt19937 random(2024);
  std::map<uint32_t, uint32_t> seqOfRecno;  // every completed append so far
  uint32_t nextSeq = 1;

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = tooltest::StartChild([&] {
      close(fds[0]);
      return Writer(base, nextSeq, fds[1], 100 + round);
    });
    close(fds[1]);

    // Let the writer get going, then kill it after a varied delay: some rounds early,
    // others well into its work.
    const size_t wanted = 5 + static_cast<size_t>(round % 8) * 30;
    std::vector<Completed> reports;
    std::string partial;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reports.size() < wanted && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      partial.append(buffer, static_cast<size_t>(n));
      while (partial.size() >= sizeof(Completed)) {
        Completed c;
        std::memcpy(&c, partial.data(), sizeof c);
        reports.push_back(c);
        partial.erase(0, sizeof c);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    kill(child, SIGKILL);
    int status = tooltest::WaitChild(child, 30);
    DrainReports(fds[0], &reports, &partial);
    close(fds[0]);
    ASSERT_EQ(status, 128 + SIGKILL) << "the writer ended by itself (its failure code) before it was killed";
    ASSERT_GE(reports.size(), wanted);
    for (const Completed& c : reports) seqOfRecno[c.recno] = c.seq;
    nextSeq = reports.back().seq + 1;

    {
      std::unique_ptr<xbase::Table> table;
      xbase::Status open = xbase::Table::Open(base, &table);
      EXPECT_TRUE(open.ok()) << "the table does not open with its index: " << open.message();
      if (!open.ok()) {
        // Still make sure no record was lost, and that the tools below repair the index.
        xbase::Status bare = xbase::Table::OpenWithoutIndex(base, &table);
        ASSERT_TRUE(bare.ok()) << bare.message();
      }
      ASSERT_GE(table->RecCount(), seqOfRecno.rbegin()->first);
      for (const auto& [recno, seq] : seqOfRecno) {
        ASSERT_TRUE(table->Go(recno).ok());
        ASSERT_EQ(table->GetField("SEARCH").Text(), SeqText(seq)) << "record " << recno;
      }
      ASSERT_TRUE(table->Close().ok());
    }

    testsupport::ProcessResult check = tooltest::RunTrawlDb({"check", base});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    testsupport::ProcessResult reindex = tooltest::RunTrawlDb({"reindex", base});
    ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
    check = tooltest::RunTrawlDb({"check", base});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    testsupport::ProcessResult dump = tooltest::RunTrawlDb({"dump", base});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
  }
}

// The grouped writer: groups of kGroup appends, each group also retitling and re-marking
// older records, committed one after another for ever; after each commit the record
// count goes through fd.
constexpr uint32_t kGroup = 25;

int GroupWriter(const std::string& base, int fd, uint32_t seed) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  std::mt19937 random(seed);
  std::vector<tooltest::Row> rows = tooltest::MakeRows(64, 0, seed);
  for (uint32_t group = 0;; ++group) {
    if (!table->BeginGroup().ok()) return 4;
    const uint32_t first = table->RecCount() + 1;
    for (uint32_t i = 0; i < kGroup; ++i) {
      tooltest::Row row = rows[(group + i) % rows.size()];
      row.search = "group of " + std::to_string(first);
      if (!table->AppendStart().ok() || !tooltest::AssignRow(table.get(), row).ok() || !table->Append().ok())
        return 5;
      if (i % 5 == 0) {
        if (!table->Go(1 + random() % table->RecCount()).ok()) return 6;
        if (!table->GetField("TITLE").Assign("changed " + std::to_string(random())).ok()) return 7;
        if (!table->GetField("STAT").Assign(std::string(1, "NMOR"[random() % 4])).ok()) return 7;
      }
    }
    if (!table->CommitGroup().ok()) return 8;
    uint32_t count = table->RecCount();
    if (write(fd, &count, sizeof count) != sizeof count) return 9;
  }
}

// Killed at any moment, a writer of groups loses at most the group it had open: the table
// holds every committed group whole and nothing of a group it did not commit, and its
// index agrees with it.
TEST(KilledWriter, LosesAtMostTheOpenGroup) {
  std::string dir = testsupport::MakeTempDir("crash-groups");
  std::string base = dir + "/GROUPS";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, {}).ok());
  std::mt19937 random(2027);
  uint32_t committed = 0;
  int rolledBack = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = tooltest::StartChild([&] {
      close(fds[0]);
      return GroupWriter(base, fds[1], 500 + round);
    });
    close(fds[1]);
    const size_t wanted = 1 + static_cast<size_t>(round % 5);
    std::vector<uint32_t> counts;
    std::string partial;
    auto take = [&](const char* bytes, size_t n) {
      partial.append(bytes, n);
      for (; partial.size() >= sizeof(uint32_t); partial.erase(0, sizeof(uint32_t))) {
        uint32_t c;
        std::memcpy(&c, partial.data(), sizeof c);
        counts.push_back(c);
      }
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (counts.size() < wanted && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[64];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      take(buffer, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status = tooltest::WaitChild(child, 30);
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) take(buffer, static_cast<size_t>(n));
    close(fds[0]);
    ASSERT_EQ(status, 128 + SIGKILL) << "the writer ended by itself (its failure code) before it was killed";
    ASSERT_GE(counts.size(), wanted);
    committed = counts.back();
    rolledBack += testsupport::Exists(base + ".TJR") ? 1 : 0;

    std::unique_ptr<xbase::Table> table;
    xbase::Status open = xbase::Table::Open(base, &table);
    ASSERT_TRUE(open.ok()) << open.message();
    EXPECT_FALSE(testsupport::Exists(base + ".TJR"));
    // The group being committed when the kill came may have made it.
    const uint32_t count = table->RecCount();
    ASSERT_TRUE(count == committed || count == committed + kGroup)
        << count << " records, " << committed << " committed";
    for (uint32_t first = 1; first <= count; first += kGroup)
      for (uint32_t recno = first; recno < first + kGroup; ++recno) {
        ASSERT_TRUE(table->Go(recno).ok());
        ASSERT_EQ(table->GetField("SEARCH").Text(), "group of " + std::to_string(first))
            << "record " << recno;
      }
    xbase::Status check = table->Check();
    ASSERT_TRUE(check.ok()) << check.message();
  }
  // Most kills come in the middle of a group, and leave its journal to be rolled back.
  EXPECT_GT(rolledBack, 5);
}

}  // namespace
