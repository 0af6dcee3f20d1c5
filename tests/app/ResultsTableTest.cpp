// The results table's files: naming, creation with the schema and seven tags, reopening,
// recovery of a missing or damaged index, tables written by other programs, and what
// outside readers see in the files the program writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ResultCommands.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "platform/FileNames.h"
#include "results/DatabaseCounts.h"
#include "results/ResultsSchema.h"
#include "results/StatusReset.h"
#include "support/ResultsFixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(ResultsTablePath, BlanksRemovedThenCutToEight) {
  struct Case {
    const char* project;
    const char* table;
  } cases[] = {
      {"/p/MY PROJECT.TRW", "/d/MYPROJEC"},
      {"/p/x.TRW", "/d/x"},
      {"/p/LONGERNAME.TRW", "/d/LONGERNA"},
      {"/p/a b.c.TRW", "/d/ab.c"},
      {"/p.x/NOEXT", "/d/NOEXT"},
      {"/p/  A  .TRW", "/d/A"},
      {"/p/Abcdefg\xc3\xa9.TRW", "/d/Abcdefg"},  // the cut never splits a UTF-8 sequence
  };
  for (const Case& c : cases) EXPECT_EQ(results::ResultsTablePath("/d", c.project), c.table) << c.project;
}

class ResultsTableTest : public testsupport::ResultsProject {
 protected:
  std::string Base() { return dataDir + "/RESULTS"; }
  // What trawl-db check says of the table.
  testsupport::ProcessResult Check() {
    return testsupport::RunProcess({testsupport::BinDir() + "/trawl-db", "check", Base() + ".DBF"});
  }
};

TEST_F(ResultsTableTest, CreatedWithSchemaAndSevenTagsThenReopened) {
  WriteDefaultSubjects();
  Open();
  xbase::Table* data = doc.m_pResults->Data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->RecCount(), 0u);
  EXPECT_TRUE(testsupport::Exists(Base() + ".DBF"));
  EXPECT_TRUE(testsupport::Exists(Base() + ".CDX"));
  EXPECT_FALSE(testsupport::Exists(Base() + ".FPT"));
  const std::vector<xbase::FieldDef> fields = results::ResultsFields();
  ASSERT_EQ(data->FieldCount(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(data->FieldInfo(i).name, fields[i].name);
    EXPECT_EQ(data->FieldInfo(i).type, fields[i].type);
    EXPECT_EQ(data->FieldInfo(i).length, fields[i].length);
  }
  for (const xbase::TagDef& def : results::ResultsTags()) {
    xbase::Tag* tag = data->FindTag(def.name);
    ASSERT_NE(tag, nullptr) << def.name;
    EXPECT_EQ(tag->Expression(), def.expression);
    EXPECT_TRUE(tag->Filter().empty());
    EXPECT_FALSE(tag->IsUnique());
    EXPECT_FALSE(tag->IsDescending());
  }
  platform::SetClockForTesting([] { return int64_t{851215479}; });
  Add({"Java", "Web", "Duke", "http://java.example/"});
  platform::SetClockForTesting(nullptr);
  doc.CloseProject();

  // A record the program makes, as stored.
  const std::string dbf = ReadFile(Base() + ".DBF");
  const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const std::string record = dbf.substr(header, 1 + 10 * 3 + 80 * 3 + 240 + 4 + 10);
  EXPECT_EQ(record.substr(1, 30), " 851215479 851215479 851215479");  // after the deleted flag
  EXPECT_EQ(record.substr(511, 4), "NNNN");                           // TYPE, GATHER, STAT, VIEWED
  EXPECT_EQ(record.substr(515, 10), "         0");

  const std::string before = ReadFile(Base() + ".CDX");
  Open();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 1u);
  doc.CloseProject();
  EXPECT_EQ(ReadFile(Base() + ".CDX"), before);
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// A missing or damaged index never costs the table: it is opened alone and the seven tags
// are built again from its records.
TEST_F(ResultsTableTest, MissingOrDamagedIndexIsRebuilt) {
  WriteDefaultSubjects();
  for (const char* damage : {"missing", "garbage", "truncated"}) {
    SCOPED_TRACE(damage);
    Open();
    Add({"Java", "Web", std::string("Duke ") + damage, std::string("http://java.example/") + damage});
    const uint32_t count = doc.m_pResults->Data()->RecCount();
    doc.CloseProject();
    const std::string cdx = ReadFile(Base() + ".CDX");
    if (std::string(damage) == "missing")
      ASSERT_TRUE(platform::DeleteFile(Base() + ".CDX"));
    else if (std::string(damage) == "garbage")
      WriteFile(Base() + ".CDX", std::string(cdx.size(), '\x5a'));
    else
      WriteFile(Base() + ".CDX", cdx.substr(0, 700));
    ui.messages.clear();
    Open();
    ASSERT_NE(doc.m_pResults->Data(), nullptr);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().caption, "Notice");
    EXPECT_NE(ui.messages.back().text.find("has been rebuilt"), std::string::npos);
    EXPECT_EQ(doc.m_pResults->Data()->RecCount(), count);
    EXPECT_EQ(doc.ResultsPane().List().GetCount(), static_cast<int>(count));
    doc.CloseProject();
    testsupport::ProcessResult check = Check();
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  }
}

