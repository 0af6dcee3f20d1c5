// The current-record model over the results schema: create, append, walk in record
// and tag order, seek, assign, delete, recall, pack, reindex, reopen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ResultsSchema.h"
#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/FileFaults.h"
#include "xbase/Table.h"

using xbase::Field;
using xbase::SeekResult;
using xbase::Status;
using xbase::Table;
using xbase::Tag;

namespace {

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

struct Row {
  std::string subject, search, title, url;
  long tagged;
};

Row MakeRow(int i) {
  // Few subjects and searches, many titles: long shared key prefixes, as real results have.
  return Row{"Subject " + std::to_string(i % 7), "Search " + std::to_string(i % 3),
             "Title " + std::to_string((i * 7919) % 1000) + " #" + std::to_string(i),
             "http://example.org/" + std::to_string(i), 1000000000L + (i * 37) % 5000};
}

void AppendRow(Table* t, const Row& r) {
  ASSERT_OK(t->AppendStart());
  ASSERT_OK(t->GetField("DATETIME").AssignInt(r.tagged));
  ASSERT_OK(t->GetField("MODIFIED").AssignInt(r.tagged));
  ASSERT_OK(t->GetField("TAGGED").AssignInt(r.tagged));
  ASSERT_OK(t->GetField("SUBJECT").Assign(r.subject));
  ASSERT_OK(t->GetField("SEARCH").Assign(r.search));
  ASSERT_OK(t->GetField("TITLE").Assign(r.title));
  ASSERT_OK(t->GetField("URL").Assign(r.url));
  ASSERT_OK(t->GetField("TYPE").Assign("N"));
  ASSERT_OK(t->GetField("GATHER").Assign("N"));
  ASSERT_OK(t->GetField("STAT").Assign("N"));
  ASSERT_OK(t->GetField("VIEWED").Assign("N"));
  ASSERT_OK(t->GetField("CRC").AssignInt(0));
  ASSERT_OK(t->Append());
}

// Record numbers in the order of a walk through the selected order.
std::vector<uint32_t> Walk(Table* t, bool backwards = false) {
  std::vector<uint32_t> order;
  Status s = backwards ? t->Bottom() : t->Top();
  EXPECT_TRUE(s.ok()) << s.message();
  while (!t->Eof() && s.ok()) {
    order.push_back(t->RecNo());
    bool atEnd = false;
    s = t->Skip(backwards ? -1 : 1, &atEnd);
    EXPECT_TRUE(s.ok()) << s.message();
    if (atEnd) break;
  }
  return order;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { m_base = testsupport::MakeTempDir("table") + "/RESULTS"; }
  std::string m_base;
};

TEST_F(TableTest, CreatedTableHasFoxProHeaderAndSevenTags) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  EXPECT_EQ(t->RecCount(), 0u);
  ASSERT_OK(t->Top());
  EXPECT_TRUE(t->Eof());
  struct Want {
    const char* name;
    const char* expr;
    int keyLength;
  };
  const Want kWant[] = {{"ALL_TAG", "SUBJECT + SEARCH + TITLE", 240},
                        {"DATE_TAG", "SUBJECT+STR(TAGGED,10,0)", 90},
                        {"STAT_TAG", "STAT", 1},
                        {"TITL_TAG", "SUBJECT+TITLE", 160},
                        {"TYPE_TAG", "TYPE", 1},
                        {"URL_TAG", "SUBJECT+SUBSTR(URL,1,120)", 200},
                        {"VWD_TAG", "VIEWED", 1}};
  std::vector<Tag*> tags = t->Tags();
  ASSERT_EQ(tags.size(), 7u);
  for (size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE(kWant[i].name);
    EXPECT_EQ(tags[i]->Name(), kWant[i].name);
    EXPECT_EQ(tags[i]->Expression(), kWant[i].expr);
    EXPECT_EQ(tags[i]->KeyLength(), kWant[i].keyLength);
    EXPECT_EQ(t->FindTag(kWant[i].name), tags[i]);
  }
  ASSERT_OK(t->Close());
  std::string dbf = testsupport::ReadFile(m_base + ".DBF");
  ASSERT_EQ(dbf.size(), 418u);  // 32 + 12 * 32 + 1 header bytes, then the end mark
  EXPECT_EQ(dbf[0], 0x03);
  EXPECT_EQ(static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8), 417);
  EXPECT_EQ(static_cast<unsigned char>(dbf[10]) | (static_cast<unsigned char>(dbf[11]) << 8), 525);
  EXPECT_EQ(dbf[28], 0x01);
  EXPECT_EQ(dbf[416], 0x0D);
  EXPECT_EQ(dbf[417], 0x1A);
  // Displacements are filled in: URL is field 7 at 1 + 3 * 10 + 3 * 80.
  EXPECT_EQ(dbf.substr(32 + 6 * 32, 3), "URL");
  EXPECT_EQ(static_cast<unsigned char>(dbf[32 + 6 * 32 + 12]) |
                (static_cast<unsigned char>(dbf[32 + 6 * 32 + 13]) << 8),
            271);
  EXPECT_TRUE(testsupport::Exists(m_base + ".CDX"));
  EXPECT_EQ(testsupport::ReadFile(m_base + ".CDX").size() % 512, 0u);
}

