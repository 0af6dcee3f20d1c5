// The commands on recorded results: setting codes on selected results, editing one,
// adding one by hand through the Add/Edit URL dialog and its rules, deleting results,
// packing, the Database Status counts, and what a re-find leaves of results they changed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/ResultCommands.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "app/SubjectCommands.h"
#include "results/DatabaseCounts.h"
#include "results/ResultEditFields.h"
#include "support/ResultsFixture.h"

namespace {

using testsupport::WantedResult;

class ResultCommandsTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
    Open();
  }
};

// Set Selected Result(s) To removes exactly the lines that no longer pass the filter.
TEST_F(ResultCommandsTest, SetSelectedResultsRemovesLinesThatNoLongerPass) {
  for (const char* t : {"a", "b", "c", "d", "e"}) Add({"Java", "Web", t, std::string("http://") + t + "/"});
  RefreshResults(doc);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  struct Step {
    std::vector<int> select;
    results::ResultField field;
    char code;
    std::vector<std::string> after;
  } steps[] = {
      {{0, 2, 4}, results::kStat, 'O', {"b", "d"}},  // Old is excluded: those three go
      {{0}, results::kType, 'D', {"b", "d"}},        // Monitored is not excluded: it stays
      {{1}, results::kStat, 'R', {"b"}},             // Rejects excluded
      {{0}, results::kViewed, 'Y', {"b"}},
  };
  for (const Step& s : steps) {
    doc.ResultsPane().List().SetSel(false, -1);
    for (int line : s.select) doc.ResultsPane().List().SetSel(true, line);
    SetSelectedResults(doc, s.field, s.code);
    EXPECT_EQ(Lines(), s.after);
  }
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "1");
  EXPECT_EQ(Codes(), "ONORO");
  // With Rejects included a rejected line stays.
  doc.SetCheckMark(cmd::kIncludeRejects, true);
  doc.ResultsPane().List().SetSel(true, 0);
  SetSelectedResults(doc, results::kStat, 'R');
  EXPECT_EQ(Lines(), std::vector<std::string>{"b"});
}

// A line stands for every record of its subject with its address (Duplicate URLs lists one
// of them): setting a code sets it on them all, in every search of the subject, and the
// lines of those that no longer pass go. Edit keeps to the line's own record.
TEST_F(ResultCommandsTest, SetSelectedResultsSetsEveryRecordOfTheLinesAddress) {
  Add({"Java", "Web", "Duke", "http://duke/"});
  Add({"Java", "News", "Duke", "http://duke/"});
  Add({"Java", "News", "Duke's page", "http://duke/"});
  Add({"Java", "Web", "Other", "http://other/"});
  Add({"Javascript", "Web", "Duke", "http://duke/"});
  Add({"Java", "Web", "Duke", "http://duke/more"});
  RefreshResults(doc);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"Duke", "Duke", "Other"}));  // Duplicate URLs is on
  Pane& pane = doc.ResultsPane();
  pane.List().SetCurSel(pane.Numbers().FindExactText("1"));
  SetSelectedResults(doc, results::kViewed, 'Y');
  EXPECT_EQ(Codes(results::kViewed), "YYYNNN");
  SetSelectedResults(doc, results::kType, 'D');
  EXPECT_EQ(Codes(results::kType), "DDDNNN");

  // Every line of the address goes when its records no longer pass, selected or not.
  doc.SetCheckMark(cmd::kExDupUrls, false);
  RefreshResults(doc);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"Duke", "Duke", "Duke", "Duke's page", "Other"}));
  pane.List().SetCurSel(pane.Numbers().FindExactText("2"));
  SetSelectedResults(doc, results::kStat, 'R');
  EXPECT_EQ(Codes(), "RRRNNN");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Duke", "Other"}));
  EXPECT_EQ(pane.Numbers().GetText(0), "6");

  // Edit changes the one record of its line.
  pane.List().SetCurSel(0);
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{results::kIdMonitorCheck, "1"}}});
  EditSelectedResult(doc);
  EXPECT_EQ(Codes(results::kType), "DDDNND");
}

