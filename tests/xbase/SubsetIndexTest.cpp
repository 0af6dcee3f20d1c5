// Work over part of a table: the record numbers of a tag's key range, and a separate index
// built over listed records only (in blocks, with gaps between them, with records an open
// group holds), set against what a walk of the whole table gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/Table.h"

using xbase::IndexFile;
using xbase::Status;
using xbase::Table;

namespace {

// Record i's status: runs of New, Old and Modified records of every length, some records
// of a status the program never writes.
char StatusOf(int i) {
  if (i % 97 == 0) return 'X';
  return "NOOOMOONROOOOOOO"[(i * 7 + i / 300) % 16];
}

std::string TitleOf(int i) { return "Title " + std::to_string((i * 7919) % 4001); }

class SubsetIndexTest : public ::testing::Test {
 protected:
  // Records 590 bytes long, so that a few thousand of them run over several blocks.
  void SetUp() override {
    m_base = testsupport::MakeTempDir("subset") + "/T";
    ASSERT_OK(Table::Create(
        m_base, {{"TITLE", 'C', 80, 0}, {"STAT", 'C', 1, 0}, {"PAD1", 'C', 254, 0}, {"PAD2", 'C', 254, 0}},
        {{"STAT_TAG", "STAT", "", false, false}}, &m_table));
    ASSERT_OK(m_table->BeginGroup());
    for (int i = 1; i <= kRecords; ++i) Append(i);
    ASSERT_OK(m_table->CommitGroup());
  }
  void Append(int i) {
    ASSERT_OK(m_table->AppendStart());
    ASSERT_OK(m_table->GetField("TITLE").Assign(TitleOf(i)));
    ASSERT_OK(m_table->GetField("STAT").Assign(std::string(1, StatusOf(i))));
    ASSERT_OK(m_table->Append());
  }
  std::vector<uint32_t> Walk(xbase::Tag* tag) {
    std::vector<uint32_t> order;
    EXPECT_TRUE(m_table->SelectTag(tag).ok());
    bool atEnd = false;
    for (Status s = m_table->Top(); s.ok() && !m_table->Eof() && !atEnd; s = m_table->Skip(1, &atEnd))
      order.push_back(m_table->RecNo());
    EXPECT_TRUE(m_table->SelectTag(nullptr).ok());
    return order;
  }
  // The records of statuses from `from` up to `to`, as a walk of every record finds them.
  std::vector<uint32_t> Expected(char from, char to) {
    std::vector<uint32_t> records;
    for (uint32_t r = 1; r <= m_table->RecCount(); ++r) {
      EXPECT_TRUE(m_table->Go(r).ok());
      const char stat = m_table->GetField("STAT").Char();
      if (stat >= from && (to == 0 || stat < to)) records.push_back(r);
    }
    std::stable_sort(records.begin(), records.end(),
                     [&](uint32_t a, uint32_t b) { return StatusAt(a) < StatusAt(b); });
    return records;
  }
  char StatusAt(uint32_t r) {
    EXPECT_TRUE(m_table->Go(r).ok());
    return m_table->GetField("STAT").Char();
  }