TEST_F(TableTest, AppendWalkAndSeekSurviveReopen) {
  const int kRows = 400;
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
    for (int i = 0; i < kRows; ++i) {
      AppendRow(t.get(), MakeRow(i));
      ASSERT_EQ(t->RecNo(), static_cast<uint32_t>(i + 1));
    }
    ASSERT_OK(t->Check());
    ASSERT_OK(t->Close());
  }
  std::string dbf = testsupport::ReadFile(m_base + ".DBF");
  EXPECT_EQ(dbf.size(), 417u + 525u * kRows + 1);
  EXPECT_EQ(dbf.back(), 0x1A);

  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(m_base, &t));
  EXPECT_EQ(t->RecCount(), static_cast<uint32_t>(kRows));
  ASSERT_OK(t->Check());

  // Record order.
  std::vector<uint32_t> order = Walk(t.get());
  ASSERT_EQ(order.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; ++i) EXPECT_EQ(order[i], static_cast<uint32_t>(i + 1));

  // Tag order equals the records sorted by the key, forwards and backwards.
  std::vector<std::pair<std::string, uint32_t>> byTitle;
  for (int i = 0; i < kRows; ++i) {
    Row r = MakeRow(i);
    byTitle.emplace_back(Pad(r.subject, 80) + Pad(r.title, 80), i + 1);
  }
  std::sort(byTitle.begin(), byTitle.end());
  ASSERT_OK(t->SelectTag(t->FindTag("TITL_TAG")));
  order = Walk(t.get());
  ASSERT_EQ(order.size(), byTitle.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], byTitle[i].second) << i;
  std::vector<uint32_t> back = Walk(t.get(), true);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, order);

  // Identity seeks on ALL_TAG with the full key; partial keys; misses.
  ASSERT_OK(t->SelectTag(t->FindTag("ALL_TAG")));
  for (int i = 0; i < kRows; i += 37) {
    Row r = MakeRow(i);
    SeekResult result;
    ASSERT_OK(t->Seek(Pad(r.subject, 80) + Pad(r.search, 80) + Pad(r.title, 80), &result));
    EXPECT_EQ(result, SeekResult::kFound);
    EXPECT_EQ(t->RecNo(), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(t->GetField("URL").Text(), r.url);
  }
  struct SeekCase {
    std::string key;
    SeekResult want;
  };
  const SeekCase kSeeks[] = {
      {Pad("Subject 3", 80), SeekResult::kFound},
      {"Subject 3", SeekResult::kFound},
      {Pad("Subject 3", 80) + "Search 9", SeekResult::kAfter},
      {"Subject 35", SeekResult::kAfter},
      {"A", SeekResult::kAfter},
      {"Zzz", SeekResult::kEof},
  };
  for (const SeekCase& c : kSeeks) {
    SCOPED_TRACE(c.key);
    SeekResult result;
    ASSERT_OK(t->Seek(c.key, &result));
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(t->Eof(), c.want == SeekResult::kEof);
    if (c.want == SeekResult::kFound) {
      EXPECT_EQ(t->GetField("SUBJECT").Text(), "Subject 3");
    }
  }
  // A seek lands on the first of equal keys: skipping back leaves the subject.
  SeekResult result;
  ASSERT_OK(t->Seek("Subject 4", &result));
  ASSERT_EQ(result, SeekResult::kFound);
  bool atEnd = false;
  ASSERT_OK(t->Skip(-1, &atEnd));
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(t->GetField("SUBJECT").Text(), "Subject 3");
}

