// Loading the Results pane: which records are listed for the selected subject and
// searches, in which order, as titles or addresses, the duplicate tests, and a load that
// is asked for again while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/ResultCommands.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "app/ViewSettings.h"
#include "support/ResultsFixture.h"

namespace {

using Lines_t = std::vector<std::string>;

class ResultsPaneTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "Web"}, {2, "News"}});
    testsupport::WriteSubjectFile(dataDir + "/CARSAN1.TPK", "Cars and Trucks", {{1, "Web"}});
    Open();
  }
};

TEST_F(ResultsPaneTest, ListsTheSelectedSearchesOfTheSelectedSubjectOnly) {
  Add({"Cars", "Web", "cherry", "http://c/"});
  Add({"Cars", "News", "Banana", "http://b/"});
  Add({"Cars", "Manual", "not shown", "http://m/"});  // no such search line
  Add({"Cars and Trucks", "Web", "apple", "http://a/"});
  Add({"Carsx", "Web", "other", "http://o/"});
  SelectSubject("Cars");
  EXPECT_EQ(Lines(), (Lines_t{"Banana", "cherry"}));  // sorted ignoring case
  EXPECT_EQ(doc.ResultsPane().OtherText().GetText(0), "http://b/");
  EXPECT_EQ(doc.ResultsPane().Numbers().GetText(0), "2");
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "2");
  // Only the selected searches.
  Pane& searches = doc.SearchesPane();
  searches.List().SetSel(false, searches.List().FindExactText("News"));
  RefreshResults(doc);
  EXPECT_EQ(Lines(), Lines_t{"cherry"});
  SelectSubject("Cars and Trucks");
  EXPECT_EQ(Lines(), Lines_t{"apple"});
  // Deleted records are never listed.
  const std::string subject = "Cars and Trucks";
  DeleteResults(doc, false, &subject, nullptr, nullptr);
  RefreshResults(doc);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "0");
}

TEST_F(ResultsPaneTest, OrderAndDisplayMode) {
  Add({"Cars", "Web", "b-title", "http://3/", 'N', 'N', 'N', 100});
  Add({"Cars", "Web", "A-title", "http://2/", 'N', 'N', 'N', 200});
  Add({"Cars", "Web", "c-title", "http://1/", 'N', 'N', 'N', 300});
  struct Case {
    bool byDate, urls;
    Lines_t lines;
  } cases[] = {
      {false, false, {"A-title", "b-title", "c-title"}},
      {true, false, {"b-title", "A-title", "c-title"}},        // ascending TAGGED
      {false, true, {"http://1/", "http://2/", "http://3/"}},  // sorted by the visible text
      {true, true, {"http://3/", "http://2/", "http://1/"}},
  };
  for (const Case& c : cases) {
    doc.SetCheckMark(cmd::kSortByDate, c.byDate);
    doc.SetCheckMark(cmd::kAlphabetical, !c.byDate);
    doc.SetCheckMark(cmd::kShowUrls, c.urls);
    RefreshResults(doc);
    EXPECT_EQ(Lines(), c.lines) << c.byDate << c.urls;
  }
  // The other text is the title while addresses are shown.
  EXPECT_EQ(doc.ResultsPane().OtherText().GetText(0), "b-title");
}

