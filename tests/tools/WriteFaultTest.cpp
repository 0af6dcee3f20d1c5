// A writer that dies right before its Nth write to disk, for N = 1, 2, 3 ... until the
// operation completes: the deterministic counterpart of the SIGKILL test. Every write the
// engine makes goes through pwrite, which this test program replaces with a counting one;
// the child ends at the chosen write as if killed there. After each death the table must
// open, hold every record it held before (and, for a pack, every live record), and
// trawl-db check must pass or report; after trawl-db reindex it must pass.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/tools/ProcessHelpers.h"
#include "tests/tools/ToolTables.h"

namespace {

int g_writesLeft = -1;  // -1: never die
constexpr int kDied = 77;

}  // namespace

// Replaces the C library's pwrite for the whole program (the engine is linked in).
extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (g_writesLeft >= 0 && g_writesLeft-- == 0) _exit(kDied);
  return static_cast<ssize_t>(syscall(SYS_pwrite64, fd, buffer, size, offset));
}

namespace {

using tooltest::Row;

enum class Operation { kAppend, kChangeKeys, kPack, kReindex };

struct FaultCase {
  const char* name;
  Operation operation;
  int startRows;  // records in the table before the operation
};

// What the child does once its writes are counted.
int RunOperation(const std::string& base, Operation operation) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  xbase::Status s;
  switch (operation) {
    case Operation::kAppend:
      for (const Row& row : tooltest::MakeRows(12, 0, 99)) {
        Row r = row;
        r.search = "new " + r.search;
        if (!(s = table->AppendStart()).ok() || !(s = tooltest::AssignRow(table.get(), r)).ok() ||
            !(s = table->Append()).ok())
          return 4;
      }
      break;
    case Operation::kChangeKeys:
      for (uint32_t recno : {2u, 9u, 17u, 30u}) {
        if (!(s = table->Go(recno)).ok()) return 4;
        if (!(s = table->GetField("TITLE").Assign("changed title " + std::to_string(recno))).ok()) return 4;
        if (!(s = table->GetField("SUBJECT").Assign("Astronomy")).ok()) return 4;
      }
      if (!(s = table->Go(5)).ok() || !(s = table->Delete()).ok()) return 4;
      break;
    case Operation::kPack:
      if (!(s = table->Pack()).ok()) return 4;
      break;
    case Operation::kReindex:
      if (!(s = table->Reindex()).ok()) return 4;
      break;
  }
  return table->Close().ok() ? 0 : 5;
}

// The SEARCH field identifies a record: "Search N #recno" as first written.
std::vector<Row> StartRows(int count) {
  std::vector<Row> rows = tooltest::MakeRows(count, 4, 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].search = "id " + std::to_string(i + 1);
  return rows;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class WriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteFault, EveryStopLeavesARepairableTable) {
  const FaultCase& c = GetParam();
  std::string goodDir = testsupport::MakeTempDir(std::string("fault-good-") + c.name);
  const std::vector<Row> rows = StartRows(c.startRows);
  ASSERT_TRUE(tooltest::CreateResultsTable(goodDir + "/FAULT", rows).ok());
  const std::string goodDbf = testsupport::ReadFile(goodDir + "/FAULT.DBF");
  const std::string goodCdx = testsupport::ReadFile(goodDir + "/FAULT.CDX");

  bool completed = false;
  for (int stopAt = 0; stopAt < 5000 && !completed; ++stopAt) {
    SCOPED_TRACE("stopped before write " + std::to_string(stopAt + 1));
    std::string dir = testsupport::MakeTempDir(std::string("fault-") + c.name);
    std::string base = dir + "/FAULT";
    testsupport::WriteFile(base + ".DBF", goodDbf);
    testsupport::WriteFile(base + ".CDX", goodCdx);
    pid_t child = tooltest::StartChild([&] {
      g_writesLeft = stopAt;
      return RunOperation(base, c.operation);
    });
    int status = tooltest::WaitChild(child, 60);
    if (status == 0) {
      completed = true;
    } else {
      ASSERT_EQ(status, kDied) << "the operation failed on its own";
    }

    std::unique_ptr<xbase::Table> table;
    xbase::Status open = xbase::Table::Open(base, &table);
    EXPECT_TRUE(open.ok()) << "the table does not open with its index: " << open.message();
    if (!open.ok()) {
      ASSERT_TRUE(xbase::Table::OpenWithoutIndex(base, &table).ok());
    }
    // Which records must be there: all of them, but a completed (or partly done) pack
    // may have dropped the deleted ones and renumbered the rest.
    std::set<std::string> present;
    for (uint32_t recno = 1; recno <= table->RecCount(); ++recno) {
      ASSERT_TRUE(table->Go(recno).ok());
      present.insert(table->GetField("SEARCH").Text());
    }
    ASSERT_TRUE(table->Close().ok());
    for (const Row& row : rows) {
      if (c.operation == Operation::kPack && row.deleted) continue;
      EXPECT_TRUE(present.count(row.search)) << row.search << " is lost";
    }

    testsupport::ProcessResult check = tooltest::RunTrawlDb({"check", base});
    ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 1) << check.exitCode << " " << check.err;
    if (completed) {
      EXPECT_EQ(check.exitCode, 0) << check.err;
    }
    testsupport::ProcessResult reindex = tooltest::RunTrawlDb({"reindex", base});
    ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
    check = tooltest::RunTrawlDb({"check", base});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(completed) << "the operation never completed";
}

INSTANTIATE_TEST_SUITE_P(Operations, WriteFault,
                         // Appending to a small table makes every tree grow new levels.
                         ::testing::Values(FaultCase{"Append", Operation::kAppend, 3},
                                           FaultCase{"ChangeKeys", Operation::kChangeKeys, 40},
                                           FaultCase{"Pack", Operation::kPack, 40},
                                           FaultCase{"Reindex", Operation::kReindex, 40}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
