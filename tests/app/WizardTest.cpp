// The search wizard and Select A Search over a real project, with the real full-text module
// and the test modules in the program directory and the module's server a real server on
// 127.0.0.1: what each way through the steps makes, numbers and starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/ModuleCommands.h"
#include "app/ProjectCommands.h"
#include "app/ResultsPane.h"
#include "app/SubjectCommands.h"
#include "app/Wizard.h"
#include "app/WizardDialogs.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "results/Recording.h"
#include "support/HttpServers.h"
#include "support/ModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using Answer = testsupport::ScriptedInteraction::DialogAnswer;
using testsupport::LoopbackServer;

const char kPage[] = "<HTML><BODY><A HREF=\"http://fish.example/trout.html\">Trout</A></BODY></HTML>";

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "P", "P");
    dataDir = dir + "/P.DIR";
    testsupport::InstallModules({{testsupport::FullTextModulePath(), "fulltext.QMX"},
                                 {testsupport::TestModulePath("good"), "good.QMX"},
                                 {testsupport::TestModulePath("emptyname"), "zz.QMX"}});
    WriteSettingText("FullText", "Server", "127.0.0.1:" + std::to_string(server.Port()));
  }
  void Open() { ASSERT_EQ(OpenProject(doc, project), 1); }
  CSubject* Subject(const std::string& title) {
    for (const auto& s : doc.m_subjects)
      if (s->m_szTitle == title) return s.get();
    return nullptr;
  }
  // "number title" of each search of subject, in list order.
  std::vector<std::string> Searches(const CSubject& subject) {
    std::vector<std::string> lines;
    for (const auto& s : subject.m_searches)
      lines.push_back(std::to_string(s->m_nNumber) + " " + s->m_szTitle);
    return lines;
  }
  std::string Key(const CSubject& subject, int number, const char* key) {
    return platform::GetProfileString(subject.m_szFilePath, std::to_string(number), key, "", 2047);
  }
  std::vector<std::string> DialogNames() {
    std::vector<std::string> names;
    for (const auto& d : ui.dialogs) names.push_back(d.name);
    return names;
  }

  LoopbackServer server{LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage))};
  testsupport::ScriptedInteraction ui;
  CIsDoc doc;
  std::string dir, project, dataDir;
};

// Finish at step Two: the title becomes the keywords, every module that can makes a search,
// and the subject's run starts; steps Three and Four finish by themselves.
TEST_F(WizardTest, FinishAtStepTwoMakesOneSearchPerModuleAndSearches) {
  Open();
  ui.dialogAnswers.push_back(Answer{kIdWizardFinish, {{"1005", "Brown trout"}}});
  ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
  ASSERT_EQ(DialogNames(), std::vector<std::string>{"WYZ_SUBJECT"});
  EXPECT_EQ(ui.dialogs[0].values["caption"], "Enter Subject");
  EXPECT_EQ(ui.dialogs[0].values["1005"], "");

  CSubject* subject = Subject("Brown trout");
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(Searches(*subject), (std::vector<std::string>{"2 WebCrawler-Brown trout", "3 Test-Brown trout"}));
  EXPECT_EQ(Key(*subject, 2, "POST"), "searchText=Brown+trout&maxHits=500&andOr=and");
  EXPECT_EQ(Key(*subject, 2, "DLL"), testsupport::ProgramDir() + "/fulltext.QMX");
  EXPECT_EQ(Key(*subject, 3, "Subject"), "Brown trout");
  // The panes show the new subject and its searches.
  EXPECT_EQ(doc.SubjectsPane().List().GetText(doc.SubjectsPane().List().GetCurSel()), "Brown trout");
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 2);
  // Its run asked the service the module's question and recorded what it found.
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(request.rfind("POST /cgi-bin/WebQuery HTTP/1.0\r\n", 0), 0u) << request;
  EXPECT_EQ(request.substr(request.size() - 44), "searchText=Brown+trout&maxHits=500&andOr=and");
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");
  EXPECT_GT(doc.ResultsPane().List().GetCount(), 0);
  const std::vector<std::string>& said = ui.statusMessages;
  EXPECT_NE(std::find(said.begin(), said.end(), "Creating search for WebCrawler"), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "Wyz Complete"), said.end());
  // The run ends with its notification, and nothing else was said.
  EXPECT_TRUE(ui.MessageLinesExcept("Notification").empty()) << ui.MessageLines()[0];
}

