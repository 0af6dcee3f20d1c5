// The results table's files: naming, creation with the schema and seven tags, reopening,
// recovery of a damaged index, and tables other programs wrote or left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "results/ResultsSchema.h"
#include "support/TableFixture.h"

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

class ResultsTableTest : public testsupport::TableProject {};

TEST_F(ResultsTableTest, CreatedWithSchemaAndSevenTagsThenReopened) {
  WriteDefaultSubjects();
  Open();
  xbase::Table* data = Table().Data();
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
  Close();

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
  EXPECT_EQ(Table().Data()->RecCount(), 1u);
  Close();
  EXPECT_EQ(ReadFile(Base() + ".CDX"), before);
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// Another program that has the table open goes on changing the index file: a damaged index
// is rebuilt only once no other program has the table.
TEST_F(ResultsTableTest, DamagedIndexWaitsForTheTableToBeFree) {
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Duke", "http://java.example/"});
  Close();
  WriteFile(Base() + ".CDX", std::string(4096, '\x5a'));
  ui.messages.clear();
  {
    std::unique_ptr<xbase::Table> other;
    ASSERT_TRUE(xbase::Table::OpenWithoutIndex(Base(), &other).ok());
    Open();
    EXPECT_EQ(Table().Data(), nullptr);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.MessageLines().front().find("cannot be rebuilt while another program uses the table"),
              std::string::npos)
        << testing::PrintToString(ui.MessageLines());
    EXPECT_EQ(ui.MessageLines().back(), "[Error] Not A Valid Database");
    Close();
    EXPECT_EQ(ReadFile(Base() + ".CDX"), std::string(4096, '\x5a'));
  }
  ui.messages.clear();
  Open();
  ASSERT_NE(Table().Data(), nullptr);
  EXPECT_EQ(ui.MessageLines().back().rfind("[Notice] ", 0), 0u) << testing::PrintToString(ui.MessageLines());
  EXPECT_EQ(Table().Data()->RecCount(), 1u);
  Close();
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
  Close();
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
  ASSERT_NE(Table().Data(), nullptr);
  ASSERT_EQ(ui.messages.size(), 1u) << testing::PrintToString(ui.MessageLines());
  EXPECT_EQ(ui.messages[0].caption, "Notice");
  EXPECT_NE(ui.messages[0].text.find("has been rebuilt"), std::string::npos);
  Add({"Java", "Web", "Beans", "http://beans.example/"});
  EXPECT_EQ(Table().Data()->RecCount(), 2u);
  EXPECT_EQ(ui.messages.size(), 1u) << testing::PrintToString(ui.MessageLines());
  Close();
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// An index whose repair the disk refuses: the table opens for reading, says why once, and
// takes no change until it is opened again on a sound disk, which repairs it.
TEST_F(ResultsTableTest, TableWhoseRepairCannotBeWrittenOpensForReading) {
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Duke", "http://java.example/"});
  ui.messages.clear();
  ReopenUnrepairable();
  ASSERT_NE(Table().Data(), nullptr);
  const std::string reason = Table().ReadOnlyReason();
  EXPECT_NE(reason.find("can be read but not changed"), std::string::npos) << reason;
  EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{"[Warning] " + reason});
  EXPECT_NE(Find({"Java", "Web", "Duke", "http://java.example/"}), 0u);
  EXPECT_EQ(results::RecordResult(Record({"Java", "Web", "Beans", "http://beans.example/"}), Table()), -1);
  EXPECT_EQ(Count(), 1u);

  Close();
  Open();
  EXPECT_EQ(Table().ReadOnlyReason(), "");
  Add({"Java", "Web", "Beans", "http://beans.example/"});
  EXPECT_EQ(Count(), 2u);
  Close();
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
  Close();
  const std::string goodDbf = ReadFile(Base() + ".DBF"), cdx = ReadFile(Base() + ".CDX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dbf = goodDbf;
    dbf[c.at] = 0;
    WriteFile(Base() + ".DBF", dbf);
    WriteFile(Base() + ".CDX", cdx);
    ui.messages.clear();
    Open();
    EXPECT_EQ(Table().Data(), nullptr);
    const std::vector<std::string> lines = ui.MessageLines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "[Error] Not A Valid Database");
    Close();
    EXPECT_EQ(ReadFile(Base() + ".DBF"), dbf);
    EXPECT_EQ(ReadFile(Base() + ".CDX"), cdx);
  }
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
  EXPECT_EQ(Table().Data(), nullptr);
  const std::vector<std::string> lines = ui.MessageLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("has no field URL"), std::string::npos);
  EXPECT_EQ(lines[1], "[Error] Not A Valid Database");
  Close();
  EXPECT_EQ(ReadFile(Base() + ".DBF"), before);
  EXPECT_FALSE(testsupport::Exists(Base() + ".CDX"));
}

}  // namespace