// An edited title (or address, with Show URLs) is what its line shows at once, at its place
// in the order, still selected.
TEST_F(ResultCommandsTest, EditShowsTheSavedTextOnItsLine) {
  struct Case {
    const char* name;
    bool showUrls, byDate;
    std::map<std::string, std::string> edited;
    std::vector<std::string> lines;
    int selected;  // the edited line's position now
    std::string other;
  } cases[] = {
      {"title, alphabetical",
       false,
       false,
       {{results::kIdTitleEdit, "Zeta"}},
       {"Beta", "Gamma", "Zeta"},
       2,
       "http://A/"},
      {"title, by date",
       false,
       true,
       {{results::kIdTitleEdit, "Zeta"}},
       {"Zeta", "Beta", "Gamma"},
       0,
       "http://A/"},
      {"address, Show URLs",
       true,
       false,
       {{results::kIdUrlEdit, "http://z/"}},
       {"http://B/", "http://G/", "http://z/"},
       2,
       "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithEmptyTable();
    int64_t tagged = 100;
    for (const char* title : {"Alpha", "Beta", "Gamma"})
      Add({"Java", "Web", title, std::string("http://") + title[0] + "/", 'N', 'N', 'N', tagged += 100});
    doc.m_bShowUrls = c.showUrls;
    doc.SetCheckMark(cmd::kSortByDate, c.byDate);
    RefreshResults(doc);
    doc.ResultsPane().List().SetCurSel(0);
    ui.dialogAnswers.push_back({platform::kAnswerOk, c.edited});
    EditSelectedResult(doc);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(doc.ResultsPane().List().GetSelItems(), std::vector<int>{c.selected});
    EXPECT_EQ(doc.ResultsPane().List().GetCaretIndex(), c.selected);
    EXPECT_EQ(doc.ResultsPane().OtherText().GetText(c.selected), c.other);
    EXPECT_EQ(ResultNumberAt(doc, c.selected), 1u);
  }
}

TEST_F(ResultCommandsTest, DeleteAsksForEachAndRemovesItsLine) {
  Add({"Java", "Web", "Duke", "http://1/"});
  Add({"Java", "Web", "Duke", "http://2/"});
  Add({"Java", "News", "Duke", "http://3/"});
  Add({"Javascript", "Web", "Duke", "http://4/"});
  RefreshResults(doc);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"Duke", "Duke", "Duke"}));
  const std::string java = "Java", web = "Web", duke = "Duke";
  ui.answers = {platform::kAnswerNo, platform::kAnswerYes};
  EXPECT_EQ(DeleteResults(doc, true, &java, &web, &duke), 1);
  EXPECT_EQ(ui.MessageLines(),
            (std::vector<std::string>{"[Warning] Are you sure you want to delete Duke from SEARCH:Web?",
                                      "[Warning] Are you sure you want to delete Duke from SEARCH:Web?"}));
  EXPECT_EQ(Lines().size(), 2u);
  // The second one was deleted; its line went.
  EXPECT_EQ(doc.ResultsPane().Numbers().FindExactText("2"), -1);
  EXPECT_NE(doc.ResultsPane().Numbers().FindExactText("1"), -1);
  // Asked again, a deleted record is not offered twice.
  ui.messages.clear();
  ui.answers = {platform::kAnswerYes};
  EXPECT_EQ(DeleteResults(doc, true, &java, &web, nullptr), 1);
  EXPECT_EQ(ui.messages.size(), 1u);
  ui.messages.clear();
  EXPECT_EQ(DeleteResults(doc, false, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{"[Error] Can't delete NULL SubjectTitle"});
  EXPECT_EQ(ui.messages[0].owner, platform::Owner::kNone);
}

// The records that are not asked about still give the window its turns, so a command
// queued meanwhile (here one that moves the record pointer) runs before the question, and
// the walk goes on from where it was.
TEST_F(ResultCommandsTest, DeleteLetsMessagesRunOverRecordsItDoesNotAskAbout) {
  for (int i = 0; i < 300; ++i) Add({"Java", "News", "Plain " + std::to_string(i), "http://p/"});
  Add({"Java", "Web", "Zz last", "http://z/"});
  int before = 0;
  ui.onDispatch = [&] {
    if (!ui.messages.empty()) return;
    if (++before == 100) (void)doc.m_pResults->Data()->Go(1);
  };
  ui.answers = {platform::kAnswerYes};
  const std::string java = "Java", web = "Web", last = "Zz last";
  EXPECT_EQ(DeleteResults(doc, true, &java, &web, &last), 1);
  ui.onDispatch = nullptr;
  EXPECT_GE(before, 300);
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Warning] Are you sure you want to delete Zz last from SEARCH:Web?"});
}

TEST_F(ResultCommandsTest, DeleteSelectedResultsOffersATitleInEverySelectedSearch) {
  Add({"Java", "Web", "Duke", "http://1/"});
  Add({"Java", "News", "Duke", "http://2/"});
  Add({"Java", "News", "Beans", "http://3/"});
  RefreshResults(doc);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"Beans", "Duke", "Duke"}));
  doc.ResultsPane().List().SetSel(false, -1);
  doc.ResultsPane().List().SetSel(true, 1);  // one "Duke" line
  ui.answers = {platform::kAnswerYes, platform::kAnswerYes};
  EXPECT_EQ(DeleteSelectedResults(doc), 2);
  EXPECT_EQ(ui.messages.size(), 2u);
  RefreshResults(doc);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Beans"});
}

// Yes to All deletes the rest unasked, No to All keeps the rest; the question's text and
// caption stay as they were, and nobody at the screen answers No.
TEST_F(ResultCommandsTest, DeleteQuestionOffersYesToAllAndNoToAll) {
  struct Case {
    const char* name;
    std::vector<platform::Answer> answers;
    size_t asked;
    long deleted;
  } cases[] = {
      {"Yes to All at the first", {platform::kAnswerYesToAll}, 1, 3},
      {"No, then Yes to All", {platform::kAnswerNo, platform::kAnswerYesToAll}, 2, 2},
      {"Yes, then No to All", {platform::kAnswerYes, platform::kAnswerNoToAll}, 2, 1},
      {"nobody at the screen", {}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithEmptyTable();
    for (const char* title : {"Alpha", "Beta", "Gamma"})
      Add({"Java", "Web", title, std::string("http://") + title + "/"});
    doc.SubjectsPane().List().SetCurSel(doc.SubjectsPane().List().FindExactText("Java"));
    SubjectSelected(doc);
    doc.ResultsPane().List().SetSel(true, -1);
    ui.messages.clear();
    ui.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(DeleteSelectedResults(doc), c.deleted);
    ASSERT_EQ(ui.messages.size(), c.asked);
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::kYesNoAll);
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].text, "Are you sure you want to delete Gamma from SEARCH:Web?");
  }
}