TEST_F(WizardTest, CreateMoreSearchesTwiceNumbersEachPassConsecutively) {
  testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "One"}});
  Open();
  ui.dialogAnswers = {Answer{kIdWizardCreateMore, {{"1002", "red cars"}}},
                      Answer{kIdWizardCreateMore, {{"1002", "blue cars"}, {"1003", "0"}}},
                      Answer{kIdWizardNext, {{"1002", "green cars"}}}, Answer{platform::kAnswerCancel, {}}};
  ASSERT_TRUE(RunCommand(doc, cmd::kAddMoreSearches));
  EXPECT_EQ(DialogNames(),
            (std::vector<std::string>{"WYZ_KEYWORDS", "WYZ_KEYWORDS", "WYZ_KEYWORDS", "WYZ_SEARCHNOW"}));
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ui.dialogs[i].values["caption"], "Enter Keywords");
    EXPECT_EQ(ui.dialogs[i].values["1002"], "Cars");  // each pass starts from the title
    EXPECT_EQ(ui.dialogs[i].values["1004"], "Cars");
  }
  EXPECT_EQ(ui.dialogs[2].values["1003"], "0");  // the last pass's AND
  CSubject* subject = Subject("Cars");
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(Searches(*subject), (std::vector<std::string>{"1 One", "2 WebCrawler-red cars", "3 Test-red cars",
                                                          "4 WebCrawler-blue cars", "5 Test-blue cars",
                                                          "6 WebCrawler-green cars", "7 Test-green cars"}));
  EXPECT_EQ(Key(*subject, 4, "POST"), "searchText=blue+cars&maxHits=500");
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 7);
  EXPECT_TRUE(server.Requests().empty());  // Search Now was closed
}

// A module that makes several general searches: every one joins the subject with its DLL
// key, and the next module's search comes after them all.
TEST_F(WizardTest, TheWebSearchModuleMakesOneSearchPerGeneralService) {
  testsupport::InstallModules({{testsupport::FullTextModulePath(), "fulltext.QMX"},
                               {testsupport::WebSearchModulePath(), "websearch.QMX"}});
  const std::pair<const char*, const char*> keys[] = {
      {"Services", "3"},
      {"Name1", "Metasearch"},
      {"Url1", "http://127.0.0.1:8642/search?q=%s"},
      {"General1", "1"},
      {"Name2", "Papers"},
      {"Url2", "http://127.0.0.1:8642/papers?q=%s"},
      {"Name3", "Tags"},
      {"Url3", "http://127.0.0.1:8642/tag/%s/feed"},
      {"Read3", "feed"},
      {"General3", "1"},
  };
  for (const auto& [key, value] : keys) WriteSettingText("WebSearch", key, value);
  testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "One"}});
  Open();
  ui.dialogAnswers = {Answer{kIdWizardCreateMore, {{"1002", "red cars"}}},
                      Answer{kIdWizardNext, {{"1002", "blue cars"}}}, Answer{platform::kAnswerCancel, {}}};
  ASSERT_TRUE(RunCommand(doc, cmd::kAddMoreSearches));
  CSubject* subject = Subject("Cars");
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(
      Searches(*subject),
      (std::vector<std::string>{"1 One", "2 WebCrawler-red cars", "3 Metasearch-red cars", "4 Tags-red cars",
                                "5 WebCrawler-blue cars", "6 Metasearch-blue cars", "7 Tags-blue cars"}));
  for (int number = 2; number <= 7; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Key(*subject, number, "DLL"),
              testsupport::ProgramDir() + (number % 3 == 2 ? "/fulltext.QMX" : "/websearch.QMX"));
  }
  EXPECT_EQ(Key(*subject, 7, "URL"), "/tag/blue%20cars/feed");
  EXPECT_EQ(Key(*subject, 7, "Read"), "feed");
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 7);
  EXPECT_TRUE(ui.messages.empty());

  // One more pass counts the three it makes.
  WizardState state;
  state.subject = subject;
  state.title = "Cars";
  std::snprintf(state.keywords, sizeof state.keywords, "green cars");
  EXPECT_EQ(CreateGeneralSearches(doc, state), 3);
  EXPECT_EQ(subject->m_searches.back()->m_szTitle, "Tags-green cars");
  EXPECT_EQ(subject->m_nSectionCounter, 10);
}