// Another program that has the table open goes on changing the index file: a damaged index
// is rebuilt only once no other program has the table.
TEST_F(ResultsTableTest, DamagedIndexWaitsForTheTableToBeFree) {
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Duke", "http://java.example/"});
  doc.CloseProject();
  WriteFile(Base() + ".CDX", std::string(4096, '\x5a'));
  ui.messages.clear();
  {
    std::unique_ptr<xbase::Table> other;
    ASSERT_TRUE(xbase::Table::OpenWithoutIndex(Base(), &other).ok());
    Open();
    EXPECT_EQ(doc.m_pResults->Data(), nullptr);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.MessageLines().front().find("cannot be rebuilt while another program uses the table"),
              std::string::npos)
        << testing::PrintToString(ui.MessageLines());
    EXPECT_EQ(ui.MessageLines().back(), "[Error] Not A Valid Database");
    doc.CloseProject();
    EXPECT_EQ(ReadFile(Base() + ".CDX"), std::string(4096, '\x5a'));
  }
  ui.messages.clear();
  Open();
  ASSERT_NE(doc.m_pResults->Data(), nullptr);
  EXPECT_EQ(ui.MessageLines().back().rfind("[Notice] ", 0), 0u) << testing::PrintToString(ui.MessageLines());
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 1u);
  doc.CloseProject();
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// A program that ended after writing a result to the table but before its index: the
// index carries the mark of the unfinished change, and the next open rebuilds it before
// anything is recorded, so the result is found again rather than recorded twice.
TEST_F(ResultsTableTest, IndexLeftBehindByAnUnfinishedChangeIsRebuilt) {
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Duke", "http://java.example/"});
  doc.CloseProject();
  {
    std::unique_ptr<xbase::Table> t;
    ASSERT_TRUE(xbase::Table::OpenWithoutIndex(Base(), &t).ok());
    ASSERT_TRUE(t->AppendStart().ok());
    for (auto [name, value] :
         std::vector<std::pair<const char*, const char*>>{{"SUBJECT", "Java"},
                                                          {"SEARCH", "Web"},
                                                          {"TITLE", "Beans"},
                                                          {"URL", "http://beans.example/"},
                                                          {"TYPE", "N"},
                                                          {"GATHER", "N"},
                                                          {"STAT", "N"},
                                                          {"VIEWED", "N"},
                                                          {"CRC", "0"}})
      ASSERT_TRUE(t->GetField(name).Assign(value).ok());
    ASSERT_TRUE(t->Append().ok());
    ASSERT_TRUE(t->Close().ok());
  }
  std::string cdx = ReadFile(Base() + ".CDX");
  cdx.replace(16, 4, "CHNG");  // the change mark in the index file's header
  WriteFile(Base() + ".CDX", cdx);
  ui.messages.clear();
  Open();
  ASSERT_NE(doc.m_pResults->Data(), nullptr);
  ASSERT_EQ(ui.messages.size(), 1u) << testing::PrintToString(ui.MessageLines());
  EXPECT_EQ(ui.messages[0].caption, "Notice");
  EXPECT_NE(ui.messages[0].text.find("has been rebuilt"), std::string::npos);
  Add({"Java", "Web", "Beans", "http://beans.example/"});
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 2u);
  EXPECT_EQ(ui.messages.size(), 1u) << testing::PrintToString(ui.MessageLines());
  doc.CloseProject();
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// A table another program left disagreeing with its index file (records beyond its count,
// a header naming no index beside one) is neither used nor rewritten: the engine says
// why, and the files stay as they are for trawl-db to repair.
TEST_F(ResultsTableTest, TableAnotherProgramLeftDisagreeingIsLeftAsItIs) {
  struct Case {
    const char* name;
    size_t at;  // the header byte set to 0: the record count's lowest, or the flags
    const char* says;
  };
  const Case cases[] = {{"records beyond the count", 4, "1 record beyond the table's record count"},
                        {"no index flag beside the index", 28, "names no index"}};
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Duke", "http://java.example/"});
  doc.CloseProject();
  const std::string goodDbf = ReadFile(Base() + ".DBF"), cdx = ReadFile(Base() + ".CDX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dbf = goodDbf;
    dbf[c.at] = 0;
    WriteFile(Base() + ".DBF", dbf);
    WriteFile(Base() + ".CDX", cdx);
    ui.messages.clear();
    Open();
    EXPECT_EQ(doc.m_pResults->Data(), nullptr);
    const std::vector<std::string> lines = ui.MessageLines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "[Error] Not A Valid Database");
    doc.CloseProject();
    EXPECT_EQ(ReadFile(Base() + ".DBF"), dbf);
    EXPECT_EQ(ReadFile(Base() + ".CDX"), cdx);
  }
}

