// The genuine FoxPro, CodeBase and Visual FoxPro files in fixtures/: their records,
// every tag in the order its own index holds it, seeks, and Check's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/Table.h"

using xbase::IndexFile;
using xbase::SeekResult;
using xbase::Status;
using xbase::Table;
using xbase::Tag;

namespace {

// A scratch copy of one fixture folder, so nothing a test does reaches the originals.
std::string CopyFixture(const std::string& folder) {
  namespace fs = std::filesystem;
  std::string from = testsupport::SourceDir() + "/tests/xbase/fixtures/" + folder;
  std::string to = testsupport::MakeTempDir("fixture-" + folder);
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::path target = fs::path(to) / entry.path().filename();
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    // copy_file can carry the source's permission bits over, so a read-only original would give a
    // copy that cannot be changed. The default option here replaces the bits rather than adding to
    // them.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  }
  return to;
}

// What one tag must report about itself and hold. keys can be below the table's record count,
// because a filter leaves records out and a unique tag keeps one entry per key: INF_NAME holds 6
// entries for 17 records. An empty firstStored leaves the order unchecked, but the count still is.
struct TagWant {
  const char* name;
  const char* expression;
  const char* filter;
  int keyLength;
  bool unique;
  bool descending;
  size_t keys;
  std::vector<uint32_t> firstStored;  // record numbers of the first entries in stored order
};

// One table opened with at most one separate index. When separateIndex is set, tags describes that
// index's tags instead of the table's own, which is why CB6DEMO appears once for each of its two
// extra files.
struct FixtureWant {
  const char* folder;
  const char* table;
  uint32_t records;
  size_t fields;
  const char* separateIndex;  // a non-production CDX to open over the table, or nullptr
  int checkCode;              // what Check answers: 0 it agrees, kErrRead it disagrees,
                              // kErrExpression some keys cannot be computed to check them
  std::vector<TagWant> tags;  // directory order
};

// The rows can be checked against each other: the filtered AUDIO, FILM and MAIN tags of the rooms
// hold 13 + 6 + 21 = 40 entries, while the unfiltered tags hold all 42. CLASS_LIST is descending,
// so its stored order 3, 4, 1 is the reverse of what a walk returns.
const FixtureWant kFixtures[] = {
    {"foxpro2-rooms",
     "rooms",
     42,
     2,
     nullptr,
     0,
     {{"AUDIO", "roomname", "TRIM(UPPER(facility))==\"AUDIO\"", 10, false, false, 13, {23, 28, 24}},
      {"FACILITY", "facility", "", 10, false, false, 42, {1, 42, 18}},
      {"FILM", "roomname", "TRIM(UPPER(facility))==\"FILM\"", 10, false, false, 6, {36, 37, 29}},
      {"MAIN", "roomname", "TRIM(UPPER(facility))==\"MAIN\"", 10, false, false, 21, {40, 41, 2}},
      {"ROOMNAME", "roomname", "", 10, false, false, 42, {42, 1, 23}}}},
    {"foxpro26-fproall", "FPROALL", 4, 7, nullptr, 0, {}},
    {"codebase-speeddemo",
     "CB6DEMO",
     1000,
     7,
     "CHARTAGS.CDX",
     0,
     {{"COLTAG", "COLOUR", "", 6, false, false, 1000, {10, 11, 12}},
      {"LOCTAG", "LOCATION", "", 10, false, false, 1000, {14, 15, 16}}}},
    {"codebase-speeddemo",
     "CB6DEMO",
     1000,
     7,
     "NUMTAGS.CDX",
     0,
     {{"HEITAG", "HEIGHT", "", 8, false, false, 1000, {60, 61, 62}},
      {"LENTAG", "LENGTH", "", 8, false, false, 1000, {60}},
      {"QUATAG", "QUANTITY", "", 8, false, false, 1000, {23, 26, 29}},
      {"WEITAG", "WEIGHT", "", 8, false, false, 1000, {60}},
      {"WIDTAG", "WIDTH", "", 8, false, false, 1000, {60}}}},
    {"codebase-speeddemo-39k",
     "CB6DEMO",
     39000,
     7,
     nullptr,
     0,
     {{"COLTAG", "COLOUR", "", 6, false, false, 39000, {7}},
      {"HEITAG", "HEIGHT", "", 8, false, false, 39000, {66}},
      {"LENTAG", "LENGTH", "", 8, false, false, 39000, {66}},
      {"LOCTAG", "LOCATION", "", 10, false, false, 39000, {32, 33, 34}},
      {"QUATAG", "QUANTITY", "", 8, false, false, 39000, {10, 17, 75}},
      {"WEITAG", "WEIGHT", "", 8, false, false, 39000, {66}},
      {"WIDTAG", "WIDTH", "", 8, false, false, 39000, {66}}}},
    {"codebase-examples",
     "STUDENT",
     18,
     4,
     nullptr,
     0,
     {{"STU_AGE", "age", "", 8, false, false, 18, {7}},
      {"STU_ID", "id", "", 8, true, false, 18, {2, 16, 9}},
      {"STU_NAME", "l_name+f_name", "", 30, false, false, 18, {15, 10, 2}}}},
    {"codebase-examples",
     "INFO",
     17,
     3,
     nullptr,
     0,
     {{"INF_AGE", "age", "", 8, false, false, 17, {2}},
      {"INF_BRTH", "birth_date", "", 8, false, false, 17, {1, 2, 3}},
      {"INF_NAME", "name", "", 20, true, false, 6, {4, 2, 5}}}},
    {"codebase-examples",
     "PERSON2",
     6,
     4,
     nullptr,
     0,
     {{"AGE_TAG", "age", "", 10, false, false, 6, {6}},
      {"DATE_TAG", "startdate", "", 8, false, false, 6, {5, 4, 6}},
      {"NAME_TAG", "l_name+f_name", "", 30, false, false, 6, {2, 3, 5}}}},
    {"codebase-examples",
     "DBF",
     8,
     1,
     nullptr,
     0,
     {{"DBF_NAME", "name", ".NOT.DELETED()", 10, false, false, 7, {8, 2, 4}}}},
    // Its index was not updated after record 4 changed: Check must say so.
    {"codebase-examples",
     "EXAMPLE",
     4,
     7,
     nullptr,
     xbase::kErrRead,
     {{"CLASS_LIST", "grade", "", 8, false, true, 4, {3, 4, 1}},
      {"ID", "student_id", "", 8, true, false, 4, {3}},
      {"NAME", "l_name+f_name", "", 34, true, false, 4, {4}},
      {"NOTDELETED", "l_name+f_name", ".NOT.DELETED()", 34, false, false, 3, {2, 1, 3}}}},
    {"vfp-northwind",
     "orderdetails",
     2155,
     5,
     nullptr,
     xbase::kErrExpression,
     {{"ORDERID", "orderid", "", 4, false, false, 2155, {1, 2, 3}},
      {"PRIMARYKEY", "STR(orderid)+STR(productid)", "", 20, false, false, 2155, {1, 2, 3}},
      {"PRODUCTID", "productid", "", 4, false, false, 2155, {100, 124, 185}}}},
    {"vfp-northwind",
     "orders",
     830,
     15,
     nullptr,
     xbase::kErrExpression,
     {{"CUSTOMERID", "customerid", "", 6, false, false, 830, {}},
      {"EMPLOYEEID", "employeeid", "", 5, false, false, 830, {11, 23, 28}},
      {"ORDERDATE", "orderdate", "", 9, false, false, 830, {}},
      {"ORDERID", "orderid", "", 4, false, false, 830, {1, 2, 3}},
      {"SHIPPEDDAT", "shippeddate", "", 9, false, false, 830, {761, 772, 792}},
      {"SHIPPERID", "shipvia", "", 5, false, false, 830, {}}}},
};

// Selects the tag and returns the record numbers in the order a walk visits them, which for a
// descending tag is the reverse of the stored order. The tag stays selected afterwards. The checks
// are EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
std::vector<uint32_t> WalkTag(Table* t, Tag* tag) {
  std::vector<uint32_t> order;
  EXPECT_TRUE(t->SelectTag(tag).ok());
  Status s = t->Top();
  EXPECT_TRUE(s.ok()) << s.message();
  // Testing s as well as Eof() ends the loop when a Skip fails; otherwise a walk that cannot move
  // on might never reach the end.
  while (s.ok() && !t->Eof()) {
    order.push_back(t->RecNo());
    bool atEnd = false;
    s = t->Skip(1, &atEnd);
    EXPECT_TRUE(s.ok()) << s.message();
  }
  return order;
}

// Each row gets its own copy and passes through the same steps: a count in record order, a
// comparison of every expected tag's properties and walk, and last Check.
TEST(Fixtures, RecordsAndTagOrdersAreRead) {
  for (const FixtureWant& f : kFixtures) {
    SCOPED_TRACE(std::string(f.folder) + "/" + f.table +
                 (f.separateIndex ? std::string(" + ") + f.separateIndex : ""));
    std::string dir = CopyFixture(f.folder);
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(dir + "/" + f.table, &t));
    EXPECT_EQ(t->RecCount(), f.records);
    EXPECT_EQ(static_cast<size_t>(t->FieldCount()), f.fields);
    // Every record is readable in record order.
    uint32_t seen = 0;
    // No tag has been selected since Open, so this walk goes by record number and does not depend
    // on any index. It must come before WalkTag, which leaves a tag selected.
    ASSERT_OK(t->Top());
    while (!t->Eof()) {
      ++seen;
      bool atEnd = false;
      ASSERT_OK(t->Skip(1, &atEnd));
    }
    EXPECT_EQ(seen, f.records);
    // Declared after the table so that it is destroyed first: the index was opened with a pointer
    // to that table.
    std::unique_ptr<IndexFile> separate;
    std::vector<Tag*> tags = t->Tags();
    if (f.separateIndex) {
      ASSERT_OK(IndexFile::Open(t.get(), dir + "/" + f.separateIndex, &separate));
      tags = separate->Tags();
    }
    // Fatal, because the loop below pairs tags by position and would read past the end of f.tags
    // if the counts differed.
    ASSERT_EQ(tags.size(), f.tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
      const TagWant& w = f.tags[i];
      SCOPED_TRACE(w.name);
      EXPECT_EQ(tags[i]->Name(), w.name);
      EXPECT_EQ(tags[i]->Expression(), w.expression);
      EXPECT_EQ(tags[i]->Filter(), w.filter);
      EXPECT_EQ(tags[i]->KeyLength(), w.keyLength);
      EXPECT_EQ(tags[i]->IsUnique(), w.unique);
      EXPECT_EQ(tags[i]->IsDescending(), w.descending);
      std::vector<uint32_t> order = WalkTag(t.get(), tags[i]);
      EXPECT_EQ(order.size(), w.keys);
      // Turns the walk back into stored order. CLASS_LIST has 4 entries stored as 3, 4, 1 and then
      // 2, so the walk gives 2, 1, 4, 3 and reversing it brings 3, 4, 1 to the front.
      if (w.descending) std::reverse(order.begin(), order.end());
      // Cuts to the shorter of the two lengths. Resizing straight to the expected length would pad
      // a short walk with zeros, while this way the vectors differ in size and the comparison
      // fails.
      order.resize(std::min(order.size(), w.firstStored.size()));
      EXPECT_EQ(order, w.firstStored);
    }
    Status check = t->Check();
    // An index that disagrees or cannot be computed is an expected outcome for some rows, so the
    // code is compared instead of requiring success.
    EXPECT_EQ(check.code(), f.checkCode) << check.message();
  }
}