TEST_F(TableTest, FieldsReadAndAssignAsStored) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  AppendRow(t.get(), Row{"Cars", "Manual", "A title  ", "http://x/", 1234567890});
  EXPECT_EQ(t->GetField("crc").Raw(), "         0");
  EXPECT_EQ(t->GetField("CRC").Int(), 0);
  EXPECT_EQ(t->GetField("TAGGED").Raw(), "1234567890");
  EXPECT_EQ(t->GetField("TAGGED").Int(), 1234567890);
  EXPECT_EQ(t->GetField("TITLE").Text(), "A title");
  EXPECT_EQ(t->GetField("TITLE").Raw().size(), 80u);
  EXPECT_EQ(t->GetField("STAT").Char(), 'N');
  EXPECT_FALSE(t->GetField("NOSUCH").valid());
  // Too long: character fields are cut, numbers refused and left as they were.
  ASSERT_OK(t->GetField("SUBJECT").Assign(std::string(100, 'x')));
  EXPECT_EQ(t->GetField("SUBJECT").Text(), std::string(80, 'x'));
  EXPECT_FALSE(t->GetField("TAGGED").AssignInt(12345678901L).ok());
  EXPECT_EQ(t->GetField("TAGGED").Int(), 1234567890);
  ASSERT_OK(t->GetField("TAGGED").Assign(" 42 "));
  EXPECT_EQ(t->GetField("TAGGED").Raw(), "        42");
  ASSERT_OK(t->Flush());
  ASSERT_OK(t->Check());
}

TEST_F(TableTest, AssignedKeysAreWrittenWhenThePointerMoves) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  for (int i = 0; i < 50; ++i) AppendRow(t.get(), MakeRow(i));
  ASSERT_OK(t->SelectTag(t->FindTag("TITL_TAG")));
  ASSERT_OK(t->Go(10));
  ASSERT_OK(t->GetField("SUBJECT").Assign("AAA first"));
  bool atEnd = false;
  // The move writes record 10; its new key puts it first, so the next one is the
  // record that followed its new place.
  ASSERT_OK(t->Skip(1, &atEnd));
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Top());
  EXPECT_EQ(t->RecNo(), 10u);
  EXPECT_EQ(t->GetField("SUBJECT").Text(), "AAA first");
  // Changing the current record's key and walking on from it.
  ASSERT_OK(t->GetField("SUBJECT").Assign("zzz last"));
  ASSERT_OK(t->Skip(1, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_TRUE(t->Eof());
  ASSERT_OK(t->Bottom());
  EXPECT_EQ(t->RecNo(), 10u);
  // Close writes a pending change too.
  ASSERT_OK(t->Go(3));
  ASSERT_OK(t->GetField("TITLE").Assign("changed before close"));
  ASSERT_OK(t->Close());
  ASSERT_OK(Table::Open(m_base, &t));
  ASSERT_OK(t->Go(3));
  EXPECT_EQ(t->GetField("TITLE").Text(), "changed before close");
  ASSERT_OK(t->Check());
}

TEST_F(TableTest, AMoveAfterAnAppendGivenUpGoesOnFromTheCurrentRecord) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  for (int i = 0; i < 50; ++i) AppendRow(t.get(), MakeRow(i));
  ASSERT_OK(t->SelectTag(t->FindTag("TITL_TAG")));
  const std::vector<uint32_t> order = Walk(t.get());
  ASSERT_EQ(order.size(), 50u);
  // Go leaves the tag's cursor elsewhere, so the move finds its place from the record.
  ASSERT_OK(t->Go(order[20]));
  ASSERT_OK(t->AppendStart());
  ASSERT_OK(t->GetField("SUBJECT").Assign("AAA never appended"));
  bool atEnd = false;
  ASSERT_OK(t->Skip(1, &atEnd));
  EXPECT_EQ(t->RecNo(), order[21]);
  ASSERT_OK(t->Go(order[30]));
  ASSERT_OK(t->AppendStart());
  SeekResult found;
  ASSERT_OK(t->Seek("Subject 3", &found));
  EXPECT_EQ(found, SeekResult::kFound);
  EXPECT_EQ(t->RecCount(), 50u);
  ASSERT_OK(t->Check());
}