TEST_F(WizardTest, StopAndSearchNowChoicesStartWhatTheySay) {
  Open();
  // Stop at step Three keeps the subject and the searches of the passes before it.
  ui.dialogAnswers = {Answer{kIdWizardNext, {{"1005", "Pike"}}},
                      Answer{kIdWizardCreateMore, {{"1002", "pike"}}},
                      Answer{kIdWizardStop, {{"1002", "never made"}}}};
  ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
  ASSERT_NE(Subject("Pike"), nullptr);
  EXPECT_EQ(Searches(*Subject("Pike")), (std::vector<std::string>{"2 WebCrawler-pike", "3 Test-pike"}));
  EXPECT_EQ(ui.dialogs.size(), 3u);

  struct Case {
    const char* title;
    std::map<std::string, std::string> searchNow;
    size_t requests;  // the service's requests so far
  };
  const Case cases[] = {
      {"Perch", {{"1000", "0"}}, 0},                 // Start Search Immediately cleared
      {"Roach", {}, 1},                              // this subject only
      {"Tench", {{"1001", "0"}, {"1002", "1"}}, 5},  // all subjects: Pike, Perch, Roach and Tench
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ui.dialogs.clear();
    ui.dialogAnswers = {Answer{kIdWizardNext, {{"1005", c.title}}}, Answer{kIdWizardNext, {}},
                        Answer{kIdWizardFinish, c.searchNow}};
    ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
    ASSERT_EQ(DialogNames(), (std::vector<std::string>{"WYZ_SUBJECT", "WYZ_KEYWORDS", "WYZ_SEARCHNOW"}));
    EXPECT_EQ(ui.dialogs[2].values,
              (std::map<std::string, std::string>{
                  {"caption", "Search Now"}, {"1000", "1"}, {"1001", "1"}, {"1002", "0"}}));
    EXPECT_EQ(server.Requests().size(), c.requests);
  }
}

// Each step's rules over its values: the controls it shows disabled.
TEST(WizardStepRules, DisableWhatTheValuesDoNotAllowYet) {
  using Ids = std::set<std::string>;
  const struct {
    const char* title;
    Ids disabled;
  } subjects[] = {{"", {"1058", "4"}}, {" ", {}}, {"Trout", {}}};
  for (const auto& c : subjects) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(SubjectStepRules().disabled(SubjectStepValues{"", c.title}), c.disabled);
  }
  const struct {
    const char* keywords;
    Ids disabled;
  } keywords[] = {
      {"", {"1058", "4", "3"}}, {" \t ", {"1058", "4", "3"}}, {" trout", {}}, {"brown trout", {}}};
  for (const auto& c : keywords) {
    SCOPED_TRACE(c.keywords);
    KeywordsStepValues values;
    values.keywords = c.keywords;
    EXPECT_EQ(KeywordsStepRules().disabled(values), c.disabled);
  }
  for (const bool startNow : {true, false}) {
    SCOPED_TRACE(startNow);
    SearchNowStepValues values;
    values.startNow = startNow;
    EXPECT_EQ(SearchNowStepRules().disabled(values), (startNow ? Ids{} : Ids{"1001", "1002"}));
  }
}