TEST(Fixtures, FieldsReadAsStored) {
  std::string dir = CopyFixture("foxpro26-fproall");
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(dir + "/FPROALL", &t));
  ASSERT_OK(t->Go(1));
  // Field names match in any letter case: the other fields of this table are asked for in
  // capitals. Text() drops the blanks that fill a field up to its width.
  EXPECT_EQ(t->GetField("char").Text(), "first character");
  EXPECT_EQ(t->GetField("BOOLEAN").Char(), 'T');
  // Raw() returns the stored characters, here the eight digits of year, month and day, without
  // converting them.
  EXPECT_EQ(t->GetField("DATE").Raw(), "19990610");
  EXPECT_EQ(t->GetField("NUMERIC").Int(), 12);
  EXPECT_EQ(t->FieldInfo(3).type, 'F');
  EXPECT_EQ(t->FieldInfo(3).decimals, 15);
  dir = CopyFixture("foxpro2-rooms");
  ASSERT_OK(Table::Open(dir + "/rooms", &t));  // a header ended by 0x0A instead of 0x0D
  ASSERT_OK(t->Go(1));
  // Only trailing blanks are dropped; the leading one belongs to the value.
  EXPECT_EQ(t->GetField("ROOMNAME").Text(), " None");
  EXPECT_EQ(t->GetField("FACILITY").Text(), "");
  dir = CopyFixture("codebase-examples");
  ASSERT_OK(Table::Open(dir + "/DBF", &t));
  ASSERT_OK(t->Go(1));
  // Go reaches a deleted record like any other. This is also the record that the .NOT.DELETED()
  // filter of DBF_NAME leaves out, which is why that tag has 7 entries for 8 records.
  EXPECT_TRUE(t->Deleted());
}