TEST_F(TableTest, DeleteRecallPackAndReindex) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  for (int i = 0; i < 30; ++i) AppendRow(t.get(), MakeRow(i));
  for (uint32_t r : {2u, 5u, 6u, 30u}) {
    ASSERT_OK(t->Go(r));
    ASSERT_OK(t->Delete());
    EXPECT_TRUE(t->Deleted());
  }
  ASSERT_OK(t->Go(6));
  ASSERT_OK(t->Recall());
  EXPECT_FALSE(t->Deleted());
  ASSERT_OK(t->Go(5));
  EXPECT_TRUE(t->Deleted());
  ASSERT_OK(t->Check());  // deleted records stay in every tag
  ASSERT_OK(t->Pack());
  EXPECT_EQ(t->RecCount(), 27u);
  ASSERT_OK(t->Check());
  // Renumbered: old record 7 is now 5 (2 and 5 went before it).
  ASSERT_OK(t->Go(5));
  EXPECT_EQ(t->GetField("URL").Text(), MakeRow(6).url);
  ASSERT_OK(t->Reindex());
  ASSERT_OK(t->Check());
  ASSERT_OK(t->SelectTag(t->FindTag("DATE_TAG")));
  EXPECT_EQ(Walk(t.get()).size(), 27u);
  ASSERT_OK(t->Close());
  std::string dbf = testsupport::ReadFile(m_base + ".DBF");
  EXPECT_EQ(dbf.size(), 417u + 525u * 27 + 1);
}

// An index another program wrote with a tag name this engine would not write opens and is
// kept up to date, but cannot be rebuilt: a pack is refused before any record moves, so the
// table and its index still agree.
TEST_F(TableTest, PackIsRefusedWhenAnIndexCannotBeRebuilt) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  for (int i = 0; i < 10; ++i) AppendRow(t.get(), MakeRow(i));
  ASSERT_OK(t->Close());
  std::string cdx = testsupport::ReadFile(m_base + ".CDX");
  const size_t at = cdx.find("DATE_TAG");
  ASSERT_NE(at, std::string::npos);
  cdx[at + 4] = '-';
  testsupport::WriteFile(m_base + ".CDX", cdx);
  ASSERT_OK(Table::Open(m_base, &t));
  ASSERT_OK(t->Go(2));
  ASSERT_OK(t->Delete());
  const Status packed = t->Pack();
  EXPECT_FALSE(packed.ok());
  EXPECT_NE(packed.message().find("DATE-TAG"), std::string::npos) << packed.message();
  EXPECT_EQ(t->RecCount(), 10u);
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Go(2));
  EXPECT_TRUE(t->Deleted());
}

TEST_F(TableTest, MisuseAndMissingFilesGiveErrorCodes) {
  std::unique_ptr<Table> t;
  Status s = Table::Open(m_base, &t);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), xbase::kErrOpen);
  EXPECT_NE(s.message().find("RESULTS"), std::string::npos);
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  std::unique_ptr<Table> again;
  EXPECT_FALSE(Table::Create(m_base, xbasetest::ResultsFields(), {}, &again).ok());
  EXPECT_FALSE(t->Go(1).ok());
  SeekResult result;
  EXPECT_EQ(t->Seek("x", &result).code(), xbase::kErrUsage);
  EXPECT_EQ(t->GetField("TITLE").Assign("no record").code(), xbase::kErrUsage);
  EXPECT_EQ(t->Append().code(), xbase::kErrUsage);
  std::unique_ptr<Table> bad;
  std::string other = testsupport::MakeTempDir("bad") + "/T";
  EXPECT_EQ(Table::Create(other, {{"A", 'C', 10, 0}}, {{"T", "A + NOPE", "", false, false}}, &bad).code(),
            xbase::kErrExpression);
  EXPECT_FALSE(testsupport::Exists(other + ".DBF"));
  // Tags that do not fit: a key longer than 240 bytes.
  EXPECT_FALSE(
      Table::Create(other, {{"A", 'C', 200, 0}, {"B", 'C', 50, 0}}, {{"T", "A+B", "", false, false}}, &bad)
          .ok());
}

}  // namespace

