// Recording results: the identity rule with its cuts, what a re-find changes, deleted and
// rejected results found again, moving records in and out of the table, and adding a
// result by hand through the Add/Edit URL dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ResultCommands.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "results/ResultEditFields.h"
#include "support/ResultsFixture.h"

namespace {

using testsupport::WantedResult;

class RecordingTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
    Open();
  }
  uint32_t Count() { return doc.m_pResults->Data()->RecCount(); }
  results::ResultRecord Load(uint32_t recno) {
    results::ResultRecord r;
    EXPECT_EQ(results::LoadResult(recno, r, *doc.m_pResults), 0);
    return r;
  }
  uint32_t Find(const WantedResult& s) { return results::FindResult(Record(s), *doc.m_pResults); }
};

// Each case records `first` and then `second`; `records` is how many the table then holds.
TEST_F(RecordingTest, IdentityOfAResult) {
  const std::string longUrl = "http://example.com/" + std::string(231, 'u');  // 250 characters
  const std::string title79 = std::string(79, 'a') + " tail";                 // a blank falls at the cut
  const std::string utf8 = std::string(79, 'b') + "\xc3\xa9";                 // the cut falls inside é
  struct Case {
    const char* name;
    WantedResult first, second;
    uint32_t records;
  } cases[] = {
      {"same link twice", {"Java", "Web", "Duke", "http://a/"}, {"Java", "Web", "Duke", "http://a/"}, 1},
      {"same address, two titles",
       {"Java", "Web", "Duke", "http://a/"},
       {"Java", "Web", "Beans", "http://a/"},
       2},
      {"two searches", {"Java", "Web", "Duke", "http://a/"}, {"Java", "News", "Duke", "http://a/"}, 2},
      {"two subjects", {"Java", "Web", "Duke", "http://a/"}, {"Javascript", "Web", "Duke", "http://a/"}, 2},
      {"same title, two addresses",
       {"Java", "Web", "Duke", "http://a/"},
       {"Java", "Web", "Duke", "http://b/"},
       2},
      {"case differs", {"Java", "Web", "Duke", "http://a/"}, {"Java", "Web", "duke", "http://a/"}, 2},
      {"address cut at 240", {"Java", "Web", "Duke", longUrl}, {"Java", "Web", "Duke", longUrl}, 1},
      {"only the cut part counts",
       {"Java", "Web", "Duke", longUrl},
       {"Java", "Web", "Duke", longUrl + "x"},
       1},
      {"title cut before a blank",
       {"Java", "Web", title79, "http://a/"},
       {"Java", "Web", title79, "http://a/"},
       1},
      {"cut inside UTF-8", {"Java", "Web", utf8, "http://a/"}, {"Java", "Web", utf8, "http://a/"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithEmptyTable();
    Add(c.first);
    Add(c.second);
    EXPECT_EQ(Count(), c.records);
    EXPECT_EQ(Find(c.second), c.records);  // the second is the last record, or the first one
  }
  // Stored cut at the field's width, and never inside a UTF-8 sequence.
  EXPECT_EQ(Load(1).LinkTitle(), std::string(79, 'b'));
}

TEST_F(RecordingTest, FindWalksPastEqualTitlesToTheAddress) {
  for (const char* url : {"http://1/", "http://2/", "http://3/"}) Add({"Java", "Web", "Duke", url});
  Add({"Java", "Web", "Dukes", "http://4/"});
  EXPECT_EQ(Find({"Java", "Web", "Duke", "http://3/"}), 3u);
  EXPECT_EQ(Find({"Java", "Web", "Duke", "http://4/"}), 0u);
  EXPECT_EQ(Find({"Java", "Web", "Duk", "http://1/"}), 0u);
  EXPECT_EQ(Find({"Jav", "Web", "Duke", "http://1/"}), 0u);
}

// A re-find refreshes TAGGED only: status, flags, first-found and modified times stay,
// a rejected result stays rejected and a deleted one stays deleted until the table is packed.
TEST_F(RecordingTest, FoundAgainOnlyRefreshesTagged) {
  int64_t now = 946684799;  // one second before midnight
  platform::SetClockForTesting([&] { return now; });
  CSearch& web = *doc.m_subjects[0]->m_searches[0];
  ASSERT_EQ(web.m_szTitle, "Web");
  results::RecordFoundLink(*doc.m_pResults, web, "  Duke\r\n", "\t http://a/ \n", false);
  results::RecordFoundLink(*doc.m_pResults, web, "Rejected one", "/local", true);
  Add({"Java", "Web", "Deleted one", "http://d/"});
  ASSERT_TRUE(SetResultCode(doc, 1, results::kType, 'D'));
  const std::string java = "Java", deleted = "Deleted one";
  ASSERT_EQ(DeleteResults(doc, false, &java, nullptr, &deleted), 1);

  now += 86400;
  results::RecordFoundLink(*doc.m_pResults, web, "Duke", "http://a/", false);
  results::RecordFoundLink(*doc.m_pResults, web, "Rejected one", "/local", false);
  Add({"Java", "Web", "Deleted one", "http://d/"});
  EXPECT_EQ(Count(), 3u);
  results::ResultRecord duke = Load(1);
  EXPECT_EQ(duke.Subject(), "Java");
  EXPECT_EQ(duke.Search(), "Web");
  EXPECT_EQ(duke.LinkTitle(), "Duke");
  EXPECT_EQ(duke.Url(), "http://a/");
  EXPECT_EQ(duke.FirstFound(), 946684799);
  EXPECT_EQ(duke.Modified(), 946684799);
  EXPECT_EQ(duke.Tagged(), 946684799 + 86400);
  EXPECT_EQ(duke.Type(), 'D');
  EXPECT_EQ(duke.Status(), 'N');
  EXPECT_EQ(Load(2).Status(), 'R');
  ASSERT_TRUE(doc.m_pResults->Data()->Go(3).ok());
  EXPECT_TRUE(doc.m_pResults->Data()->Deleted());

  PackResults(doc);
  EXPECT_EQ(ui.MessageLines().back(), "[Notice] Database pack successfully completed.");
  EXPECT_EQ(Count(), 2u);
  Add({"Java", "Web", "Deleted one", "http://d/"});
  EXPECT_EQ(Count(), 3u);
  EXPECT_EQ(Load(3).Status(), 'N');
  platform::SetClockForTesting(nullptr);
}

TEST_F(RecordingTest, SaveWritesBackWhatLoadRead) {
  Add({"Java", "Web", "Duke", "http://a/", 'M', 'D', 'Y', 1234});
  results::ResultRecord r = Load(1);
  EXPECT_EQ(r.m_pSearch, nullptr);
  EXPECT_EQ(r.Tagged(), 1234);
  EXPECT_EQ(r.Status(), 'M');
  EXPECT_EQ(r.Viewed(), 'Y');
  EXPECT_EQ(r.Gather(), 'N');
  EXPECT_EQ(r.Crc(), 0);
  r.SetLinkTitle("Duke II");
  r.SetStatus('O');
  ASSERT_EQ(results::SaveResult(1, r, *doc.m_pResults), 0);
  results::ResultRecord again = Load(1);
  EXPECT_EQ(again.LinkTitle(), "Duke II");
  EXPECT_EQ(again.Status(), 'O');
  EXPECT_EQ(again.Tagged(), 1234);
  EXPECT_EQ(results::LoadResult(2, again, *doc.m_pResults), -1);
  EXPECT_EQ(results::SaveResult(0, r, *doc.m_pResults), -1);
  doc.CloseProject();
  Open();
  EXPECT_EQ(Load(1).LinkTitle(), "Duke II");
}

TEST_F(RecordingTest, AddByHandGoesThroughTheDialogUnderManual) {
  platform::SetClockForTesting([] { return int64_t{851215479}; });
  ui.dialogAnswers.push_back({platform::kAnswerOk,
                              {{results::kIdTitleEdit, "Hand made"},
                               {results::kIdUrlEdit, "http://hand/"},
                               {results::kIdMonitorCheck, "1"}}});
  AddResultByHand(doc);
  platform::SetClockForTesting(nullptr);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  const platform::DialogRequest& asked = ui.dialogs[0];
  EXPECT_EQ(asked.name, "URLEDIT");
  // The subject first in the pane is Java; its Manual search was made for the result.
  EXPECT_EQ(asked.values.at(results::kIdSubjectText), "Java");
  EXPECT_EQ(asked.values.at(results::kIdSearchText), "Manual");
  EXPECT_EQ(asked.values.at(results::kIdTitleEdit), "");
  EXPECT_EQ(asked.values.at(results::kIdFirstFoundText),
            "First Found: " + platform::FormatLocalDateTime(851215479));
  EXPECT_EQ(asked.values.at(results::kIdRadioNew), "1");
  EXPECT_EQ(asked.values.at(results::kIdRadioOld), "0");
  EXPECT_EQ(asked.values.at(results::kIdMonitorCheck), "0");
  ASSERT_NE(FindSearchByTitle(*doc.m_subjects[0], "Manual"), nullptr);
  EXPECT_EQ(Count(), 1u);
  results::ResultRecord r = Load(1);
  EXPECT_EQ(r.Search(), "Manual");
  EXPECT_EQ(r.LinkTitle(), "Hand made");
  EXPECT_EQ(r.Type(), 'D');
  EXPECT_EQ(r.Status(), 'N');
  // The new Manual search is listed in the Searches pane; with it selected the result is.
  doc.SearchesPane().List().SetSel(true, -1);
  RefreshResults(doc);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Hand made"});

  // Cancel adds nothing; so does having no subject selected (and nothing is asked).
  AddResultByHand(doc);
  EXPECT_EQ(Count(), 1u);
  doc.SubjectsPane().List().SetCurSel(-1);
  AddResultByHand(doc);
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

// An address of blanks or none is refused with a message, and the dialog comes back with
// what was typed; Cancel then adds nothing.
TEST_F(RecordingTest, AddByHandRefusesAResultWithoutAnAddress) {
  for (const char* url : {"", "  \t "}) {
    SCOPED_TRACE(std::string("address \"") + url + "\"");
    ui.dialogs.clear();
    ui.messages.clear();
    ui.dialogAnswers.push_back(
        {platform::kAnswerOk, {{results::kIdTitleEdit, "Nowhere"}, {results::kIdUrlEdit, url}}});
    AddResultByHand(doc);
    EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{
                                     "[Warning] A result needs a URL.  Type its address, or choose Cancel."});
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].values.at(results::kIdTitleEdit), "Nowhere");
    EXPECT_EQ(Count(), 0u);
  }
  // Given one the second time, the result is added with the title typed the first time.
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{results::kIdTitleEdit, "Somewhere"}}});
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{results::kIdUrlEdit, "http://somewhere/"}}});
  AddResultByHand(doc);
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(Load(1).LinkTitle(), "Somewhere");
  EXPECT_EQ(Load(1).Url(), "http://somewhere/");
}

