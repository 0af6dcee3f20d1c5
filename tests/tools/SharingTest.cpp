// Processes sharing one table: two appending at the same time (every record of both
// arrives once, and the index agrees with the table afterwards), one editing keys while
// another appends, and readers opening the table over and over while a writer appends.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/tools/ProcessHelpers.h"
#include "tests/tools/ToolTables.h"

namespace {

constexpr int kPerChild = 150;

int Appender(const std::string& base, const std::string& subject) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  std::vector<tooltest::Row> rows = tooltest::MakeRows(kPerChild, 0, subject.size());
  for (int i = 0; i < kPerChild; ++i) {
    tooltest::Row row = rows[i];
    row.subject = subject;
    row.search = "seq " + std::to_string(i);
    // The lock may be held by the other writer for a moment: try again.
    xbase::Status s;
    for (int attempt = 0; attempt < 200; ++attempt) {
      s = table->AppendStart();
      if (s.ok()) s = tooltest::AssignRow(table.get(), row);
      if (s.ok()) s = table->Append();
      if (s.kind() != xbase::Status::Kind::kLocked) break;
      usleep(1000);
    }
    if (!s.ok()) return 4;
  }
  return table->Close().ok() ? 0 : 5;
}

TEST(TwoWriters, AppendConcurrentlyWithoutLoss) {
  std::string dir = testsupport::MakeTempDir("sharing");
  std::string base = dir + "/SHARED";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, {}).ok());

  pid_t first = tooltest::StartChild([&] { return Appender(base, "Child A"); });
  pid_t second = tooltest::StartChild([&] { return Appender(base, "Child B"); });
  EXPECT_EQ(tooltest::WaitChild(first, 120), 0);
  EXPECT_EQ(tooltest::WaitChild(second, 120), 0);

  std::unique_ptr<xbase::Table> table;
  ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
  ASSERT_EQ(table->RecCount(), 2u * kPerChild);
  std::set<std::string> seen;
  for (uint32_t recno = 1; recno <= table->RecCount(); ++recno) {
    ASSERT_TRUE(table->Go(recno).ok());
    std::string identity = table->GetField("SUBJECT").Text() + "/" + table->GetField("SEARCH").Text();
    EXPECT_TRUE(seen.insert(identity).second) << "twice: " << identity;
  }
  EXPECT_EQ(seen.size(), 2u * kPerChild);
  xbase::Status check = table->Check();
  EXPECT_TRUE(check.ok()) << check.message();
  ASSERT_TRUE(table->Close().ok());

  testsupport::ProcessResult run = tooltest::RunTrawlDb({"check", base});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  testsupport::ProcessResult tags = tooltest::RunTrawlDb({"tags", base});
  for (const std::string& line : tooltest::Lines(tags.out)) {
    std::vector<std::string> columns = tooltest::SplitTabs(line);
    if (columns.size() >= 5 && columns[0] != "TAG") {
      EXPECT_EQ(columns[4], std::to_string(2 * kPerChild)) << line;
    }
  }
}

// Changes the key fields of the first records again and again while another process
// appends: both processes update the same trees.
constexpr int kEdited = 40;
constexpr int kEditRounds = 5;

int Editor(const std::string& base) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  for (int round = 0; round < kEditRounds; ++round) {
    for (uint32_t recno = 1; recno <= kEdited; ++recno) {
      xbase::Status s;
      for (int attempt = 0; attempt < 200; ++attempt) {
        s = table->Go(recno);
        if (s.ok())
          s = table->GetField("TITLE").Assign("edit " + std::to_string(round) + " of " +
                                              std::to_string(recno));
        if (s.ok()) s = table->Flush();
        if (s.kind() != xbase::Status::Kind::kLocked) break;
        usleep(1000);
      }
      if (!s.ok()) return 4;
    }
  }
  return table->Close().ok() ? 0 : 5;
}

