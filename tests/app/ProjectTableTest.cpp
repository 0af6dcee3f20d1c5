// The project's results table as the document opens and writes it: a rebuilt index and a
// table another program wrote, as the Results pane then lists them; a table that cannot be
// read, with every command doing nothing; and what an outside reader sees in the files.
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

class ProjectTableTest : public testsupport::ResultsProject {};

// A missing or damaged index never costs the table: it is opened alone and the seven tags
// are built again from its records.
TEST_F(ProjectTableTest, MissingOrDamagedIndexIsRebuilt) {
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

TEST_F(ProjectTableTest, UnreadableTableIsLeftAloneAndNothingIsDone) {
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
TEST_F(ProjectTableTest, ForeignLayoutIsUsedAsItIs) {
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

// What Python's dbfread reads from a table the program wrote, deleted records included.
TEST_F(ProjectTableTest, OutsideReaderSeesWhatWasRecorded) {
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