namespace {

// A damaged index is reported by Check and rebuilt by Reindex; an index too damaged to
// open is rebuilt through a table opened without it.
TEST_F(TableTest, ReindexRepairsADamagedIndex) {
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
    for (int i = 0; i < 120; ++i) AppendRow(t.get(), MakeRow(i));
    ASSERT_OK(t->Close());
  }
  std::string good = testsupport::ReadFile(m_base + ".CDX");
  // Scribble over the key bytes at the end of every tree page past the headers.
  std::string bad = good;
  for (size_t page = 16 * 512; page + 512 <= bad.size(); page += 512)
    for (size_t k = 500; k < 512; ++k) bad[page + k] = 'Q';
  testsupport::WriteFile(m_base + ".CDX", bad);
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(m_base, &t));
  Status s = t->Check();
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), xbase::kErrRead);
  EXPECT_NE(s.message().find(".CDX"), std::string::npos);
  ASSERT_OK(t->Reindex());
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Close());

  testsupport::WriteFile(m_base + ".CDX", std::string(700, 'x'));
  s = Table::Open(m_base, &t);
  EXPECT_EQ(s.code(), xbase::kErrRead);
  ASSERT_OK(Table::OpenWithoutIndex(m_base, &t));
  EXPECT_TRUE(t->Tags().empty());
  ASSERT_OK(t->CreateIndex(xbasetest::ResultsTags()));
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Close());
  ASSERT_OK(Table::Open(m_base, &t));
  EXPECT_EQ(t->Tags().size(), 7u);
  ASSERT_OK(t->Check());
}

// An index that names records the table does not have (here: the table cut short by
// another program) gives a corruption in a held walk read in blocks, in either direction,
// and in a seek; never a crash, a loop or a record read from beyond the table.
TEST_F(TableTest, ATagNamingRecordsBeyondTheTableIsCorruption) {
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
    for (int i = 0; i < 300; ++i) AppendRow(t.get(), MakeRow(i));
    ASSERT_OK(t->Close());
  }
  std::string dbf = testsupport::ReadFile(m_base + ".DBF");
  const uint32_t headerLength = static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8;
  const uint32_t recordLength = static_cast<uint8_t>(dbf[10]) | static_cast<uint8_t>(dbf[11]) << 8;
  dbf.resize(headerLength + 150 * recordLength);
  dbf.push_back('\x1a');
  dbf[4] = static_cast<char>(150);
  dbf[5] = dbf[6] = dbf[7] = 0;
  testsupport::WriteFile(m_base + ".DBF", dbf);
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(m_base, &t));
  ASSERT_OK(t->SelectTag(t->FindTag("TITL_TAG")));
  for (bool backwards : {false, true}) {
    ASSERT_OK(t->HoldReading());
    Status s = backwards ? t->Bottom() : t->Top();
    for (int steps = 0; s.ok() && !t->Eof() && steps <= 300; ++steps) {
      EXPECT_LE(t->RecNo(), 150u);
      bool atEnd = false;
      s = t->Skip(backwards ? -1 : 1, &atEnd);
    }
    t->ReleaseReading();
    EXPECT_EQ(s.code(), xbase::kErrRead) << s.message();
    EXPECT_NE(s.message().find("beyond the table"), std::string::npos) << s.message();
  }
  ASSERT_OK(t->SelectTag(t->FindTag("ALL_TAG")));
  const Row far = MakeRow(299);
  SeekResult result;
  Status s = t->Seek(Pad(far.subject, 80) + Pad(far.search, 80) + Pad(far.title, 80), &result);
  EXPECT_EQ(s.code(), xbase::kErrRead) << s.message();
}