TEST(TwoWriters, OneEditsKeysWhileTheOtherAppends) {
  std::string dir = testsupport::MakeTempDir("sharing-edit");
  std::string base = dir + "/EDITED";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, tooltest::MakeRows(kEdited, 0, 8)).ok());

  pid_t appender = tooltest::StartChild([&] { return Appender(base, "Child A"); });
  pid_t editor = tooltest::StartChild([&] { return Editor(base); });
  EXPECT_EQ(tooltest::WaitChild(appender, 120), 0);
  EXPECT_EQ(tooltest::WaitChild(editor, 120), 0);

  std::unique_ptr<xbase::Table> table;
  ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
  ASSERT_EQ(table->RecCount(), static_cast<uint32_t>(kEdited + kPerChild));
  for (uint32_t recno = 1; recno <= kEdited; ++recno) {
    ASSERT_TRUE(table->Go(recno).ok());
    EXPECT_EQ(table->GetField("TITLE").Text(),
              "edit " + std::to_string(kEditRounds - 1) + " of " + std::to_string(recno));
  }
  std::set<std::string> appended;
  for (uint32_t recno = kEdited + 1; recno <= table->RecCount(); ++recno) {
    ASSERT_TRUE(table->Go(recno).ok());
    appended.insert(table->GetField("SEARCH").Text());
  }
  EXPECT_EQ(appended.size(), static_cast<size_t>(kPerChild));
  xbase::Status check = table->Check();
  EXPECT_TRUE(check.ok()) << check.message();
  ASSERT_TRUE(table->Close().ok());
  testsupport::ProcessResult run = tooltest::RunTrawlDb({"check", base});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Opens the table again and again until the writer is done, as a second program does; a
// failed open is handled as the program handles a damaged index: the table is opened alone
// and its index rebuilt. Exits with the number of failed opens (at most 100).
int Reopener(const std::string& base, pid_t writer) {
  int failed = 0;
  while (kill(writer, 0) == 0) {  // until the test has reaped the writer
    std::unique_ptr<xbase::Table> table;
    if (xbase::Table::Open(base, &table).ok()) continue;
    ++failed;
    if (xbase::Table::OpenWithoutIndex(base, &table).ok()) (void)table->CreateIndex(trawldb::ResultsTags());
  }
  return std::min(failed, 100);
}

TEST(ReaderAndWriter, OpensNeverSeeAHalfWrittenChange) {
  std::string dir = testsupport::MakeTempDir("sharing-open");
  std::string base = dir + "/OPENED";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, {}).ok());

  pid_t writer = tooltest::StartChild([&] { return Appender(base, "Child A"); });
  pid_t reader = tooltest::StartChild([&] { return Reopener(base, writer); });
  EXPECT_EQ(tooltest::WaitChild(writer, 120), 0);
  EXPECT_EQ(tooltest::WaitChild(reader, 120), 0) << "opens that failed while the writer appended";

  testsupport::ProcessResult run = tooltest::RunTrawlDb({"check", base});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  testsupport::ProcessResult dump = tooltest::RunTrawlDb({"dump", base, "--tag", "ALL_TAG"});
  EXPECT_EQ(tooltest::DumpRecordNumbers(dump.out).size(), static_cast<size_t>(kPerChild)) << dump.err;
}

// Until stopPath exists: appends (up to 300 records), changes keys, deletes and recalls.
int BusyWriter(const std::string& base, const std::string& stopPath) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  std::vector<tooltest::Row> rows = tooltest::MakeRows(64, 0, 5);
  for (uint32_t seq = 0; access(stopPath.c_str(), F_OK) != 0; ++seq) {
    const uint32_t count = table->RecCount();
    if (count < 300) {
      tooltest::Row row = rows[seq % rows.size()];
      row.search = "seq " + std::to_string(seq);
      if (!table->AppendStart().ok() || !tooltest::AssignRow(table.get(), row).ok() || !table->Append().ok())
        return 4;
    }
    if (!table->Go(1 + seq * 7 % count).ok() ||
        !table->GetField("TITLE").Assign("edited " + std::to_string(seq)).ok())
      return 5;
    if (!table->Go(1 + seq * 11 % count).ok() || !(seq % 2 ? table->Delete() : table->Recall()).ok())
      return 6;
  }
  return table->Close().ok() ? 0 : 7;
}

