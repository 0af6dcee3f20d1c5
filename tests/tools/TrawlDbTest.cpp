// trawl-db as a user runs it: the built program over real tables, its usage errors, the
// dump format, the tag list, and check / pack / reindex round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "tests/tools/ToolTables.h"
#include "xbase/FileFaults.h"
#include "xbase/Table.h"

namespace {

using tooltest::Lines;
using tooltest::Padded;
using tooltest::RunTrawlDb;
using tooltest::SplitTabs;

// The dump line trawl-db must print for row as record number recno.
std::string ExpectedLine(uint32_t recno, const tooltest::Row& row) {
  // Only the title is escaped, because it is the one field in these rows that can hold a tab or a
  // backslash. A tab becomes the two characters \t and a backslash is doubled, so a title never
  // adds a column to the line and the two escapes stay distinguishable.
  std::string titleEscaped;
  for (char c : row.title) {
    if (c == '\t')
      titleEscaped += "\\t";
    else if (c == '\\')
      titleEscaped += "\\\\";
    else
      titleEscaped += c;
  }
  // A deleted record has "*" in the second column and a live one has it empty, so the column count
  // is the same for both.
  std::string line = std::to_string(recno) + "\t" + (row.deleted ? "*" : "");
  // These values mirror what AssignRow stores: DATETIME and MODIFIED are five less than TAGGED,
  // GATHER is a fixed N, and CRC keeps its leading blanks. A change there has to be made here too.
  // Each value brings its own leading tab, so twelve values after the number and the mark give the
  // header's 14 columns.
  for (const std::string& value :
       {std::to_string(row.tagged - 5), std::to_string(row.tagged - 5), std::to_string(row.tagged),
        row.subject, row.search, titleEscaped, row.url, std::string(1, row.type), std::string("N"),
        std::string(1, row.stat), std::string(1, row.viewed), std::string("         0")})
    line += "\t" + value;
  return line;
}

// Gives each test its own freshly built table in a new directory, since several tests pack, damage
// or overwrite the files. m_rows[i] describes record i + 1, and the tests convert between the two
// throughout.
class TrawlDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = testsupport::MakeTempDir("trawldb");
    // Every seventh row is deleted (indexes 6, 13, ... 118), which makes 17 deleted records and
    // 103 live ones out of 120.
    m_rows = tooltest::MakeRows(120, 7);
    // The generated titles hold only letters, so this row is what exercises the escaping. It must
    // be set before the table is written. Index 4 is a live record, so the title is still there to
    // compare after a pack.
    m_rows[4].title = "tab\there and a back\\slash";
    m_base = m_dir + "/RESULTS";
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-built
    // table.
    ASSERT_TRUE(tooltest::CreateResultsTable(m_base, m_rows).ok());
  }
  // m_base carries no extension; tests add .DBF, .CDX or .TJR to reach a particular file.
  std::string m_dir, m_base;
  std::vector<tooltest::Row> m_rows;
};

