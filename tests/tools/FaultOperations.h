// The changes the fault tests interrupt (a process stopped before a write, a disk call
// that fails): each runs over an open results table made by StartRows and gives the first
// failure.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/ToolTables.h"

namespace tooltest {

enum class Operation { kAppend, kChangeKeys, kPack, kReindex };

// count results, every fourth deleted; the SEARCH field names each one ("id N").
inline std::vector<Row> StartRows(int count) {
  std::vector<Row> rows = MakeRows(count, 4, 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].search = "id " + std::to_string(i + 1);
  return rows;
}

// Appends 12 records; changes the keys of records 2, 9, 17 and 30 and deletes record 5
// (the table needs 30 records); packs; or reindexes. Ends with a flush.
inline xbase::Status RunOperation(xbase::Table* table, Operation operation) {
  xbase::Status s;
  switch (operation) {
    case Operation::kAppend:
      for (const Row& row : MakeRows(12, 0, 99)) {
        Row r = row;
        r.search = "new " + r.search;
        if (!(s = table->AppendStart()).ok() || !(s = AssignRow(table, r)).ok() ||
            !(s = table->Append()).ok())
          return s;
      }
      break;
    case Operation::kChangeKeys:
      for (uint32_t recno : {2u, 9u, 17u, 30u}) {
        if (!(s = table->Go(recno)).ok()) return s;
        if (!(s = table->GetField("TITLE").Assign("changed title " + std::to_string(recno))).ok()) return s;
        if (!(s = table->GetField("SUBJECT").Assign("Astronomy")).ok()) return s;
      }
      if (!(s = table->Go(5)).ok() || !(s = table->Delete()).ok()) return s;
      break;
    case Operation::kPack:
      s = table->Pack();
      break;
    case Operation::kReindex:
      s = table->Reindex();
      break;
  }
  if (!s.ok()) return s;
  return table->Flush();
}

// After a fault in the middle of an operation: the table at base opens with its index
// and holds every record of rows (but for the deleted ones when a pack may have dropped
// them), and its index agrees with it: trawl-db check passes (the open repaired an index
// a change was left unfinished in), and so it does after trawl-db reindex. The open has
// removed the files an interrupted pack or rebuild left beside the table.
inline void ExpectRepairable(const std::string& base, const std::vector<Row>& rows, bool packMayDrop) {
  std::unique_ptr<xbase::Table> table;
  xbase::Status open = xbase::Table::Open(base, &table);
  EXPECT_TRUE(open.ok()) << "the table does not open with its index: " << open.message();
  if (!open.ok()) {
    ASSERT_TRUE(xbase::Table::OpenWithoutIndex(base, &table).ok());
  }
  // What an interrupted pack or rebuild wrote beside the table is gone once it is opened.
  const std::filesystem::path dir = std::filesystem::path(base).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".pack") == std::string::npos && name.find(".new") == std::string::npos)
        << name << " was left behind";
  }
  std::set<std::string> present;
  for (uint32_t recno = 1; recno <= table->RecCount(); ++recno) {
    ASSERT_TRUE(table->Go(recno).ok());
    present.insert(table->GetField("SEARCH").Text());
  }
  ASSERT_TRUE(table->Close().ok());
  for (const Row& row : rows) {
    if (packMayDrop && row.deleted) continue;
    EXPECT_TRUE(present.count(row.search)) << row.search << " is lost";
  }

  testsupport::ProcessResult check = RunTrawlDb({"check", base});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  testsupport::ProcessResult reindex = RunTrawlDb({"reindex", base});
  ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
  check = RunTrawlDb({"check", base});
  ASSERT_EQ(check.exitCode, 0) << check.err;
}

}  // namespace tooltest