TEST_F(ResultCommandsTest, PackRenumbersAndStatusCountsFollow) {
  const char codes[][3] = {{'N', 'N', 'N'}, {'O', 'D', 'Y'}, {'M', 'D', 'N'},
                           {'R', 'N', 'Y'}, {'x', 'C', '?'}, {'N', 'N', 'N'}};
  for (int i = 0; i < 6; ++i)
    Add({"Java", "Web", "t" + std::to_string(i), "http://" + std::to_string(i) + "/", codes[i][0],
         codes[i][1], codes[i][2]});
  const std::string java = "Java", t1 = "t1";
  ASSERT_EQ(DeleteResults(doc, false, &java, nullptr, &t1), 1);
  struct Expect {
    int32_t total, n, o, m, r, valid, mon, nonMon, viewed, nonViewed;
  };
  auto check = [&](const Expect& e) {
    results::DatabaseCounts c = results::CountResults(*doc.m_pResults);
    EXPECT_EQ(c.total, e.total);
    EXPECT_EQ(c.statNew, e.n);
    EXPECT_EQ(c.statOld, e.o);
    EXPECT_EQ(c.statModified, e.m);
    EXPECT_EQ(c.statRejected, e.r);
    EXPECT_EQ(c.valid, e.valid);
    EXPECT_EQ(c.monitored, e.mon);
    EXPECT_EQ(c.nonMonitored, e.nonMon);
    EXPECT_EQ(c.viewed, e.viewed);
    EXPECT_EQ(c.nonViewed, e.nonViewed);
  };
  check({6, 2, 1, 1, 1, 5, 2, 3, 2, 3});  // the deleted record counts; 'x', 'C', '?' only in Valid

  RefreshResults(doc);
  PackResults(doc);
  EXPECT_EQ(ui.MessageLines().back(), "[Notice] Database pack successfully completed.");
  check({5, 2, 0, 1, 1, 4, 1, 3, 1, 3});
  // Records after the removed one moved up by one, and the pane was reloaded with them.
  results::ResultRecord r;
  ASSERT_EQ(results::LoadResult(2, r, *doc.m_pResults), 0);
  EXPECT_EQ(r.LinkTitle(), "t2");
  EXPECT_EQ(doc.ResultsPane().List().GetText(1), "t2");
  EXPECT_EQ(doc.ResultsPane().Numbers().GetText(1), "2");

  ui.dialogs.clear();
  ShowDatabaseStatus(doc);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, "DBSTATUS");
  const std::map<std::string, std::string> shown = ui.dialogs[0].values;
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"101", "5"},
                                                       {"112", "2"},
                                                       {"111", "1"},
                                                       {"110", "0"},
                                                       {"104", "1"},
                                                       {"105", "4"},
                                                       {"106", "1"},
                                                       {"109", "3"},
                                                       {"107", "1"},
                                                       {"108", "3"}}));
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "");
}

// Another copy of the program has the table open: the pack is refused and nothing is lost.
TEST_F(ResultCommandsTest, PackWhileAnotherCopyHasTheTableOpen) {
  Add({"Java", "Web", "a", "http://a/"});
  Add({"Java", "Web", "b", "http://b/"});
  const std::string java = "Java", a = "a";
  ASSERT_EQ(DeleteResults(doc, false, &java, nullptr, &a), 1);
  ASSERT_TRUE(doc.m_pResults->Data()->Flush().ok());
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<xbase::Table> other;
    const bool opened = xbase::Table::Open(doc.m_pResults->m_szPath, &other).ok();
    char c = opened ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  PackResults(doc);
  EXPECT_EQ(ui.MessageLines().back(), "[Notice] Database could not be locked for pack.");
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 2u);
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  PackResults(doc);
  EXPECT_EQ(ui.MessageLines().back(), "[Notice] Database pack successfully completed.");
  EXPECT_EQ(doc.m_pResults->Data()->RecCount(), 1u);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(ResultCommandsTest, AddByHandGoesThroughTheDialogUnderManual) {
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
TEST_F(ResultCommandsTest, AddByHandRefusesAResultWithoutAnAddress) {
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

TEST_F(ResultCommandsTest, EditDialogRules) {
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

// A re-find refreshes TAGGED only: status, flags, first-found and modified times stay,
// a rejected result stays rejected and a deleted one stays deleted until the table is packed.
TEST_F(ResultCommandsTest, FoundAgainOnlyRefreshesTagged) {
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

}  // namespace