TEST_F(RecordingTest, EditDialogRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> left;  // what the user left in the dialog
    char status, type, viewed;
  } cases[] = {
      {"none checked keeps the status",
       {{"1011", "0"}, {"1013", "0"}, {"1012", "0"}, {"1014", "0"}},
       'M',
       'N',
       'N'},
      {"New wins over the others", {{"1011", "1"}, {"1012", "1"}, {"1014", "1"}}, 'N', 'N', 'N'},
      {"Old before Modified", {{"1011", "0"}, {"1013", "1"}, {"1012", "1"}}, 'O', 'N', 'N'},
      {"Rejected", {{"1011", "0"}, {"1013", "0"}, {"1014", "1"}}, 'R', 'N', 'N'},
      {"monitor and viewed", {{"1008", "1"}, {"1016", "1"}, {"1013", "1"}}, 'M', 'D', 'Y'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    results::ResultRecord r;
    r.SetStatus('M');
    r.SetType('D');
    r.SetViewed('Y');
    std::map<std::string, std::string> left = c.left;
    left[results::kIdTitleEdit] = std::string(100, 't');
    left[results::kIdUrlEdit] = std::string(300, 'u');
    if (!left.count("1008")) left["1008"] = "0";
    if (!left.count("1016")) left["1016"] = "0";
    ui.dialogAnswers.push_back({platform::kAnswerOk, left});
    ASSERT_EQ(EditResultDialog(r), platform::kAnswerOk);
    EXPECT_EQ(r.Status(), c.status);
    EXPECT_EQ(r.Type(), c.type);
    EXPECT_EQ(r.Viewed(), c.viewed);
    EXPECT_EQ(r.LinkTitle().size(), 79u);
    EXPECT_EQ(r.Url().size(), 254u);
  }
  // Cancel changes nothing; a dialog that cannot be made says so.
  results::ResultRecord r;
  ui.dialogAnswers.push_back({platform::kAnswerCancel, {{results::kIdTitleEdit, "changed"}}});
  EXPECT_EQ(EditResultDialog(r), platform::kAnswerCancel);
  EXPECT_EQ(r.LinkTitle(), "");
  ui.dialogAnswers.push_back({-1, {}});
  EXPECT_EQ(EditResultDialog(r), -1);
  EXPECT_EQ(ui.MessageLines().back(), "[ Cannot Create Dialog Box] URLEDIT");
  EXPECT_EQ(ui.messages.back().modality, platform::Modality::kSystem);
}

}  // namespace