TEST_F(TrawlDbTest, RejectsBadCommandLines) {
  // errorText is only a part of what must appear on standard error, so the rest of the wording may
  // change freely.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errorText;
  };
  const std::string table = m_base + ".DBF";
  const std::string notATable = m_dir + "/notes.dbf";
  testsupport::WriteFile(notATable, "these are not the bytes of a table\n");
  // Exit code 2 means the command line itself is wrong; 1 means it was understood but the table or
  // tag could not be used. Naming the .CDX counts as the first kind even though that file exists.
  const Case cases[] = {
      {{}, 2, "no command given"},
      {{"frobnicate", table}, 2, "unknown command 'frobnicate'"},
      {{"dump"}, 2, "dump needs a TABLE"},
      {{"dump", table, "other"}, 2, "unexpected argument 'other'"},
      {{"check", "--tag", "ALL_TAG", table}, 2, "unknown option '--tag' for check"},
      {{"dump", table, "--tag"}, 2, "--tag needs a tag name"},
      {{"dump", table, "--tag", "A", "--tag", "B"}, 2, "--tag given more than once"},
      {{"dump", table, "-x"}, 2, "unknown option '-x'"},
      {{"tags", m_base + ".CDX"}, 2, "is an index"},
      {{"help", "nothing"}, 2, "unknown command 'nothing'"},
      {{"dump", m_dir + "/MISSING"}, 1, "MISSING"},
      {{"check", m_dir + "/MISSING.DBF"}, 1, "MISSING"},
      {{"dump", table, "--tag", "NO_TAG"}, 1, "has no tag NO_TAG"},
      {{"tags", notATable}, 1, "notes"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    testsupport::ProcessResult run = RunTrawlDb(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
  }
}

TEST_F(TrawlDbTest, PrintsHelpForEachCommand) {
  // The last case asks for help and also leaves --tag without its name. Without --help that is a
  // usage error with exit code 2, so help has to win over the checks of the other arguments.
  const std::vector<std::vector<std::string>> cases = {{"--help"},
                                                       {"-h"},
                                                       {"help"},
                                                       {"dump", "--help"},
                                                       {"tags", "-h"},
                                                       {"check", "--help"},
                                                       {"reindex", "--help"},
                                                       {"pack", "--help"},
                                                       {"help", "dump"},
                                                       {"dump", "--help", "--tag"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    testsupport::ProcessResult run = RunTrawlDb(args);
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 can match only at the very start, so the usage text must be the first
    // thing on standard output.
    EXPECT_EQ(run.out.rfind("Usage: trawl-db ", 0), 0u) << run.out;
  }
}

TEST_F(TrawlDbTest, DumpsEveryRecordInRecordOrder) {
  // The file on disk is RESULTS.DBF, so the bare name and the lower-case extension must both lead
  // to it.
  for (const std::string& name : {m_base, m_base + ".DBF", m_base + ".dbf"}) {
    SCOPED_TRACE(name);
    testsupport::ProcessResult run = RunTrawlDb({"dump", name});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // One line for each of the 120 records, deleted ones included, plus the header. Being fatal,
    // this also guards the indexing below.
    ASSERT_EQ(lines.size(), m_rows.size() + 1);
    EXPECT_EQ(lines[0],
              "RECNO\tDELETED\tDATETIME\tMODIFIED\tTAGGED\tSUBJECT\tSEARCH\tTITLE\tURL\tTYPE\tGATHER\tSTAT\tV"
              "IEWED\tCRC");
    for (size_t i = 0; i < m_rows.size(); ++i) EXPECT_EQ(lines[i + 1], ExpectedLine(i + 1, m_rows[i]));
  }
}

TEST_F(TrawlDbTest, DumpsInTagOrder) {
  struct Case {
    const char* tag;
    // Rebuilds the index key from a row. A plain function pointer is enough because the lambdas
    // capture nothing.
    std::string (*key)(const tooltest::Row&);
  };
  // The lower-case titl_tag shows that a tag is found whatever the case of its name. In DATE_TAG,
  // comparing digits as text gives numeric order because every generated time has ten digits.
  const Case cases[] = {
      {"ALL_TAG",
       [](const tooltest::Row& r) {
         // Each part is padded to its field width so that a later part cannot slide into an
         // earlier one: "Cars" takes 80 bytes, and the search text starts at byte 81 whatever the
         // subject's length.
         return Padded(r.subject, 80) + Padded(r.search, 80) + Padded(r.title, 80);
       }},
      {"titl_tag", [](const tooltest::Row& r) { return Padded(r.subject, 80) + Padded(r.title, 80); }},
      {"URL_TAG",
       [](const tooltest::Row& r) { return Padded(r.subject, 80) + Padded(r.url.substr(0, 120), 120); }},
      {"DATE_TAG",
       [](const tooltest::Row& r) { return Padded(r.subject, 80) + Padded(std::to_string(r.tagged), 10); }},
      {"STAT_TAG", [](const tooltest::Row& r) { return std::string(1, r.stat); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::vector<uint32_t> expected(m_rows.size());
    std::iota(expected.begin(), expected.end(), 1u);
    // Records with equal keys must come out in record order, which is what a stable sort of 1, 2,
    // 3 ... gives. STAT_TAG depends on this most, with four possible keys for 120 records.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return c.key(m_rows[a - 1]) < c.key(m_rows[b - 1]); });
    testsupport::ProcessResult run = RunTrawlDb({"dump", m_base, "--tag", c.tag});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tooltest::DumpRecordNumbers(run.out), expected);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GT(lines.size(), 1u);
    uint32_t first = expected[0];
    // The order check reads only record numbers, so one line is compared in full to show that a
    // dump by tag prints the same columns. Record numbers start at 1, hence the minus one.
    EXPECT_EQ(lines[1], ExpectedLine(first, m_rows[first - 1]));
  }
}

TEST_F(TrawlDbTest, ListsTagsWithExpressionLengthAndCount) {
  testsupport::ProcessResult run = RunTrawlDb({"tags", m_base});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Deleted records keep their keys until a pack, so every tag counts all 120.
  const std::string n = std::to_string(m_rows.size());
  // KEYLEN is the sum of the parts, such as 80 + 80 + 80 = 240 for ALL_TAG and 80 + 120 = 200 for
  // URL_TAG. The doubled tab is an empty FILTER and the trailing tab an empty OPTIONS.
  const std::vector<std::string> expected = {
      "TAG\tEXPRESSION\tFILTER\tKEYLEN\tKEYS\tOPTIONS",
      "ALL_TAG\tSUBJECT + SEARCH + TITLE\t\t240\t" + n + "\t",
      "DATE_TAG\tSUBJECT+STR(TAGGED,10,0)\t\t90\t" + n + "\t",
      "STAT_TAG\tSTAT\t\t1\t" + n + "\t",
      "TITL_TAG\tSUBJECT+TITLE\t\t160\t" + n + "\t",
      "TYPE_TAG\tTYPE\t\t1\t" + n + "\t",
      "URL_TAG\tSUBJECT+SUBSTR(URL,1,120)\t\t200\t" + n + "\t",
      "VWD_TAG\tVIEWED\t\t1\t" + n + "\t",
  };
  EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(TrawlDbTest, PackRemovesDeletedRecordsAndKeepsTagsSound) {
  testsupport::ProcessResult check = RunTrawlDb({"check", m_base});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("agree"), std::string::npos);

  testsupport::ProcessResult pack = RunTrawlDb({"pack", m_base});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  std::vector<tooltest::Row> live;
  for (tooltest::Row row : m_rows)
    if (!row.deleted) live.push_back(row);
  // With no deleted record, the pack would have nothing to remove and the comparisons below would
  // prove nothing.
  ASSERT_LT(live.size(), m_rows.size());

  testsupport::ProcessResult dump = RunTrawlDb({"dump", m_base});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::string> lines = Lines(dump.out);
  ASSERT_EQ(lines.size(), live.size() + 1);
  // Live records keep their order and close the gaps: record 7 is deleted, so the old record 8
  // must now be record 7.
  for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(lines[i + 1], ExpectedLine(i + 1, live[i]));

  // The first check judges the index as the pack left it, the second as reindex rebuilt it.
  for (const char* command : {"check", "reindex", "check"}) {
    SCOPED_TRACE(command);
    testsupport::ProcessResult run = RunTrawlDb({command, m_base});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  testsupport::ProcessResult tags = RunTrawlDb({"tags", m_base});
  EXPECT_NE(tags.out.find("ALL_TAG\tSUBJECT + SEARCH + TITLE\t\t240\t" + std::to_string(live.size())),
            std::string::npos)
      << tags.out;
}

// A results table whose CDX is unreadable is repaired by reindex with its seven tags.
TEST_F(TrawlDbTest, ReindexRebuildsAnUnreadableResultsIndex) {
  // Only the index is overwritten; the records in the .DBF stay whole, and reindex works from
  // them.
  testsupport::WriteFile(m_base + ".CDX", std::string(2048, '\xA5'));
  testsupport::ProcessResult check = RunTrawlDb({"check", m_base});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.err.find("RESULTS.CDX"), std::string::npos) << check.err;

  testsupport::ProcessResult reindex = RunTrawlDb({"reindex", m_base});
  ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
  check = RunTrawlDb({"check", m_base});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  testsupport::ProcessResult dump = RunTrawlDb({"dump", m_base, "--tag", "VWD_TAG"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // Only the number of records is compared: a full 120 shows that the rebuilt tag reaches every
  // one, deleted ones included.
  EXPECT_EQ(tooltest::DumpRecordNumbers(dump.out).size(), m_rows.size());
}

// A change a program could not finish leaves its journal (here: a disk that failed in the
// middle of it, and failed the undoing too). trawl-db's open rolls it back and says so in
// one line; the table is then as the last finished change left it.
TEST_F(TrawlDbTest, SaysWhenItRolledBackAnUnfinishedChange) {
  const std::string before = testsupport::ReadFile(m_base + ".DBF");
  // Which write has to fail for a journal to stay behind is not fixed here, so the loop fails the
  // first, then the second, and so on until the .TJR file exists. The limit of 50 keeps it from
  // running forever.
  for (uint64_t failing = 1; !testsupport::Exists(m_base + ".TJR"); ++failing) {
    ASSERT_LT(failing, 50u) << "no failing write left a journal";
    std::unique_ptr<xbase::Table> t;
    ASSERT_TRUE(xbase::Table::Open(m_base, &t).ok());
    ASSERT_TRUE(t->Go(3).ok());
    ASSERT_TRUE(t->GetField("STAT").Assign("R").ok());
    // Set only after the open and the move to record 3, so that those steps run undisturbed.
    xbase::InjectFileFault(xbase::FileCall::kWrite, failing, true);
    const bool flushed = t->Flush().ok();
    // The table is destroyed while the fault is still set, so closing cannot finish the change.
    // The fault is cleared right afterwards because the next round needs working writes.
    t.reset();
    xbase::ClearFileFaults();
    // A successful flush has stored the new STAT, so the saved bytes go back; the final comparison
    // expects the table as it was before.
    if (flushed) testsupport::WriteFile(m_base + ".DBF", before);
  }
  testsupport::ProcessResult r = RunTrawlDb({"check", m_base + ".DBF"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The whole of standard error is compared, so one extra line would fail the test.
  EXPECT_EQ(r.err,
            "trawl-db: " + m_base +
                ".TJR: a change that was not finished (its process ended, or its writes failed) has been "
                "rolled back\n");
  EXPECT_FALSE(testsupport::Exists(m_base + ".TJR"));
  // Written as a plain truth check so that a failure does not print the binary contents of both
  // files.
  EXPECT_TRUE(testsupport::ReadFile(m_base + ".DBF") == before);
  // Nothing left to roll back: the next open says nothing.
  r = RunTrawlDb({"check", m_base + ".DBF"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

// A table another program left disagreeing with its files: records beyond its record count
// (appends would go over them), or a header that names no index while the index is beside
// it. The engine says so and writes nothing, nor does trawl-db check; trawl-db reindex sets
// the header right and rebuilds the index, and every record is there.
TEST_F(TrawlDbTest, TablesAnotherProgramLeftWaitForReindex) {
  struct Case {
    const char* name;
    void (*change)(std::string* dbf, uint32_t count);
    const char* says;
    // Whether OpenWithoutIndex accepts the table: a missing index flag does not matter to it, but
    // a wrong record count does.
    bool opensWithoutIndex;
  };
  const Case cases[] = {
      {"records beyond the count",
       [](std::string* dbf, uint32_t count) {
         // The record count is stored in bytes 4 to 7, lowest byte first. With 120 records it
         // becomes 117, or 75 00 00 00 in hex, which leaves three records past the count.
         for (int i = 0; i < 4; ++i) (*dbf)[4 + i] = static_cast<char>((count - 3) >> (8 * i));
       },
       "3 records beyond the table's record count", false},
      {"no index flag beside the index", [](std::string* dbf, uint32_t) { (*dbf)[28] = 0; }, "names no index",
       true},
  };
  // Both files are put back from these copies for each case, so the reindex that ends one case
  // cannot help the next.
  const std::string goodDbf = testsupport::ReadFile(m_base + ".DBF");
  const std::string goodCdx = testsupport::ReadFile(m_base + ".CDX");
  const uint32_t count = static_cast<uint32_t>(m_rows.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dbf = goodDbf;
    c.change(&dbf, count);
    testsupport::WriteFile(m_base + ".DBF", dbf);
    testsupport::WriteFile(m_base + ".CDX", goodCdx);
    auto unchanged = [&] {
      EXPECT_EQ(testsupport::ReadFile(m_base + ".DBF"), dbf);
      EXPECT_EQ(testsupport::ReadFile(m_base + ".CDX"), goodCdx);
    };

    std::unique_ptr<xbase::Table> table;
    xbase::Status s = xbase::Table::Open(m_base, &table);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("RESULTS.DBF: "), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
    s = xbase::Table::OpenWithoutIndex(m_base, &table);
    EXPECT_EQ(s.ok(), c.opensWithoutIndex) << s.message();
    // table is set only where OpenWithoutIndex succeeded. Building an index must then be refused
    // with the same reason, since it would otherwise write to the files.
    if (table) {
      s = table->CreateIndex(trawldb::ResultsTags());
      EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
      // Closed before the files are compared, so anything written while closing would be noticed
      // as well.
      table.reset();
    }
    unchanged();

    testsupport::ProcessResult check = RunTrawlDb({"check", m_base});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find(c.says), std::string::npos) << check.err;
    unchanged();

    testsupport::ProcessResult reindex = RunTrawlDb({"reindex", m_base});
    EXPECT_EQ(reindex.exitCode, 0) << reindex.err;
    check = RunTrawlDb({"check", m_base});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    testsupport::ProcessResult dump = RunTrawlDb({"dump", m_base, "--tag", "ALL_TAG"});
    // All 120 must be listed, including the three that the lowered count had left out.
    EXPECT_EQ(tooltest::DumpRecordNumbers(dump.out).size(), m_rows.size()) << dump.err;
  }
}

}  // namespace