// One seek and where it must land. A null key means that number is sought instead, and a recno of
// 0 means that the position is not checked.
struct SeekCase {
  const char* folder;
  const char* table;
  const char* separateIndex;
  const char* tag;
  const char* key;  // character key, or nullptr for a numeric one
  double number;
  SeekResult result;
  uint32_t recno;
};

// A text key may be shorter than the tag's key and then matches on its beginning. Letter case
// counts: "Bay" finds record 2, not record 41 with "BAY 7". When nothing matches, kAfter stops at
// the next entry in the tag's own direction, so on the descending CLASS_LIST a seek for 50 passes
// record 4 with 54 and stops at record 3. A key beyond the last entry gives kEof. Date tags are
// sought by Julian day.
const SeekCase kSeeks[] = {
    {"foxpro2-rooms", "rooms", nullptr, "ROOMNAME", "Bay", 0, SeekResult::kFound, 2},
    {"foxpro2-rooms", "rooms", nullptr, "ROOMNAME", "BAY 7", 0, SeekResult::kFound, 41},
    {"foxpro2-rooms", "rooms", nullptr, "ROOMNAME", "Baz", 0, SeekResult::kAfter, 0},
    {"foxpro2-rooms", "rooms", nullptr, "AUDIO", "ADR", 0, SeekResult::kFound, 23},
    {"foxpro2-rooms", "rooms", nullptr, "AUDIO", "zzz", 0, SeekResult::kEof, 0},
    {"codebase-speeddemo-39k", "CB6DEMO", nullptr, "LOCTAG", "Berlin", 0, SeekResult::kFound, 32},
    {"codebase-speeddemo", "CB6DEMO", "NUMTAGS.CDX", "HEITAG", nullptr, 8, SeekResult::kFound, 60},
    {"codebase-examples", "PERSON2", nullptr, "DATE_TAG", nullptr, 2446799, SeekResult::kFound, 4},
    {"codebase-examples", "STUDENT", nullptr, "STU_ID", nullptr, 125753, SeekResult::kFound, 16},
    {"codebase-examples", "INFO", nullptr, "INF_NAME", "Fred", 0, SeekResult::kFound, 5},
    {"codebase-examples", "EXAMPLE", nullptr, "CLASS_LIST", nullptr, 54, SeekResult::kFound, 4},
    {"codebase-examples", "EXAMPLE", nullptr, "CLASS_LIST", nullptr, 50, SeekResult::kAfter, 3},
};