// What trawl-db reports while another process writes is what the files hold: no damage.
TEST(ReaderAndWriter, ToolsReportNoDamageThatIsNotThere) {
  std::string dir = testsupport::MakeTempDir("sharing-tools");
  std::string base = dir + "/BUSY";
  ASSERT_TRUE(tooltest::CreateResultsTable(base, tooltest::MakeRows(50, 0, 4)).ok());
  const std::string stop = dir + "/stop";
  pid_t writer = tooltest::StartChild([&] { return BusyWriter(base, stop); });
  const std::vector<std::vector<std::string>> commands = {{"dump", base, "--tag", "ALL_TAG"},
                                                          {"tags", base},
                                                          {"check", base},
                                                          {"dump", base, "--tag", "URL_TAG"}};
  for (int round = 0; round < 6; ++round) {
    for (const std::vector<std::string>& command : commands) {
      testsupport::ProcessResult run = tooltest::RunTrawlDb(command);
      EXPECT_EQ(run.exitCode, 0) << command[0] << " " << command.back() << ": " << run.err;
    }
  }
  testsupport::WriteFile(stop, "");
  EXPECT_EQ(tooltest::WaitChild(writer, 120), 0);
  testsupport::ProcessResult check = tooltest::RunTrawlDb({"check", base});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

// Opens the table, reads a few records and closes it, over and over until stopPath exists;
// writes a byte to ready after its first round.
int ComingAndGoing(const std::string& base, const std::string& stopPath, int ready) {
  for (bool first = true; access(stopPath.c_str(), F_OK) != 0; first = false) {
    std::unique_ptr<xbase::Table> table;
    if (!xbase::Table::Open(base, &table).ok()) return 3;
    if (!table->SelectTag(table->FindTag("TITL_TAG")).ok() || !table->Top().ok()) return 4;
    for (int i = 0; i < 5 && !table->Eof(); ++i)
      if (!table->Skip(1, nullptr).ok()) return 5;
    if (!table->Close().ok()) return 6;
    if (first && write(ready, "r", 1) != 1) return 7;
  }
  return 0;
}

// Pack and reindex need the table alone: they get it while readers keep opening and closing
// it, since newcomers wait while one of them waits for the table; and no reader opening
// meanwhile sees the packed table with the old index.
TEST(ReaderAndWriter, PackAndReindexGetTheTableWhileReadersComeAndGo) {
  std::string dir = testsupport::MakeTempDir("sharing-pack");
  std::string base = dir + "/PACKED";
  const std::vector<tooltest::Row> rows = tooltest::MakeRows(200, 4, 6);
  ASSERT_TRUE(tooltest::CreateResultsTable(base, rows).ok());
  const std::string stop = dir + "/stop";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> readers;
  for (int i = 0; i < 3; ++i)
    readers.push_back(tooltest::StartChild([&] { return ComingAndGoing(base, stop, ready[1]); }));
  for (int i = 0; i < 3; ++i) {
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "a reader did not get going";
  }
  {
    std::unique_ptr<xbase::Table> table;
    ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
    for (uint32_t round = 0; round < 4; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      xbase::Status pack = table->Pack();
      EXPECT_TRUE(pack.ok()) << pack.message();
      EXPECT_EQ(table->RecCount(), 150u - 10 * round);
      xbase::Status reindex = table->Reindex();
      EXPECT_TRUE(reindex.ok()) << reindex.message();
      for (uint32_t recno = 1; recno <= 10; ++recno)
        ASSERT_TRUE(table->Go(recno).ok() && table->Delete().ok());
    }
  }
  testsupport::WriteFile(stop, "");
  for (pid_t reader : readers) EXPECT_EQ(tooltest::WaitChild(reader, 60), 0);
  close(ready[0]);
  close(ready[1]);
  testsupport::ProcessResult check = tooltest::RunTrawlDb({"check", base});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

}  // namespace
