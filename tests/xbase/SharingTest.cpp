// Two handles on one table (each with its own locks, as two processes have): changes
// made through one are seen by the other, and pack waits for the table to itself.
// Also the separate one-tag index with a filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/Table.h"

using xbase::IndexFile;
using xbase::SeekResult;
using xbase::Status;
using xbase::Table;

namespace {

void Add(Table* t, const std::string& name, long n) {
  ASSERT_OK(t->AppendStart());
  ASSERT_OK(t->GetField("NAME").Assign(name));
  ASSERT_OK(t->GetField("N").AssignInt(n));
  ASSERT_OK(t->Append());
}

std::vector<std::string> Names(Table* t) {
  std::vector<std::string> names;
  EXPECT_TRUE(t->Top().ok());
  while (!t->Eof()) {
    names.push_back(t->GetField("NAME").Text());
    bool atEnd = false;
    EXPECT_TRUE(t->Skip(1, &atEnd).ok());
  }
  return names;
}

TEST(Sharing, EachHandleSeesTheOthersChanges) {
  std::string base = testsupport::MakeTempDir("share") + "/SHARED";
  std::unique_ptr<Table> a, b;
  ASSERT_OK(Table::Create(base, {{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}},
                          {{"NAME_TAG", "NAME", "", false, false}}, &a));
  for (int i = 0; i < 200; ++i) Add(a.get(), "n" + std::to_string(1000 + i), i);
  ASSERT_OK(Table::Open(base, &b));
  ASSERT_OK(b->SelectTag(b->FindTag("NAME_TAG")));
  EXPECT_EQ(Names(b.get()).size(), 200u);
  // An append and a key change through a: b's next seek and walk see both.
  Add(a.get(), "a first", 1);
  ASSERT_OK(a->Go(5));
  ASSERT_OK(a->GetField("NAME").Assign("zz last"));
  ASSERT_OK(a->Flush());
  EXPECT_EQ(b->RecCount(), 201u);
  SeekResult result;
  ASSERT_OK(b->Seek("zz", &result));
  EXPECT_EQ(result, SeekResult::kFound);
  EXPECT_EQ(b->RecNo(), 5u);
  std::vector<std::string> names = Names(b.get());
  ASSERT_EQ(names.size(), 201u);
  EXPECT_EQ(names.front(), "a first");
  EXPECT_EQ(names.back(), "zz last");
  // Changes through b reach a in turn, and the index stays whole.
  ASSERT_OK(b->Go(7));
  ASSERT_OK(b->Delete());
  Add(b.get(), "b added", 2);
  ASSERT_OK(a->Go(7));
  EXPECT_TRUE(a->Deleted());
  EXPECT_EQ(a->RecCount(), 202u);
  ASSERT_OK(a->Check());
  // Pack needs the table alone.
  Status s = a->Pack();
  EXPECT_EQ(s.code(), xbase::kErrLocked);
  EXPECT_EQ(a->RecCount(), 202u);
  ASSERT_OK(b->Close());
  ASSERT_OK(a->Pack());
  EXPECT_EQ(a->RecCount(), 201u);
  ASSERT_OK(a->Check());
}

// A walk under a read hold sees one state of the table: another handle's change waits
// until the hold ends, and the next walk sees it, though the first one read records ahead.
TEST(Sharing, AHeldWalkSeesOneStateAndTheNextSeesTheChange) {
  std::string base = testsupport::MakeTempDir("hold") + "/HELD";
  std::unique_ptr<Table> a, b;
  ASSERT_OK(Table::Create(base, {{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}},
                          {{"NAME_TAG", "NAME", "", false, false}}, &a));
  for (int i = 0; i < 3000; ++i) Add(a.get(), "n" + std::to_string(10000 + i), i);
  ASSERT_OK(Table::Open(base, &b));
  auto walk = [](Table* t, bool recordOrder) {  // the names in one order, under a hold
    EXPECT_TRUE(t->SelectTag(recordOrder ? nullptr : t->FindTag("NAME_TAG")).ok());
    EXPECT_TRUE(t->HoldReading().ok());
    std::vector<std::string> names = Names(t);
    t->ReleaseReading();
    return names;
  };
  for (bool recordOrder : {true, false}) {
    SCOPED_TRACE(recordOrder ? "record order" : "tag order");
    ASSERT_OK(a->HoldReading());
    ASSERT_OK(a->SelectTag(nullptr));
    ASSERT_OK(a->Go(1));
    bool atEnd = false;
    for (int i = 1; i < 1499; ++i) ASSERT_OK(a->Skip(1, &atEnd));  // in order: records are read ahead
    std::atomic<bool> changed{false};
    std::thread writer([&] {
      EXPECT_TRUE(b->Go(1500).ok());
      EXPECT_TRUE(b->GetField("NAME").Assign("changed").ok());
      EXPECT_TRUE(b->Flush().ok());
      changed = true;
    });
    // The change waits while the hold lasts; meanwhile the record reads as it was.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(changed);
    ASSERT_OK(a->Go(1500));
    EXPECT_NE(a->GetField("NAME").Text(), "changed");
    // This handle cannot change the table while it holds it, and a refused change is not
    // written later either, over the other handle's.
    EXPECT_EQ(a->Delete().code(), xbase::kErrUsage);
    EXPECT_EQ(a->GetField("N").AssignInt(7).code(), xbase::kErrUsage);
    a->ReleaseReading();
    writer.join();
    EXPECT_TRUE(changed);
    const std::vector<std::string> names = walk(a.get(), recordOrder);
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "changed"), 1);
    ASSERT_OK(b->Go(1500));
    ASSERT_OK(b->GetField("NAME").Assign("n" + std::to_string(10000 + 1499)));
    ASSERT_OK(b->Flush());
  }
  ASSERT_OK(a->Check());
}