// The files a pack or an index rebuild writes beside the table (NAME.DBF.pack<pid>,
// NAME.CDX.new<pid>) and that its process, stopped, never renamed are removed by the next
// open that has the table alone; those of a process that still runs are kept. The same
// when the table is named by a path and when by its bare name in the current directory.
TEST_F(TableTest, OpenAloneRemovesWhatAnInterruptedPackLeft) {
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  }
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child), running = std::to_string(getppid());
  struct Leftover {
    std::string name;
    bool removed;
  };
  const std::vector<Leftover> files = {
      {".DBF.pack" + gone, true},    {".CDX.new" + gone, true},     {".DBF.pack" + running, false},
      {".CDX.new" + running, false}, {".DBF.packed" + gone, false}, {".CDX.newer", false},
  };
  const size_t slash = m_base.rfind('/');
  const std::string dir = m_base.substr(0, slash), bare = m_base.substr(slash + 1);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  for (const std::string& name : {m_base, bare}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(chdir(name == bare ? dir.c_str() : saved), 0);
    {
      // Not alone: nothing is touched.
      std::unique_ptr<Table> first, second;
      ASSERT_OK(Table::Open(name, &first));
      for (const Leftover& f : files) testsupport::WriteFile(m_base + f.name, "left behind");
      ASSERT_OK(Table::Open(name, &second));
      for (const Leftover& f : files) EXPECT_TRUE(testsupport::Exists(m_base + f.name)) << f.name;
    }
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(name, &t));
    for (const Leftover& f : files) EXPECT_EQ(testsupport::Exists(m_base + f.name), !f.removed) << f.name;
  }
  ASSERT_EQ(chdir(saved), 0);
}

// A write or a sync that fails anywhere in an append (the journal's, the table's, the
// index's) rolls the append back: the files are byte for byte what they were, no journal
// is left, and the table takes the next append. Only a folder that fails to sync after
// the journal is gone leaves the append, saying so.
TEST_F(TableTest, AFailedWriteOrSyncAnywhereInAnAppendLeavesTheFilesAsTheyWere) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(m_base, xbasetest::ResultsFields(), xbasetest::ResultsTags(), &t));
  for (int i = 0; i < 5; ++i) AppendRow(t.get(), MakeRow(i));
  ASSERT_OK(t->Close());
  const std::string dbf = testsupport::ReadFile(m_base + ".DBF"),
                    cdx = testsupport::ReadFile(m_base + ".CDX");
  for (xbase::FileCall call : {xbase::FileCall::kWrite, xbase::FileCall::kSync}) {
    int failures = 0;
    for (uint64_t failing = 1;; ++failing) {
      SCOPED_TRACE("call " + std::to_string(failing) +
                   (call == xbase::FileCall::kWrite ? " (write)" : " (sync)"));
      ASSERT_OK(Table::Open(m_base, &t));
      ASSERT_OK(t->AppendStart());
      ASSERT_OK(t->GetField("TITLE").Assign("unfinished"));
      xbase::InjectFileFault(call, failing, false);
      Status append = t->Append();
      xbase::ClearFileFaults();
      if (append.ok()) {
        ASSERT_EQ(t->RecCount(), 6u);
        t.reset();
        break;
      }
      ++failures;
      EXPECT_FALSE(testsupport::Exists(m_base + ".TJR"));
      if (append.message().find("the changes are written") != std::string::npos) {
        // The folder failed to sync once the journal was gone: the append stands.
        EXPECT_EQ(t->RecCount(), 6u);
        ASSERT_OK(t->Check());
        t.reset();
        testsupport::WriteFile(m_base + ".DBF", dbf);
        testsupport::WriteFile(m_base + ".CDX", cdx);
        continue;
      }
      EXPECT_EQ(t->RecCount(), 5u);
      t.reset();
      EXPECT_TRUE(testsupport::ReadFile(m_base + ".DBF") == dbf);
      EXPECT_TRUE(testsupport::ReadFile(m_base + ".CDX") == cdx);
    }
    EXPECT_GT(failures, 2);
    testsupport::WriteFile(m_base + ".DBF", dbf);
    testsupport::WriteFile(m_base + ".CDX", cdx);
  }
  ASSERT_OK(Table::Open(m_base, &t));
  ASSERT_OK(t->Check());
}

}  // namespace