TEST_F(ResultsTableTest, UnreadableTableIsLeftAloneAndNothingIsDone) {
  WriteDefaultSubjects();
  WriteFile(Base() + ".DBF", "this is not a table");
  Open();
  ASSERT_TRUE(doc.m_pResults);
  EXPECT_EQ(doc.m_pResults->Data(), nullptr);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.MessageLines().back(), "[Error] Not A Valid Database");
  // Every results operation does nothing without a table.
  results::ResultsTable& table = *doc.m_pResults;
  results::ResultRecord r;
  EXPECT_EQ(results::RecordResult(r, table), 0);
  EXPECT_EQ(results::FindResult(r, table), 0u);
  EXPECT_EQ(results::LoadResult(1, r, table), -1);
  EXPECT_EQ(results::SaveResult(1, r, table), -1);
  EXPECT_EQ(results::ResetStatus(table, nullptr, results::kStat, 'N', results::kStat, 'O'), 0);
  const std::string java = "Java";
  EXPECT_EQ(DeleteResults(doc, false, &java, nullptr, nullptr), 0);
  EXPECT_EQ(results::CountResults(table).total, 0);
  EXPECT_FALSE(SetResultCode(doc, 1, results::kStat, 'R'));
  PackResults(doc);
  ShowDatabaseStatus(doc);
  results::RecordFoundLink(*doc.m_pResults, *doc.m_subjects[0]->m_searches[0], "t", "u", false);
  RefreshResults(doc);
  EXPECT_EQ(doc.ResultsPane().List().GetCount(), 0);
  doc.CloseProject();
  EXPECT_EQ(ReadFile(Base() + ".DBF"), "this is not a table");
}

