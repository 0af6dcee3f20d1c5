// A writer that dies right before its Nth write to disk, for N = 1, 2, 3 ... until the
// operation completes: the deterministic counterpart of the SIGKILL test. Every write the
// engine makes goes through pwrite, which this test program replaces with a counting one;
// the child ends at the chosen write as if killed there. After each death the table must
// open, hold every record it held before (and, for a pack, every live record), and agree
// with its index once opened: trawl-db check passes, before and after trawl-db reindex.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "tests/tools/FaultOperations.h"
#include "tests/tools/ProcessHelpers.h"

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

using tooltest::Operation;
using tooltest::Row;

struct FaultCase {
  const char* name;
  Operation operation;
  int startRows;  // records in the table before the operation
};

// What the child does once its writes are counted.
int RunOperation(const std::string& base, Operation operation) {
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 3;
  if (!tooltest::RunOperation(table.get(), operation).ok()) return 4;
  return table->Close().ok() ? 0 : 5;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class WriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteFault, EveryStopLeavesARepairableTable) {
  const FaultCase& c = GetParam();
  std::string goodDir = testsupport::MakeTempDir(std::string("fault-good-") + c.name);
  const std::vector<Row> rows = tooltest::StartRows(c.startRows);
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

    // A completed (or partly done) pack may have dropped the deleted records and renumbered
    // the rest.
    tooltest::ExpectRepairable(base, rows, c.operation == Operation::kPack);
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
