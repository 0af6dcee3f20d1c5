// A disk that fails: the Nth read, write or sync of an operation fails with EIO (once, or
// from then on), for N = 1, 2, 3 ... until the operation completes. Each failure must come
// back as a Status naming the file and the cause while the process goes on; afterwards the
// table opens, holds every record it held, and agrees with its index once opened (the
// open rebuilds an index a failed change was left unfinished in): trawl-db check passes,
// before and after trawl-db reindex.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/tools/FaultOperations.h"
#include "xbase/FileFaults.h"

namespace {

using tooltest::Operation;
using tooltest::Row;
using xbase::FileCall;

enum class Step { kOpen, kOperation };

struct DiskCase {
  const char* name;
  Step step;  // what runs while the disk fails: the open, or the operation on an open table
  Operation operation;
  FileCall call;
  bool persistent;
};

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

class DiskError : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskError, EveryFailureIsReportedAndRepairable) {
  const DiskCase& c = GetParam();
  const std::vector<Row> rows = tooltest::StartRows(30);
  std::string goodDir = testsupport::MakeTempDir(std::string("disk-good-") + c.name);
  ASSERT_TRUE(tooltest::CreateResultsTable(goodDir + "/DISK", rows).ok());
  const std::string goodDbf = testsupport::ReadFile(goodDir + "/DISK.DBF");
  const std::string goodCdx = testsupport::ReadFile(goodDir + "/DISK.CDX");
  const std::string cause = std::strerror(EIO);

  bool completed = false;
  for (uint64_t failing = 1; failing < 5000 && !completed; ++failing) {
    SCOPED_TRACE("call " + std::to_string(failing) + " fails");
    std::string dir = testsupport::MakeTempDir(std::string("disk-") + c.name);
    std::string base = dir + "/DISK";
    testsupport::WriteFile(base + ".DBF", goodDbf);
    testsupport::WriteFile(base + ".CDX", goodCdx);

    std::unique_ptr<xbase::Table> table;
    if (c.step == Step::kOperation) {
      ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
    }
    xbase::InjectFileFault(c.call, failing, c.persistent);
    xbase::Status s = c.step == Step::kOpen ? xbase::Table::Open(base, &table)
                                            : tooltest::RunOperation(table.get(), c.operation);
    const bool reached = xbase::FileCallsMade(c.call) >= failing;
    if (table) (void)table->Close();  // the process goes on and closes what it has
    xbase::ClearFileFaults();
    table.reset();

    if (!reached) {
      ASSERT_TRUE(s.ok()) << s.message();
      completed = true;
    } else {
      ASSERT_FALSE(s.ok()) << "the failed call was reported as success";
      EXPECT_NE(s.message().find("DISK."), std::string::npos) << s.message();
      EXPECT_NE(s.message().find(cause), std::string::npos) << s.message();
    }

    tooltest::ExpectRepairable(base, rows, c.step == Step::kOperation && c.operation == Operation::kPack);
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(completed) << "the operation never completed";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DiskError,
    ::testing::Values(
        DiskCase{"OpenRead", Step::kOpen, Operation::kAppend, FileCall::kRead, false},
        DiskCase{"AppendWrite", Step::kOperation, Operation::kAppend, FileCall::kWrite, false},
        DiskCase{"AppendWriteOn", Step::kOperation, Operation::kAppend, FileCall::kWrite, true},
        DiskCase{"AppendSync", Step::kOperation, Operation::kAppend, FileCall::kSync, false},
        DiskCase{"ChangeKeysRead", Step::kOperation, Operation::kChangeKeys, FileCall::kRead, false},
        DiskCase{"ChangeKeysWriteOn", Step::kOperation, Operation::kChangeKeys, FileCall::kWrite, true},
        DiskCase{"PackRead", Step::kOperation, Operation::kPack, FileCall::kRead, false},
        DiskCase{"PackWrite", Step::kOperation, Operation::kPack, FileCall::kWrite, false},
        DiskCase{"PackSync", Step::kOperation, Operation::kPack, FileCall::kSync, true},
        DiskCase{"ReindexWrite", Step::kOperation, Operation::kReindex, FileCall::kWrite, false},
        DiskCase{"ReindexSync", Step::kOperation, Operation::kReindex, FileCall::kSync, false}),
    [](const ::testing::TestParamInfo<DiskCase>& info) { return info.param.name; });

}  // namespace
