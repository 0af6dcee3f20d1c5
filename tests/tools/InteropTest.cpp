// Files the engine writes, read by independent xBase readers (Perl XBase's index_dump,
// Python's dbfread), and the genuine sample tables read by trawl-db.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/ToolTables.h"

namespace {

using tooltest::Lines;
using tooltest::Padded;
using tooltest::Row;
using tooltest::RunTrawlDb;

// Checks the engine in both directions: tables it writes are read back by other programs, and
// sample tables made elsewhere are read through trawl-db. In the first half a fixture builds a
// table while keeping the same rows in memory, and the tests compare what index_dump and dbfread
// print with those rows. In the second half each sample is copied to a temporary directory, dumped
// by trawl-db record by record and tag by tag, and compared with a table of expected figures.
// Missing outside programs or samples lead to a skipped test or a skipped comparison, not to a
// failure.
const std::string kIndexDump = "/usr/bin/index_dump";
// Debian's dbfread is installed for Debian's own interpreter only.
const std::string kPython = "/usr/bin/python3";

bool HaveDbfread() {
  // The interpreter is looked for first, so the import is tried only where there is a program to
  // run it; a failed import ends Python with a nonzero exit code.
  if (!tooltest::HaveProgram(kPython)) return false;
  return testsupport::RunProcess({kPython, "-c", "import dbfread"}).exitCode == 0;
}

std::string RightTrimmed(std::string text) {
  // For "AB  " the last non-blank is at 1, so erasing starts at 2. For an empty or all-blank text
  // the search gives npos, and npos + 1 wraps to 0, which clears the whole string.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct IndexEntry {
  std::string key;  // trailing blanks removed
  uint32_t recno = 0;
};

// index_dump prints "KEY RECNO" per entry, in the order the entries are stored.
std::vector<IndexEntry> IndexDump(const std::string& cdx, const std::string& tag, const std::string& type) {
  testsupport::ProcessResult run = testsupport::RunProcess({kIndexDump, "--type=" + type, cdx, tag});
  // A nonfatal check, because gtest's ASSERT macros need a function returning void. After a failed
  // run the lines that did arrive are still parsed.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<IndexEntry> entries;
  for (const std::string& line : Lines(run.out)) {
    // Keys contain blanks themselves, so only the last blank separates the record number:
    // "Astronomy  Changed 3   3" gives record 3, and the padding left on the key is trimmed below.
    size_t space = line.find_last_of(' ');
    if (space == std::string::npos) {
      ADD_FAILURE() << "index_dump line without a record number: " << line;
      continue;
    }
    entries.push_back(
        {RightTrimmed(line.substr(0, space)), static_cast<uint32_t>(std::stoul(line.substr(space + 1)))});
  }
  return entries;
}

// Run fresh, and again after a pack has removed the deleted records and renumbered the rest.
class EngineWrittenTable : public ::testing::TestWithParam<std::string> {
 protected:
  // A fatal failure here makes gtest leave out the test body, so the tests can rely on a closed
  // table whose record n is described by m_rows[n - 1].
  void SetUp() override {
    m_dir = testsupport::MakeTempDir("interop");
    m_base = m_dir + "/INTEROP";
    m_rows = tooltest::MakeRows(400, 7);
    ASSERT_TRUE(tooltest::CreateResultsTable(m_base, m_rows).ok());
    // Change keys of existing records after the fact, so the trees seen by the readers
    // carry updates as well as appends.
    std::unique_ptr<xbase::Table> table;
    ASSERT_TRUE(xbase::Table::Open(m_base, &table).ok());
    // Visits records 3, 20, 37 and so on; with 400 rows that is 24 records, the last being 394.
    for (uint32_t recno = 3; recno <= m_rows.size(); recno += 17) {
      ASSERT_TRUE(table->Go(recno).ok());
      // A reference, so that the expected row changes together with the record.
      Row& row = m_rows[recno - 1];
      row.title = "Changed " + std::to_string(recno);
      row.subject = "Astronomy";
      ASSERT_TRUE(table->GetField("TITLE").Assign(row.title).ok());
      // There is no Flush after the assignments: the tests count on the edit having reached the
      // files through the next Go, the Pack or the Close.
      ASSERT_TRUE(table->GetField("SUBJECT").Assign(row.subject).ok());
    }
    if (GetParam() == "AfterPack") {
      ASSERT_TRUE(table->Pack().ok());
      // Keeps the surviving rows in their old order, since the tests expect the pack to close the
      // gaps without reordering: if only record 2 of 3 is deleted, old record 3 becomes record 2
      // and its row moves to index 1.
      std::vector<Row> live;
      for (const Row& row : m_rows)
        if (!row.deleted) live.push_back(row);
      m_rows = live;
      ASSERT_EQ(table->RecCount(), m_rows.size());
    }
    // Closed before any test runs, because the readers are separate processes that see only what
    // is in the files.
    ASSERT_TRUE(table->Close().ok());
  }
  // m_base has no extension; the tests add .DBF or .CDX where an outside program needs the file
  // name.
  std::string m_dir, m_base;
  // The expected content in record order, deleted rows included in the Fresh state.
  std::vector<Row> m_rows;
};

// Key text is checked against the rows in memory, while the order is checked against trawl-db's
// own dump of the same tag, so both readers must walk the tree alike.
TEST_P(EngineWrittenTable, IndexDumpReadsEveryTagInOrder) {
  if (!tooltest::HaveProgram(kIndexDump)) GTEST_SKIP() << "index_dump not installed (libdbd-xbase-perl)";
  struct Case {
    const char* tag;
    // Rebuilds the key a tag should hold for a row. The lambdas capture nothing and so convert to
    // plain function pointers.
    std::string (*key)(const Row&);
  };
  // Each part is padded to a fixed width, so ALL_TAG's keys are 80 + 80 + 80 = 240 characters, and
  // URL_TAG's are 80 + 120 = 200 with only the first 120 characters of the url.
  const Case cases[] = {
      {"ALL_TAG",
       [](const Row& r) { return Padded(r.subject, 80) + Padded(r.search, 80) + Padded(r.title, 80); }},
      {"TITL_TAG", [](const Row& r) { return Padded(r.subject, 80) + Padded(r.title, 80); }},
      {"URL_TAG", [](const Row& r) { return Padded(r.subject, 80) + Padded(r.url.substr(0, 120), 120); }},
      {"DATE_TAG", [](const Row& r) { return Padded(r.subject, 80) + Padded(std::to_string(r.tagged), 10); }},
      {"TYPE_TAG", [](const Row& r) { return std::string(1, r.type); }},
      {"STAT_TAG", [](const Row& r) { return std::string(1, r.stat); }},
      {"VWD_TAG", [](const Row& r) { return std::string(1, r.viewed); }},
  };
  // Without a tag name index_dump lists the tags; they are expected in name order, not in the
  // order of the cases above.
  testsupport::ProcessResult list = testsupport::RunProcess({kIndexDump, "--type=char", m_base + ".CDX"});
  EXPECT_EQ(Lines(list.out), (std::vector<std::string>{"ALL_TAG", "DATE_TAG", "STAT_TAG", "TITL_TAG",
                                                       "TYPE_TAG", "URL_TAG", "VWD_TAG"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::vector<IndexEntry> entries = IndexDump(m_base + ".CDX", c.tag, "char");
    testsupport::ProcessResult dump = RunTrawlDb({"dump", m_base, "--tag", c.tag});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<uint32_t> ours = tooltest::DumpRecordNumbers(dump.out);
    // Deleted records count too: each row must have one entry in every tag. Both sizes are
    // asserted because the loop uses one index for both lists.
    ASSERT_EQ(entries.size(), m_rows.size());
    ASSERT_EQ(ours.size(), m_rows.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i));
      EXPECT_EQ(entries[i].recno, ours[i]);
      // The bounds are fatal checks because the number is used as an index below; record 0 would
      // wrap to a huge one.
      ASSERT_GE(entries[i].recno, 1u);
      ASSERT_LE(entries[i].recno, m_rows.size());
      // IndexDump has already removed trailing blanks from its key, so the expected key must lose
      // them as well.
      EXPECT_EQ(entries[i].key, RightTrimmed(c.key(m_rows[entries[i].recno - 1])));
    }
  }
}

TEST_P(EngineWrittenTable, DbfreadReadsEveryRecordAndDeletedFlag) {
  if (!HaveDbfread()) GTEST_SKIP() << "dbfread not installed for /usr/bin/python3 (python3-dbfread)";
  // Prints one header line, then the live records, then the deleted ones with a leading "*". It
  // writes bytes in latin-1 straight to the output buffer, so the result does not depend on the
  // locale, and turns None into an empty column.
  const char* script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', load=False)
h = t.header
out = sys.stdout.buffer
out.write(('0x%02x %d %d %d\n' % (h.dbversion, h.numrecords, h.headerlen, h.recordlen)).encode())
for mark, records in (('', t), ('*', t.deleted)):
    for r in records:
        values = ['' if r[f] is None else str(r[f]) for f in t.field_names]
        out.write((mark + '\t' + '\t'.join(values) + '\n').encode('latin-1'))
)";
  testsupport::ProcessResult run = testsupport::RunProcess({kPython, "-c", script, m_base + ".DBF"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The header length follows from the twelve fields: 32 bytes, 12 descriptors of 32 and a
  // terminator make 32 + 384 + 1 = 417. The record count includes deleted records.
  std::vector<std::string> expected = {"0x03 " + std::to_string(m_rows.size()) + " 417 525"};
  // Live rows first, then deleted ones, to match the script's two passes; within each pass record
  // order is kept.
  for (bool deleted : {false, true}) {
    for (const Row& r : m_rows) {
      if (r.deleted != deleted) continue;
      expected.push_back(std::string(deleted ? "*" : "") + "\t" + std::to_string(r.tagged - 5) + "\t" +
                         std::to_string(r.tagged - 5) + "\t" + std::to_string(r.tagged) + "\t" + r.subject +
                         "\t" + r.search + "\t" + r.title + "\t" + r.url + "\t" + r.type + "\tN\t" + r.stat +
                         "\t" + r.viewed + "\t         0");
    }
  }
  EXPECT_EQ(Lines(run.out), expected);
}

// The parameter doubles as the test name suffix, so a new state needs a unique name made of
// letters and digits. Any value other than "AfterPack" leaves the table unpacked.
INSTANTIATE_TEST_SUITE_P(States, EngineWrittenTable, ::testing::Values("Fresh", "AfterPack"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The genuine sample tables: what their own documentation says each tag holds.
struct FixtureTag {
  const char* tag;
  const char* dumpType;  // how index_dump must read its keys: char or num
  // May be lower than the table's record count: FILM holds 6 of the 42 rooms because its filter
  // admits only those.
  int keys;
  uint32_t first;  // first record in the tag's order; 0: not documented
};
struct FixtureTable {
  const char* dir;
  const char* dbf;
  const char* cdx;
  const char* memo;  // "" when none
  int records;
  int deleted;
  std::vector<FixtureTag> tags;  // in the directory's (name) order
  // Names of tags whose index_dump order must be reversed before comparing.
  std::vector<std::string> descending;
};

const std::vector<FixtureTable>& Fixtures() {
  static const std::vector<FixtureTable> fixtures = {
      {"foxpro2-rooms",
       "rooms.dbf",
       "rooms.cdx",
       "",
       42,
       0,
       {{"AUDIO", "char", 13, 23},
        {"FACILITY", "char", 42, 1},
        {"FILM", "char", 6, 36},
        {"MAIN", "char", 21, 40},
        {"ROOMNAME", "char", 42, 42}},
       {}},
      {"codebase-speeddemo-39k",
       "CB6DEMO.DBF",
       "CB6DEMO.CDX",
       "",
       39000,
       0,
       {{"COLTAG", "char", 39000, 7},
        {"HEITAG", "num", 39000, 66},
        {"LENTAG", "num", 39000, 66},
        {"LOCTAG", "char", 39000, 32},
        {"QUATAG", "num", 39000, 10},
        {"WEITAG", "num", 39000, 66},
        {"WIDTAG", "num", 39000, 66}},
       {}},
      {"codebase-examples",
       "STUDENT.DBF",
       "STUDENT.CDX",
       "",
       18,
       0,
       {{"STU_AGE", "num", 18, 7}, {"STU_ID", "num", 18, 2}, {"STU_NAME", "char", 18, 15}},
       {}},
      {"codebase-examples",
       "INFO.DBF",
       "INFO.CDX",
       "",
       17,
       0,
       {{"INF_AGE", "num", 17, 2}, {"INF_BRTH", "num", 17, 1}, {"INF_NAME", "char", 6, 4}},
       {}},
      {"codebase-examples",
       "PERSON2.DBF",
       "PERSON2.CDX",
       "",
       6,
       0,
       {{"AGE_TAG", "char", 6, 6}, {"DATE_TAG", "num", 6, 5}, {"NAME_TAG", "char", 6, 2}},
       {}},
      {"codebase-examples", "DBF.DBF", "DBF.CDX", "", 8, 1, {{"DBF_NAME", "char", 7, 8}}, {}},
      {"codebase-examples",
       "EXAMPLE.DBF",
       "EXAMPLE.CDX",
       "EXAMPLE.FPT",
       4,
       0,
       {{"CLASS_LIST", "num", 4, 0},
        {"ID", "num", 4, 3},
        {"NAME", "char", 4, 4},
        {"NOTDELETED", "char", 3, 2}},
       {"CLASS_LIST"}},
      {"vfp-northwind",
       "orderdetails.dbf",
       "orderdetails.cdx",
       "",
       2155,
       0,
       {{"ORDERID", "num", 2155, 1}, {"PRIMARYKEY", "char", 2155, 1}, {"PRODUCTID", "num", 2155, 100}},
       {}},
      {"vfp-northwind",
       "orders.dbf",
       "orders.cdx",
       "",
       830,
       0,
       {{"CUSTOMERID", "char", 830, 0},
        {"EMPLOYEEID", "num", 830, 11},
        {"ORDERDATE", "num", 830, 1},
        {"ORDERID", "num", 830, 1},
        {"SHIPPEDDAT", "num", 830, 761},
        {"SHIPPERID", "num", 830, 2}},
       {}},
      {"foxpro26-fproall", "FPROALL.DBF", "", "FPROALL.FPT", 4, 0, {}, {}},
  };
  return fixtures;
}

// Dumps one sample table and each of its tags and compares with what is documented and
// with what index_dump reads.
void CheckFixture(const FixtureTable& f, bool haveIndexDump) {
  {
    // Named after both directory and table, as several tables share one directory. Working on
    // copies leaves the samples untouched.
    std::string dir = testsupport::MakeTempDir(std::string("fixture-") + f.dir + "-" + f.dbf);
    std::string dbf = tooltest::CopyFixture(std::string(f.dir) + "/" + f.dbf, dir);
    // An empty name means there is no index; the path is then unused, since such a table lists no
    // tags.
    std::string cdx = *f.cdx ? tooltest::CopyFixture(std::string(f.dir) + "/" + f.cdx, dir) : "";
    if (*f.memo) tooltest::CopyFixture(std::string(f.dir) + "/" + f.memo, dir);

    testsupport::ProcessResult dump = RunTrawlDb({"dump", dbf});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<std::string> lines = Lines(dump.out);
    // One line more than the records, for the column headings; line i therefore describes record
    // i.
    ASSERT_EQ(lines.size(), static_cast<size_t>(f.records) + 1);
    int deleted = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> columns = tooltest::SplitTabs(lines[i]);
      ASSERT_GE(columns.size(), 2u);
      EXPECT_EQ(columns[0], std::to_string(i));
      deleted += columns[1] == "*";
    }
    EXPECT_EQ(deleted, f.deleted);

    testsupport::ProcessResult tags = RunTrawlDb({"tags", dbf});
    ASSERT_EQ(tags.exitCode, 0) << tags.err;
    std::vector<std::string> tagLines = Lines(tags.out);
    ASSERT_EQ(tagLines.size(), f.tags.size() + 1) << tags.out;
    for (size_t i = 0; i < f.tags.size(); ++i) {
      const FixtureTag& t = f.tags[i];
      SCOPED_TRACE(t.tag);
      std::vector<std::string> columns = tooltest::SplitTabs(tagLines[i + 1]);
      ASSERT_GE(columns.size(), 5u);
      EXPECT_EQ(columns[0], t.tag);
      // Column 4 is KEYS, after TAG, EXPRESSION, FILTER and KEYLEN.
      EXPECT_EQ(columns[4], std::to_string(t.keys));

      testsupport::ProcessResult tagDump = RunTrawlDb({"dump", dbf, "--tag", t.tag});
      ASSERT_EQ(tagDump.exitCode, 0) << tagDump.err;
      std::vector<uint32_t> order = tooltest::DumpRecordNumbers(tagDump.out);
      // Also guards front() below, which needs a nonempty list.
      ASSERT_EQ(order.size(), static_cast<size_t>(t.keys));
      if (t.first != 0) {
        EXPECT_EQ(order.front(), t.first);
      }
      if (haveIndexDump) {
        // Compares the whole sequence of record numbers, not just the first, so entries with equal
        // keys must come in the same order too.
        std::vector<uint32_t> stored;
        for (const IndexEntry& e : IndexDump(cdx, t.tag, t.dumpType)) stored.push_back(e.recno);
        // A descending tag is stored ascending and presented from its end.
        if (std::find(f.descending.begin(), f.descending.end(), t.tag) != f.descending.end())
          std::reverse(stored.begin(), stored.end());
        EXPECT_EQ(order, stored);
      }
    }
  }
}

TEST(GenuineFixtures, TrawlDbReadsRecordsAndTagsInTheirOwnOrder) {
  // This one table stands for the whole sample set: if it is there, the others are expected as
  // well.
  if (!testsupport::Exists(tooltest::FixtureRoot() + "/foxpro2-rooms/rooms.dbf"))
    GTEST_SKIP() << "sample tables not found under " << tooltest::FixtureRoot();
  // Without index_dump only the comparison with its order is dropped; counts and first records are
  // still checked.
  const bool haveIndexDump = tooltest::HaveProgram(kIndexDump);
  for (const FixtureTable& f : Fixtures()) {
    SCOPED_TRACE(std::string(f.dir) + "/" + f.dbf);
    CheckFixture(f, haveIndexDump);
  }
}

TEST(GenuineFixtures, TagListShowsExpressionsAndFilters) {
  if (!testsupport::Exists(tooltest::FixtureRoot() + "/foxpro2-rooms/rooms.dbf"))
    GTEST_SKIP() << "sample tables not found under " << tooltest::FixtureRoot();
  std::string dir = testsupport::MakeTempDir("fixture-rooms-tags");
  std::string dbf = tooltest::CopyFixture("foxpro2-rooms/rooms.dbf", dir);
  tooltest::CopyFixture("foxpro2-rooms/rooms.cdx", dir);
  testsupport::ProcessResult tags = RunTrawlDb({"tags", dbf});
  ASSERT_EQ(tags.exitCode, 0) << tags.err;
  // Compares complete lines, so empty columns matter: FACILITY has two tabs before its key length
  // for the missing filter, and each row ends in a tab because OPTIONS is empty.
  EXPECT_EQ(Lines(tags.out), (std::vector<std::string>{
                                 "TAG\tEXPRESSION\tFILTER\tKEYLEN\tKEYS\tOPTIONS",
                                 "AUDIO\troomname\tTRIM(UPPER(facility))==\"AUDIO\"\t10\t13\t",
                                 "FACILITY\tfacility\t\t10\t42\t",
                                 "FILM\troomname\tTRIM(UPPER(facility))==\"FILM\"\t10\t6\t",
                                 "MAIN\troomname\tTRIM(UPPER(facility))==\"MAIN\"\t10\t21\t",
                                 "ROOMNAME\troomname\t\t10\t42\t",
                             }));
  testsupport::ProcessResult check = RunTrawlDb({"check", dbf});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

}  // namespace