// A table another program wrote: fields in another order, an extra field, a narrower
// title, no index. It is used as it is; the index is built; nothing already in it is lost.
TEST_F(ResultsTableTest, ForeignLayoutIsUsedAsItIs) {
  WriteDefaultSubjects();
  std::vector<xbase::FieldDef> fields = results::ResultsFields();
  std::swap(fields[0], fields[11]);
  fields[5].length = 60;  // TITLE
  fields.push_back({"NOTES", 'C', 20, 0});
  {
    std::unique_ptr<xbase::Table> t;
    ASSERT_TRUE(xbase::Table::Create(Base(), fields, {}, &t).ok());
    ASSERT_TRUE(t->AppendStart().ok());
    (void)t->GetField("SUBJECT").Assign("Java");
    (void)t->GetField("SEARCH").Assign("Web");
    (void)t->GetField("TITLE").Assign(std::string(70, 't'));
    (void)t->GetField("URL").Assign("http://kept.example/");
    (void)t->GetField("STAT").Assign("N");
    (void)t->GetField("TYPE").Assign("N");
    (void)t->GetField("VIEWED").Assign("N");
    (void)t->GetField("DATETIME").Assign("garbage");
    (void)t->GetField("NOTES").Assign("theirs");
    ASSERT_TRUE(t->Append().ok());
    ASSERT_TRUE(t->Close().ok());
  }
  Open();
  ASSERT_NE(doc.m_pResults->Data(), nullptr) << testing::PrintToString(ui.MessageLines());
  EXPECT_EQ(Lines(), std::vector<std::string>{std::string(60, 't')});
  // Found again with its full 70-character title: known by the part the field keeps.
  Add({"Java", "Web", std::string(70, 't'), "http://kept.example/"});
  Add({"Java", "Web", "new", "http://new.example/"});
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 2u);
  results::ResultRecord loaded;
  ASSERT_EQ(results::LoadResult(1, loaded, *doc.m_pResults), 0);
  EXPECT_EQ(loaded.FirstFound(), 0);  // garbage in a number reads as 0
  doc.CloseProject();
  std::unique_ptr<xbase::Table> t;
  ASSERT_TRUE(xbase::Table::Open(Base(), &t).ok());
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->GetField("NOTES").Text(), "theirs");
  EXPECT_TRUE(t->Check().ok());
}

TEST_F(ResultsTableTest, MissingFieldLeavesTheTableUntouched) {
  WriteDefaultSubjects();
  std::vector<xbase::FieldDef> fields = results::ResultsFields();
  fields.erase(fields.begin() + 6);  // no URL
  {
    std::unique_ptr<xbase::Table> t;
    ASSERT_TRUE(xbase::Table::Create(Base(), fields, {}, &t).ok());
    ASSERT_TRUE(t->Close().ok());
  }
  const std::string before = ReadFile(Base() + ".DBF");
  Open();
  EXPECT_EQ(doc.m_pResults->Data(), nullptr);
  const std::vector<std::string> lines = ui.MessageLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("has no field URL"), std::string::npos);
  EXPECT_EQ(lines[1], "[Error] Not A Valid Database");
  doc.CloseProject();
  EXPECT_EQ(ReadFile(Base() + ".DBF"), before);
  EXPECT_FALSE(testsupport::Exists(Base() + ".CDX"));
}

// What Python's dbfread reads from a table the program wrote, deleted records included.
TEST_F(ResultsTableTest, OutsideReaderSeesWhatWasRecorded) {
  const std::string python = "/usr/bin/python3";
  if (testsupport::RunProcess({python, "-c", "import dbfread"}).exitCode != 0)
    GTEST_SKIP() << "dbfread not installed for /usr/bin/python3 (python3-dbfread)";
  WriteDefaultSubjects();
  Open();
  platform::SetClockForTesting([] { return int64_t{1000000000}; });
  Add({"Java", "Web", "Duke", "http://a.example/"});
  Add({"Java", "News", "Beans", "http://b.example/", 'R'});
  const std::string java = "Java", news = "News";
  EXPECT_EQ(DeleteResults(doc, false, &java, &news, nullptr), 1);
  platform::SetClockForTesting(nullptr);
  doc.CloseProject();
  const char* script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', load=False)
for mark, records in (('', t), ('*', t.deleted)):
    for r in records:
        print(mark + '|'.join(str(r[f]) for f in t.field_names))
)";
  testsupport::ProcessResult run = testsupport::RunProcess({python, "-c", script, Base() + ".DBF"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "1000000000|1000000000|1000000000|Java|Web|Duke|http://a.example/|N|N|N|N|         0\n"
            "*1000000000|1000000000|1000000000|Java|News|Beans|http://b.example/|N|N|R|N|         0\n");
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

}  // namespace