  static constexpr int kRecords = 3000;
  std::string m_base;
  std::unique_ptr<Table> m_table;
};

TEST_F(SubsetIndexTest, KeyRangesGiveTheirRecordsWithoutTheOthers) {
  xbase::Tag* stat = m_table->FindTag("STAT_TAG");
  struct Range {
    const char* from;
    const char* to;
  } ranges[] = {{"", "O"}, {"P", "R"}, {"S", ""}, {"N", "O"}, {"", ""}, {"Z", ""}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(std::string(range.from) + " to " + range.to);
    std::vector<uint32_t> records;
    ASSERT_OK(m_table->KeyRecords(stat, range.from, range.to, &records));
    EXPECT_EQ(records, Expected(*range.from, *range.to));
  }
  // A record changed and not yet written is found where its new key puts it.
  ASSERT_EQ(StatusAt(2), 'O');
  ASSERT_OK(m_table->GetField("STAT").Assign("N"));
  std::vector<uint32_t> records;
  ASSERT_OK(m_table->KeyRecords(stat, "N", "O", &records));
  EXPECT_NE(std::find(records.begin(), records.end(), 2u), records.end());
  // Only a tag of the table's own indexes.
  std::unique_ptr<Table> other;
  ASSERT_OK(Table::Create(testsupport::MakeTempDir("subset-other") + "/O", {{"STAT", 'C', 1, 0}},
                          {{"STAT_TAG", "STAT", "", false, false}}, &other));
  EXPECT_EQ(m_table->KeyRecords(other->FindTag("STAT_TAG"), "", "", &records).code(), xbase::kErrUsage);
}

// The subset index holds exactly the listed records that pass its filter, in its order:
// the order a full index gives them. Listed records lie in runs, alone, and far apart.
TEST_F(SubsetIndexTest, ASubsetIndexHoldsTheListedRecordsThatPassItsFilter) {
  std::vector<uint32_t> listed;
  ASSERT_OK(m_table->KeyRecords(m_table->FindTag("STAT_TAG"), "", "O", &listed));
  ASSERT_OK(m_table->KeyRecords(m_table->FindTag("STAT_TAG"), "P", "", &listed));
  listed.push_back(listed.front());  // named twice, held once
  const xbase::TagDef def{"REP_TAG", "TITLE", "STAT#'R'", false, false};
  std::unique_ptr<IndexFile> full, subset;
  const std::string dir = testsupport::MakeTempDir("subset-index");
  ASSERT_OK(IndexFile::Create(m_table.get(), dir + "/FULL.CDX", def, &full));
  ASSERT_OK(IndexFile::Create(m_table.get(), dir + "/SUBSET.CDX", def, listed, &subset));
  std::vector<uint32_t> expected;
  for (uint32_t r : Walk(full->GetTag()))
    if (StatusAt(r) != 'O') expected.push_back(r);
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(Walk(subset->GetTag()), expected);
  ASSERT_OK(m_table->Check());
  // A change to a record it lacks is no damage: the record joins it when it passes.
  const uint32_t old = Walk(full->GetTag()).front();
  ASSERT_EQ(StatusAt(old), 'O');
  ASSERT_OK(m_table->GetField("STAT").Assign("M"));
  ASSERT_OK(m_table->Flush());
  EXPECT_EQ(Walk(subset->GetTag()).front(), old);
  ASSERT_OK(m_table->Check());
  // Records far apart, each read on its own, and an empty list.
  std::vector<uint32_t> sparse{kRecords, 1, 1500, 1501, 2400};
  std::unique_ptr<IndexFile> far, none;
  ASSERT_OK(IndexFile::Create(m_table.get(), dir + "/FAR.CDX", {"REP_TAG", "TITLE", "", false, false}, sparse,
                              &far));
  std::sort(sparse.begin(), sparse.end(), [](uint32_t a, uint32_t b) {
    return TitleOf(static_cast<int>(a)) < TitleOf(static_cast<int>(b));
  });
  EXPECT_EQ(Walk(far->GetTag()), sparse);
  ASSERT_OK(IndexFile::Create(m_table.get(), dir + "/NONE.CDX", def, {}, &none));
  EXPECT_EQ(Walk(none->GetTag()), std::vector<uint32_t>{});
}

// Within a group, changed and appended records are read as the group holds them.
TEST_F(SubsetIndexTest, ASubsetIndexTakesTheRecordsOfAnOpenGroup) {
  ASSERT_OK(m_table->BeginGroup());
  ASSERT_OK(m_table->Go(2));
  ASSERT_OK(m_table->GetField("TITLE").Assign("A changed title"));
  Append(kRecords + 1);
  ASSERT_OK(m_table->GetField("TITLE").Assign("An appended title"));
  ASSERT_OK(m_table->Go(5));
  const std::vector<uint32_t> listed{kRecords + 1, 2, 5};
  std::unique_ptr<IndexFile> subset;
  ASSERT_OK(IndexFile::Create(m_table.get(), testsupport::MakeTempDir("subset-group") + "/G.CDX",
                              {"REP_TAG", "TITLE", "", false, false}, listed, &subset));
  EXPECT_EQ(Walk(subset->GetTag()), (std::vector<uint32_t>{2, kRecords + 1, 5}));
  ASSERT_OK(m_table->CommitGroup());
}

TEST_F(SubsetIndexTest, ARecordBeyondTheTableIsRefused) {
  const std::string dir = testsupport::MakeTempDir("subset-beyond");
  for (uint32_t beyond : {uint32_t{0}, uint32_t{kRecords + 1}}) {
    SCOPED_TRACE(beyond);
    std::unique_ptr<IndexFile> subset;
    const Status s = IndexFile::Create(m_table.get(), dir + "/B.CDX", {"REP_TAG", "TITLE", "", false, false},
                                       {1, beyond, 3}, &subset);
    EXPECT_EQ(s.code(), xbase::kErrUsage);
    EXPECT_NE(s.message().find("record " + std::to_string(beyond) + " is not in"), std::string::npos)
        << s.message();
    EXPECT_FALSE(subset);
    EXPECT_FALSE(testsupport::Exists(dir + "/B.CDX"));
  }
}

}  // namespace