// The wizard runs each step with its rules: what is disabled follows what the user types
// and ticks.
TEST_F(WizardTest, TheStepsFollowWhatTheUserTypes) {
  using Ids = std::set<std::string>;
  Open();
  ui.onDialog = [](platform::DialogRequest& request) -> std::optional<int> {
    if (request.name == "WYZ_SUBJECT") {
      EXPECT_EQ(request.disabled, (Ids{"1058", "4"}));
      EXPECT_EQ(testsupport::Type(request, "1005", "Grayling"), platform::kDialogStaysOpen);
      EXPECT_EQ(request.disabled, Ids{});
      return kIdWizardNext;
    }
    if (request.name == "WYZ_KEYWORDS") {
      EXPECT_EQ(request.disabled, Ids{});  // the title proposed as the keywords
      testsupport::Type(request, "1002", "  ");
      EXPECT_EQ(request.disabled, (Ids{"1058", "4", "3"}));
      testsupport::Type(request, "1002", "grayling");
      EXPECT_EQ(request.disabled, Ids{});
      return kIdWizardNext;
    }
    EXPECT_EQ(request.disabled, Ids{});
    request.values["1000"] = "0";
    EXPECT_EQ(testsupport::Click(request, "1000"), platform::kDialogStaysOpen);
    EXPECT_EQ(request.disabled, (Ids{"1001", "1002"}));
    return kIdWizardFinish;
  };
  ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
  EXPECT_EQ(DialogNames(), (std::vector<std::string>{"WYZ_SUBJECT", "WYZ_KEYWORDS", "WYZ_SEARCHNOW"}));
  ASSERT_NE(Subject("Grayling"), nullptr);
  EXPECT_EQ(Searches(*Subject("Grayling")),
            (std::vector<std::string>{"2 WebCrawler-grayling", "3 Test-grayling"}));
  EXPECT_TRUE(server.Requests().empty());  // Start Search Immediately was cleared
}

TEST_F(WizardTest, TheWalkThroughNamesItsSteps) {
  doc.m_bWalkThrough = true;
  ShowWalkThrough(doc);
  ui.fileAnswers.push_back(dir + "/Rivers.TRW");
  ui.dialogAnswers = {Answer{kIdWizardNext, {}}, Answer{kIdWizardNext, {}},
                      Answer{platform::kAnswerCancel, {}}};
  NewProject(doc);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].title, "New - Step One");
  ASSERT_EQ(DialogNames(),
            (std::vector<std::string>{"WALKME", "WYZ_SUBJECT", "WYZ_KEYWORDS", "WYZ_SEARCHNOW"}));
  EXPECT_EQ(ui.dialogs[1].values["caption"], "Enter Subject - Step Two");
  EXPECT_EQ(ui.dialogs[1].values["1005"], "Rivers");  // the project's title proposed
  EXPECT_EQ(ui.dialogs[2].values["caption"], "Enter Keywords - Step Three");
  EXPECT_EQ(ui.dialogs[3].values["caption"], "Search Now - Step Four");
  ASSERT_NE(Subject("Rivers"), nullptr);
  EXPECT_EQ(Subject("Rivers")->m_searches.size(), 2u);
}

TEST_F(WizardTest, WhatTheWizardCannotMakeIsSaid) {
  // No modules: the steps run, nothing is made, the run finds no searches.
  testsupport::InstallModules({});
  Open();
  ui.dialogAnswers.push_back(Answer{kIdWizardFinish, {{"1005", "Carp"}}});
  ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
  ASSERT_NE(Subject("Carp"), nullptr);
  EXPECT_TRUE(Subject("Carp")->m_searches.empty());
  EXPECT_TRUE(ui.MessageLinesExcept("Notification").empty());
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");

  // A title of blanks finishes step Three with keywords that hold no word.
  testsupport::InstallModules({{testsupport::FullTextModulePath(), "fulltext.QMX"}});
  ui.dialogAnswers.push_back(Answer{kIdWizardFinish, {{"1005", "   "}}});
  ASSERT_TRUE(RunCommand(doc, cmd::kAddSubject));
  EXPECT_EQ(ui.MessageLinesExcept("Notification"),
            std::vector<std::string>{"[Note] No searches were made for    : the keywords hold no word."});
  EXPECT_TRUE(server.Requests().empty());

  // A subject file that cannot be written: each module's failure is said, nothing is left.
  ui.messages.clear();
  CSubject* carp = Subject("Carp");
  carp->m_szFilePath = dataDir + "/gone/CARP1.TPK";
  doc.SubjectsPane().List().SetCurSel(doc.SubjectsPane().List().FindStringExact(-1, "Carp"));
  ui.dialogAnswers = {Answer{kIdWizardNext, {{"1002", "carp"}}}, Answer{platform::kAnswerCancel, {}}};
  ASSERT_TRUE(RunCommand(doc, cmd::kAddMoreSearches));
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Error] The search for WebCrawler could not be written to\n" +
                                     carp->m_szFilePath});
  EXPECT_TRUE(carp->m_searches.empty());
  EXPECT_FALSE(testsupport::Exists(carp->m_szFilePath));
}