// Records read in blocks (in a tag's order, in record order, by a seek) are read again once
// another handle changed the table, though the change touched no key: by the next hold and
// by the next call outside one.
TEST(Sharing, RecordsReadInBlocksFollowAnotherHandlesChanges) {
  std::string base = testsupport::MakeTempDir("blocks") + "/BLOCKS";
  std::unique_ptr<Table> a, b;
  ASSERT_OK(Table::Create(base, {{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}},
                          {{"NAME_TAG", "NAME", "", false, false}}, &a));
  ASSERT_OK(a->BeginGroup());
  for (int i = 0; i < 3000; ++i) Add(a.get(), "n" + std::to_string(10000 + (i * 7919) % 3000), i);
  ASSERT_OK(a->CommitGroup());
  ASSERT_OK(Table::Open(base, &b));
  // N of every record, walked under a hold.
  auto numbers = [&](bool recordOrder) {
    std::vector<long> byRecord(3001, -1);
    EXPECT_TRUE(b->SelectTag(recordOrder ? nullptr : b->FindTag("NAME_TAG")).ok());
    EXPECT_TRUE(b->HoldReading().ok());
    EXPECT_TRUE(b->Top().ok());
    while (!b->Eof()) {
      byRecord[b->RecNo()] = b->GetField("N").Int();
      bool atEnd = false;
      EXPECT_TRUE(b->Skip(1, &atEnd).ok());
    }
    b->ReleaseReading();
    return byRecord;
  };
  for (bool recordOrder : {false, true}) {
    SCOPED_TRACE(recordOrder ? "record order" : "tag order");
    EXPECT_EQ(numbers(recordOrder)[1500], 1499);
    ASSERT_OK(a->BeginGroup());
    for (uint32_t recno : {10u, 1500u, 2999u}) {
      ASSERT_OK(a->Go(recno));
      ASSERT_OK(a->GetField("N").AssignInt(recno + 40000));
    }
    ASSERT_OK(a->CommitGroup());
    std::vector<long> after = numbers(recordOrder);
    EXPECT_EQ(after[10], 40010);
    EXPECT_EQ(after[1500], 41500);
    EXPECT_EQ(after[2999], 42999);
    EXPECT_EQ(after[11], 10);
    for (uint32_t recno : {10u, 1500u, 2999u}) {
      ASSERT_OK(a->Go(recno));
      ASSERT_OK(a->GetField("N").AssignInt(recno - 1));
      ASSERT_OK(a->Flush());
    }
  }
  // A seek outside any hold, before and after a change of the record it finds.
  ASSERT_OK(b->SelectTag(b->FindTag("NAME_TAG")));
  ASSERT_OK(a->Go(1500));
  const std::string name = a->GetField("NAME").Text();
  SeekResult result;
  ASSERT_OK(b->Seek(name, &result));
  EXPECT_EQ(b->GetField("N").Int(), 1499);
  ASSERT_OK(a->GetField("N").AssignInt(777));
  ASSERT_OK(a->Flush());
  ASSERT_OK(b->Seek(name, &result));
  EXPECT_EQ(result, SeekResult::kFound);
  EXPECT_EQ(b->GetField("N").Int(), 777);
}

TEST(Sharing, SeparateIndexHoldsTheFilteredRecords) {
  std::string dir = testsupport::MakeTempDir("separate");
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(dir + "/DATA", {{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}},
                          {{"NAME_TAG", "NAME", "", false, false}}, &t));
  for (int i = 0; i < 100; ++i) Add(t.get(), "name" + std::to_string(100 - i), i);
  std::unique_ptr<IndexFile> index;
  ASSERT_OK(IndexFile::Create(t.get(), dir + "/~RP0001.CDX",
                              {"REPORT", "NAME", "N # 3 .AND. N < 10", false, false}, &index));
  std::unique_ptr<IndexFile> again;  // the file exists: refused
  EXPECT_EQ(
      IndexFile::Create(t.get(), dir + "/~RP0001.CDX", {"REPORT", "NAME", "", false, false}, &again).code(),
      xbase::kErrOpen);
  ASSERT_NE(index, nullptr);
  ASSERT_OK(t->SelectTag(index->GetTag()));
  std::vector<std::string> names = Names(t.get());
  // N 0..9 without 3, ordered by name: name100 (N 0), name91 (N 9), name92 ...
  std::vector<std::string> want = {"name100", "name91", "name92", "name93", "name94",
                                   "name95",  "name96", "name98", "name99"};
  EXPECT_EQ(names, want);
  // The open index follows later changes.
  Add(t.get(), "name0", 5);
  ASSERT_OK(t->Go(2));
  ASSERT_OK(t->GetField("N").AssignInt(50));
  ASSERT_OK(t->Flush());
  names = Names(t.get());
  want = {"name0", "name100", "name91", "name92", "name93", "name94", "name95", "name96", "name98"};
  EXPECT_EQ(names, want);
  ASSERT_OK(t->Check());
  index.reset();
  EXPECT_EQ(t->SelectedTag(), nullptr);
  EXPECT_EQ(Names(t.get()).size(), 101u);
}

}  // namespace