TEST(Fixtures, SeeksFindWhatTheIndexHolds) {
  for (const SeekCase& c : kSeeks) {
    SCOPED_TRACE(std::string(c.table) + " " + c.tag + " " + (c.key ? c.key : std::to_string(c.number)));
    std::string dir = CopyFixture(c.folder);
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(dir + "/" + c.table, &t));
    std::unique_ptr<IndexFile> separate;
    // Looks among the table's own tags first. For a separate index the loop below replaces the
    // result with that file's tag of the same name, and the check for nullptr covers both ways.
    Tag* tag = t->FindTag(c.tag);
    if (c.separateIndex) {
      ASSERT_OK(IndexFile::Open(t.get(), dir + "/" + c.separateIndex, &separate));
      for (Tag* s : separate->Tags())
        if (s->Name() == c.tag) tag = s;
    }
    ASSERT_NE(tag, nullptr);
    // Seek and SeekNumber take no tag and work on the selected one, so this has to come first.
    ASSERT_OK(t->SelectTag(tag));
    SeekResult result;
    ASSERT_OK(c.key ? t->Seek(c.key, &result) : t->SeekNumber(c.number, &result));
    EXPECT_EQ(result, c.result);
    if (c.recno) {
      EXPECT_EQ(t->RecNo(), c.recno);
    }
  }
}

}  // namespace

namespace {

// Tags this engine reads but cannot compute keys for (VFP integer and nullable keys):
// every change is refused before anything is written, so the index never falls behind.
TEST(Fixtures, TablesWithUnmaintainableTagsRefuseChanges) {
  std::string dir = CopyFixture("vfp-northwind");
  // The whole table file is kept as bytes, so that even a change to the header or a delete flag
  // would show in the comparison at the end.
  std::string before = testsupport::ReadFile(dir + "/orders.dbf");
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(dir + "/orders", &t));
  ASSERT_OK(t->Go(1));
  // Deleting changes no key field, yet it is refused like the other changes.
  EXPECT_EQ(t->Delete().code(), xbase::kErrExpression);
  // Starting an append succeeds because it only prepares the new record; the refusal comes from
  // Append, which would have to add the keys.
  ASSERT_OK(t->AppendStart());
  EXPECT_EQ(t->Append().code(), xbase::kErrExpression);
  EXPECT_EQ(t->Pack().code(), xbase::kErrExpression);
  EXPECT_EQ(t->Reindex().code(), xbase::kErrExpression);
  // Closing first gives anything still held in memory its chance to reach the file, so the
  // comparison covers late writes too.
  ASSERT_OK(t->Close());
  EXPECT_EQ(testsupport::ReadFile(dir + "/orders.dbf"), before);
}

}  // namespace