// Add One Search: Select A Search numbers its first search one above the highest, and the
// searches pane shows what it made with no line selected, and so the Results pane nothing;
// Insert reaches it from the Searches pane.
TEST_F(WizardTest, AddOneSearchAndInsertUseSelectASearch) {
  testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "One"}, {2, "Two"}, {7, "Seven"}});
  Open();
  results::ResultRecord found;
  found.m_szSubject = "Cars";
  found.m_szSearch = "One";
  found.SetLinkTitle("Roadster");
  found.SetUrl("http://cars.example/roadster");
  ASSERT_EQ(results::RecordResult(found, *doc.m_pResults), 0);
  RefreshResults(doc);
  ASSERT_EQ(doc.ResultsPane().List().GetCount(), 1);
  ui.onDialog = [this](platform::DialogRequest& request) -> std::optional<int> {
    if (request.name != "SELSRCH") return std::nullopt;
    EXPECT_EQ(request.values["1000"], "WebCrawler\nTest Module");
    request.values["1000.sel"] = "1";
    ui.answers = {platform::kAnswerYes};
    EXPECT_EQ(request.onEvent({platform::DialogEvent::kClicked, "1"}, request, nullptr),
              platform::kDialogStaysOpen);
    return request.onEvent({platform::DialogEvent::kClicked, "2"}, request, nullptr);
  };
  doc.SetActivePane(PaneKind::kSearches);
  ASSERT_TRUE(RunCommand(doc, cmd::kInsert));
  CSubject* cars = Subject("Cars");
  ASSERT_NE(cars, nullptr);
  EXPECT_EQ(Searches(*cars), (std::vector<std::string>{"1 One", "2 Two", "7 Seven", "8 Test search 8"}));
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 4);
  EXPECT_EQ(doc.SearchesPane().List().GetSelCount(), 0);
  EXPECT_EQ(doc.ResultsPane().List().GetCount(), 0);
  EXPECT_EQ(Key(*cars, 8, "DLL"), testsupport::ProgramDir() + "/good.QMX");

  // Insert in the Subjects pane is Add Subject.
  ui.dialogs.clear();
  doc.SetActivePane(PaneKind::kSubjects);
  ASSERT_TRUE(RunCommand(doc, cmd::kInsert));
  EXPECT_EQ(DialogNames(), std::vector<std::string>{"WYZ_SUBJECT"});
}

// Edit on a search opens the module its DLL key names (by its name, in the program
// directory), the stored .Q32 name as .DLL.
TEST_F(WizardTest, EditingASearchOpensItsModule) {
  const std::string good = testsupport::TestModulePath("good");
  testsupport::WriteSubjectFile(
      dataDir + "/CARS1.TPK", "Cars", {},
      "[1]\r\nTitle=Mine\r\nDLL=" + good + "\r\n[2]\r\nTitle=Old\r\nDLL=" + dir + "/WEB.Q32\r\n");
  Open();
  CSubject* cars = Subject("Cars");
  ASSERT_NE(cars, nullptr);
  ui.answers = {platform::kAnswerNo};
  EditSearch(doc, *cars->m_searches[0]);
  EditSearch(doc, *cars->m_searches[1]);
  EXPECT_EQ(ui.MessageLines(),
            (std::vector<std::string>{"[Test module] Accept the search?",
                                      "[hInst is 2] " + testsupport::ProgramDir() + "/WEB.DLL"}));
  EXPECT_EQ(Key(*cars, 1, "Owner"), "");  // cancelled: nothing written
}

}  // namespace