TEST_F(ResultsPaneTest, DuplicateTests) {
  struct Case {
    const char* name;
    std::vector<testsupport::WantedResult> results;
    bool byDate, dupTitles, dupUrls, urls;
    Lines_t lines;
  } cases[] = {
      {"Java Tools listed first hides Java",
       {{"Cars", "Web", "Java Tools", "http://1/", 'N', 'N', 'N', 10},
        {"Cars", "Web", "Java", "http://2/", 'N', 'N', 'N', 20}},
       true,
       true,
       false,
       false,
       {"Java Tools"}},
      {"Java listed first keeps both",
       {{"Cars", "Web", "Java Tools", "http://1/", 'N', 'N', 'N', 20},
        {"Cars", "Web", "java", "http://2/", 'N', 'N', 'N', 10}},
       true,
       true,
       false,
       false,
       {"java", "Java Tools"}},
      {"titles compared while addresses are shown",
       {{"Cars", "Web", "Java Tools", "http://1/", 'N', 'N', 'N', 10},
        {"Cars", "Web", "Java", "http://2/", 'N', 'N', 'N', 20}},
       true,
       true,
       false,
       true,
       {"http://1/"}},
      {"an empty title is a duplicate of anything",
       {{"Cars", "Web", "x", "http://1/", 'N', 'N', 'N', 10},
        {"Cars", "Web", "", "http://2/", 'N', 'N', 'N', 20}},
       true,
       true,
       false,
       false,
       {"x"}},
      {"duplicate addresses (the default)",
       {{"Cars", "Web", "one", "HTTP://A/long", 'N', 'N', 'N', 10},
        {"Cars", "News", "two", "http://a/", 'N', 'N', 'N', 20}},
       true,
       false,
       true,
       false,
       {"one"}},
      {"duplicate addresses while addresses are shown",
       {{"Cars", "Web", "one", "http://a/", 'N', 'N', 'N', 10},
        {"Cars", "News", "two", "http://a/", 'N', 'N', 'N', 20}},
       true,
       false,
       true,
       true,
       {"http://a/"}},
      {"no duplicate tests",
       {{"Cars", "Web", "one", "http://a/", 'N', 'N', 'N', 10},
        {"Cars", "News", "one", "http://a/", 'N', 'N', 'N', 20}},
       false,
       false,
       false,
       false,
       {"one", "one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithEmptyTable();
    for (const auto& r : c.results) Add(r);
    doc.SetCheckMark(cmd::kSortByDate, c.byDate);
    doc.SetCheckMark(cmd::kAlphabetical, !c.byDate);
    doc.SetCheckMark(cmd::kExDupTitles, c.dupTitles);
    doc.SetCheckMark(cmd::kExDupUrls, c.dupUrls);
    doc.SetCheckMark(cmd::kShowUrls, c.urls);
    RefreshResults(doc);
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ResultsPaneTest, CodesThatAreListed) {
  struct Case {
    char stat, type, viewed;
    bool listed;
  } cases[] = {
      {'N', 'N', 'N', true},  {'M', 'D', 'Y', true},  {'O', 'N', 'N', false},
      {'R', 'N', 'N', false}, {'x', 'N', 'N', false}, {'n', 'N', 'N', false},
      {'N', 'C', 'N', false}, {' ', ' ', ' ', false}, {'N', '?', '?', true},
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    Add({"Cars", "Web", "t" + std::to_string(i), "http://" + std::to_string(i) + "/", cases[i].stat,
         cases[i].type, cases[i].viewed});
  RefreshResults(doc);
  Lines_t expected;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    if (cases[i].listed) expected.push_back("t" + std::to_string(i));
  EXPECT_EQ(Lines(), expected);
  // Old and Rejects included, Monitored and Viewed excluded.
  for (int c : {cmd::kIncludeOld, cmd::kIncludeRejects, cmd::kExMonitored, cmd::kExViewed})
    doc.SetCheckMark(c, true);
  RefreshResults(doc);
  EXPECT_EQ(Lines(), (Lines_t{"t0", "t2", "t3", "t8"}));
  doc.SetCheckMark(cmd::kExMonitored, false);
  doc.SetCheckMark(cmd::kExViewed, false);
  doc.SetCheckMark(cmd::kExNonMonitored, true);
  doc.SetCheckMark(cmd::kExNonViewed, true);
  RefreshResults(doc);
  EXPECT_EQ(Lines(), (Lines_t{"t1", "t8"}));
}

// A new request while a load runs ends that load and lists the current selection; the
// count pane says LDNG meanwhile.
TEST_F(ResultsPaneTest, NewRequestRestartsARunningLoad) {
  for (int i = 0; i < 30; ++i)
    Add({"Cars", i % 2 ? "Web" : "News", "t" + std::to_string(100 + i), "http://" + std::to_string(i)});
  std::vector<std::string> counts;
  int nested = 0;
  ui.onDispatch = [&] {
    counts.push_back(ui.status[platform::StatusPane::kCount]);
    if (nested++ == 3) {
      Pane& searches = doc.SearchesPane();
      searches.List().SetSel(false, searches.List().FindExactText("News"));
      EXPECT_TRUE(doc.IsLoadingResults());
      EXPECT_FALSE(doc.CloseRefusal().empty());
      RefreshResults(doc);  // returns at once: the running load restarts
    }
  };
  RefreshResults(doc);
  ui.onDispatch = nullptr;
  EXPECT_EQ(Lines().size(), 15u);
  for (const std::string& line : Lines()) EXPECT_EQ(std::stoi(line.substr(1)) % 2, 1) << line;
  for (const std::string& c : counts) EXPECT_EQ(c, "LDNG");
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "15");
  EXPECT_FALSE(doc.IsLoadingResults());
  // The records were visited once more after the restart, with a chance to dispatch at
  // each of the subject's 30, those of searches no longer selected too.
  EXPECT_EQ(counts.size(), 4u + 30u);
}

// A command run while the pane loads may move the table's record pointer; the load goes on
// where it was.
TEST_F(ResultsPaneTest, LoadSurvivesACommandThatMovesTheRecordPointer) {
  for (int i = 0; i < 10; ++i) Add({"Cars", "Web", "t" + std::to_string(i), "http://" + std::to_string(i)});
  int calls = 0;
  ui.onDispatch = [&] {
    if (calls++ == 2) (void)StillVisible(doc, 9);
  };
  RefreshResults(doc);
  ui.onDispatch = nullptr;
  EXPECT_EQ(Lines().size(), 10u);
}

// Packing the table in the middle of a load renumbers it; the load starts again and lists
// what is left, with no error.
TEST_F(ResultsPaneTest, PackDuringALoadRestartsIt) {
  for (int i = 0; i < 10; ++i) Add({"Cars", "Web", "t" + std::to_string(i), "http://" + std::to_string(i)});
  const std::string cars = "Cars", t0 = "t0", t1 = "t1";
  ASSERT_EQ(DeleteResults(doc, false, &cars, nullptr, &t0), 1);
  ASSERT_EQ(DeleteResults(doc, false, &cars, nullptr, &t1), 1);
  int calls = 0;
  ui.onDispatch = [&] {
    if (calls++ == 5) PackResults(doc);
  };
  RefreshResults(doc);
  ui.onDispatch = nullptr;
  EXPECT_EQ(Lines(), (Lines_t{"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
  EXPECT_EQ(doc.ResultsPane().Numbers().GetText(0), "1");
  EXPECT_EQ(ui.MessageLines(), Lines_t{"[Notice] Database pack successfully completed."});
}

}  // namespace
