// The menus of the main window over a real project with results: every item with its
// text, key, check mark and prompt; the enable rules as the selection and the active pane
// change; the View toggles through their menu items; the keys while a pane's list has
// the focus; and a right click on a line asking for the Edit command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "app/ResultsPane.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "results/Recording.h"
#include "results/ResultRecord.h"
#include "support/FrameActions.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "ui/CIsView.h"
#include "ui/CMainFrame.h"
#include "ui/PaneListView.h"

namespace {

using testsupport::App;
using testsupport::ClickRow;
using testsupport::Lines;
using testsupport::Settle;

// A menu as it reads: each item's objectName, each submenu by its title; no separators.
QStringList Layout(const QMenu* menu) {
  QStringList items;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // A submenu adds just its title here. Its own items are compared by calling Layout on that
    // submenu, so this does not descend into it.
    items << (action->menu() ? action->menu()->title() : action->objectName());
  }
  return items;
}

// The main window over a project with two subjects and, after OpenWithResults, two results. Tests
// that need no results call MakeFrame alone. Questions and dialogs go to the scripted seam, which
// records them in messages and dialogs for the tests to count.
class ResultMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The settings file is shared between tests, and the toggle test below writes View/Vertical to
    // it. Without this removal the default mark of Vertical Layout would depend on which test ran
    // before.
    platform::RemoveProfileSection(SettingsFilePath(), "View");
    dir_ = testsupport::MakeTempDir("menus");
    project_ = testsupport::WriteProject(dir_, "FISHING", "Fishing Trip");
    const std::string data = dir_ + "/FISHING.DIR";
    // The extra line belongs to the last section: "Infoseek boats" was made by hand.
    testsupport::WriteSubjectFile(data + "/BOATS.TPK", "Boats", {{1, "Lycos boats"}, {2, "Infoseek boats"}},
                                  "Source=Typed in\r\n");
    testsupport::WriteSubjectFile(data + "/CARS.TPK", "Cars", {{1, "Yahoo cars"}});
  }

  void TearDown() override {
    // The frame was built on a reference to the document, so it has to go first.
    frame_.reset();
    doc_.reset();
  }

  void MakeFrame() {
    doc_ = std::make_unique<CIsDoc>();
    frame_ = std::make_unique<CMainFrame>(*doc_);
    ASSERT_TRUE(testsupport::ShowActive(frame_.get()));
  }

  // Opens the project with two New results of "Lycos boats" listed: "New boats" on the
  // first line, "Used boats" on the second.
  void OpenWithResults() {
    // Keeps a frame the test has already made. The enable-rule test needs one before a project is
    // open and then calls this as its second step.
    if (!frame_) MakeFrame();
    ASSERT_EQ(OpenProject(*doc_, project_), 1);
    // The order fixes the record numbers: "Used boats" becomes record 1 and "New boats" record 2.
    // The list sorts alphabetically by default, so record 2 stands on the first line.
    for (const char* title : {"Used boats", "New boats"}) {
      results::ResultRecord record;
      record.m_szSubject = "Boats";
      record.m_szSearch = "Lycos boats";
      record.SetLinkTitle(title);
      // The first letter of the title makes the two addresses differ, ending in U and N. Duplicate
      // URLs are excluded from the list by default, so equal addresses could leave one line
      // instead of two.
      record.SetUrl(std::string("http://boats.example/") + title[0]);
      ASSERT_EQ(results::RecordResult(record, *doc_->m_pResults), 0);
    }
    // The records went straight into the results database, so the pane has to be refreshed before
    // its lines can be read.
    RefreshResults(*doc_);
    Settle();
    // The tests pick results by row number, so a different order here would make them act on the
    // wrong record.
    ASSERT_EQ(Lines(List(PaneKind::kResults)), QStringList({"New boats", "Used boats"}));
  }

  PaneListView* List(PaneKind kind) { return frame_->View(kind)->List(); }

  // Reads the View section of the project file. The layout setting is not there but in the
  // settings file, which is read with ReadSettingText. A "-" means the key is absent.
  std::string ViewKey(const char* key) { return platform::GetProfileString(project_, "View", key, "-", 8); }

  // Loads the record afresh from the database, so it gives the stored type and not what the pane
  // happens to show.
  char TypeOf(uint32_t recno) {
    results::ResultRecord record;
    EXPECT_EQ(results::LoadResult(recno, record, *doc_->m_pResults), 0);
    return record.Type();
  }

  testsupport::ScriptedInteraction seam_;
  std::string dir_;
  std::string project_;
  std::unique_ptr<CIsDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
};

struct MenuItemCase {
  int id;
  // The text holds the key hint after the tab as the menu displays it, while keys is the shortcut
  // that works. The two can differ: Stop Search has Ctrl+T but no hint, and "Insert" is "Ins" in
  // portable text.
  const char* text;
  const char* keys;  // portable text; "" for none
  bool checkable;
  const char* prompt;
};

// An empty prompt is checked too: such an item must have no status tip. The recent-file entries
// 57616 to 57619 are not listed, as their text changes with the projects opened; the layouts in
// the test below still check their place in the File menu.
constexpr MenuItemCase kMenuItems[] = {
    {5001, "&Import...\tCtrl+I", "Ctrl+I", false, ""},
    {4530, "Import &Subscriptions...", "", false,
     "Make subjects and feed searches from a subscription list (OPML)"},
    {4517, "Error Logging", "", true, "Toggle Error Logging"},
    {4518, "Detail Logging", "", true, "Toggle Detail Logging"},
    {32792, "&Keep Source", "", true, "Keeps source from each search for diagnostics"},
    {4004, "&Show Status", "", false, "Show database status"},
    {4513, "&Pack and Reindex Results", "", false, "Pack and Reindex the Results database"},
    {4516, "&Monitored\tCtrl+W", "Ctrl+W", false, "Set the selected to 'Monitored'"},
    {4521, "Non-Moni&tored\tShift+Ctrl+W", "Ctrl+Shift+W", false,
     "Sets the selected results to not be monitored by the computer"},
    {4522, "&New\tCtrl+N", "Ctrl+N", false, "Sets the selected results to New"},
    {4523, "&Old\tShift+Ctrl+N", "Ctrl+Shift+N", false, "Sets the selected results to Old"},
    {4526, "Mo&dified\tCtrl+M", "Ctrl+M", false, "Sets the selected results to Modified"},
    {4515, "&Rejected\tCtrl+R", "Ctrl+R", false, "Reject the result"},
    {4524, "&Viewed\tCtrl+G", "Ctrl+G", false, "Set the selected result to 'Viewed'"},
    {4525, "Non-Vie&wed\tShift+Ctrl+G", "Ctrl+Shift+G", false,
     "Sets the selected results to 'Has not been viewed'"},
    {4001, "&Selected Subject\tCtrl+S", "Ctrl+S", false, "Search only the selected subject"},
    {4007, "Se&lected Searches", "", false, ""},
    {4006, "&All Subjects (Go)\tCtrl+Shift+S", "Ctrl+Shift+S", false, "Start the search (All Subjects)"},
    {4008, "All &Monitored", "", false, "Do not do a new search, just update the Monitored URLs"},
    {32790, "S&top Search", "Ctrl+T", false, "Stop the search"},
    {4003, "&Add Subject\tCtrl+B", "Ctrl+B", false, "Add a subject to this file"},
    {4002, "Add One &Search\tCtrl+A", "Ctrl+A", false, "Add a single custom search to the selected subject"},
    {4005, "Add &Result (URL)\tCtrl+U", "Ctrl+U", false, "Add a result for tracking or monitoring"},
    {4507, "Add &More Searches to Subject\tCtrl+D", "Ctrl+D", false,
     "Add a new set of keywords to search for"},
    {4512, "&Insert\tInsert", "Ins", false, "Insert item into the selected list"},
    {4508, "&Delete\tDelete", "Del", false, "Delete an item from the selected list"},
    {4514, "&Edit\tCtrl+E", "Ctrl+E", false, "Edit an item in the selected list"},
    {32770, "Launch\tCtrl+L", "Ctrl+L", false, "Launch Browser with selected result or selected search"},
    {32782, "Schedule...", "", false, "Schedule Trawl to run at a specified time"},
    {32781, "&Attended Preferences...", "", false,
     "Set the preferences for writing results when search is complete"},
    {4520, "&Unattended Preferences...", "", false, "Sets the preferences for unattended operation (/U)"},
    {4509, "&Selected Results", "", false, "Write out the selected results based on Write Preferences"},
    {4510, "&All", "", false, "Write out results based on Write Preferences"},
    {32771, "Ashgrove &Home", "", false, "Launch browser with Ashgrove's Home Page"},
    {57634, "&Copy\tCtrl+C", "Ctrl+C", false, "Copy the selection and put it on the Clipboard"},
    {32795, "&Options...", "", false, "Set options for all instances of Trawl"},
    {57666, "&How to use Trawl", "", false, "List Help topics"},
    {57667, "&Using Help", "", false, "Display instructions about how to use help"},
    {57665, "E&xit", "Ctrl+Q", false, "Quit the application; prompts to save documents"},
    {59392, "&Toolbar", "", true, "Show or hide the toolbar"},
    {59393, "&Status Bar", "", true, "Show or hide the status bar"},
    {32791, "&Vertical Layout", "", true, "Toggle the layout between vertical and horizontal"},
    {32787, "Sort by &Date", "", true, "Sort the results by date"},
    {32788, "&Alphabetical", "", true, "Sort the results alphabetically"},
    {4519, "Show &URLs", "", true, "Toggle between URLs and Titles"},
    {4501, "&New", "", true, "Include the New URLs in the results list"},
    {4502, "&Modified", "", true, "Include the Modified URLs in the results list"},
    {4503, "&Old", "", true, "Include the Old URLs in the results list"},
    {32775, "&Rejects", "", true, "Include the Rejected URLs in the results list"},
    {32776, "Duplicate &Titles", "", true, "Exclude duplicate titles from the results list"},
    {32786, "Duplicate &URLs", "", true, "Exclude duplicate URLs from the results list"},
    {32777, "&Monitored", "", true, "Exclude Monitored URLs from the results list"},
    {32778, "&Non-Monitored", "", true, "Exclude URLs that are not Monitored from the results list"},
    {32779, "&Viewed", "", true, "Exclude Viewed URLs from the results list"},
    {32780, "N&on-Viewed", "", true, "Exclude URLs that have not been Viewed from the results list"},
};

TEST_F(ResultMenusTest, EveryItemStandsInItsMenuWithItsTextKeyAndPrompt) {
  MakeFrame();
  QStringList bar;
  for (const QAction* action : frame_->menuBar()->actions()) bar << action->text();
  EXPECT_EQ(bar, QStringList({"&File", "&Edit", "&Search", "&Action", "&Write", "&View", "&Help"}));

  // The items are compared in order, so moving an entry within its menu fails just as removing it
  // does. Submenus have rows of their own, such as menuUtils for the "&Utils" entry of menuFile.
  const struct {
    const char* menu;
    QStringList items;
  } layouts[] = {
      {"menuFile",
       {"cmd57600", "cmd57601", "cmd5001", "cmd4530", "cmd4517", "cmd4518", "cmd32792", "&Utils", "cmd57616",
        "cmd57617", "cmd57618", "cmd57619", "cmd57665"}},
      {"menuUtils", {"cmd4004", "cmd4513"}},
      {"menuEdit", {"cmd57634", "cmd32782", "Set Selected &Result(s) To", "cmd32781", "cmd4520", "cmd32795"}},
      {"menuSetResults",
       {"cmd4516", "cmd4521", "cmd4522", "cmd4523", "cmd4526", "cmd4515", "cmd4524", "cmd4525"}},
      {"menuSearch", {"cmd4001", "cmd4007", "cmd4006", "cmd4008", "cmd32790"}},
      {"menuAction",
       {"cmd4003", "cmd4002", "cmd4005", "cmd4507", "cmd4508", "cmd4512", "cmd4514", "cmd32770"}},
      {"menuWrite", {"cmd4509", "cmd4510"}},
      {"menuHelp", {"cmd57666", "cmd57667", "cmd57664", "cmd32771"}},
      {"menuView",
       {"cmd59392", "cmd59393", "cmd32791", "cmd32787", "cmd32788", "cmd4519", "&Include", "&Exclude"}},
      {"menuInclude", {"cmd4501", "cmd4502", "cmd4503", "cmd32775"}},
      {"menuExclude", {"cmd32776", "cmd32786", "cmd32777", "cmd32778", "cmd32779", "cmd32780"}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.menu);
    // findChild searches the whole tree below the frame, so a nested menu is found by its name in
    // the same way as one on the bar.
    auto* menu = frame_->findChild<QMenu*>(layout.menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Layout(menu), layout.items);
  }

  for (const MenuItemCase& c : kMenuItems) {
    SCOPED_TRACE(c.id);
    QAction* action = frame_->Command(c.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), c.text);
    // Comparing key sequences instead of strings makes the order of the modifiers irrelevant. An
    // empty text gives an empty sequence, which equals the shortcut of an action that has none.
    EXPECT_EQ(action->shortcut(), QKeySequence::fromString(c.keys, QKeySequence::PortableText));
    EXPECT_EQ(action->isCheckable(), c.checkable);
    EXPECT_EQ(action->statusTip(), c.prompt);
  }
}

// When each kind of rule lets its command run.
TEST_F(ResultMenusTest, EnableRulesFollowTheProjectTheSelectionAndTheActivePane) {
  // One command per rule: always, open, open and results selected, open and subject
  // selected, open and the active pane is not Subjects.
  const int commands[] = {57600, 4517, 4004, 32791, 4508, 4516, 4525, 4005, 4514};
  struct Step {
    const char* name;
    std::function<void()> act;
    // The columns by rule: 57600 is always enabled; 4517, 4004, 32791 and 4508 need an open
    // project; 4516 and 4525 need a selected result as well; 4005 needs a selected subject; 4514
    // needs an active pane other than Subjects.
    std::vector<bool> enabled;  // per command above
  };
  MakeFrame();
  const Step steps[] = {
      {"no project", [] {}, {true, false, false, false, false, false, false, false, false}},
      {"project open", [&] { OpenWithResults(); }, {true, true, true, true, true, false, false, true, false}},
      {"a result clicked",
       [&] { ClickRow(List(PaneKind::kResults), 1); },
       {true, true, true, true, true, true, true, true, true}},
      {"one search clicked: its results are listed unselected",
       [&] { ClickRow(List(PaneKind::kSearches), 0); },
       {true, true, true, true, true, false, false, true, true}},
      {"back in the Subjects pane",
       [&] { ClickRow(List(PaneKind::kSubjects), 0); },
       {true, true, true, true, true, false, false, true, false}},
      {"no subject selected",
       [&] {
         // The selection is cleared through the document, because a user cannot do it with the
         // mouse: a click below the lines or Ctrl+click on the selected subject leaves it
         // selected.
         doc_->SubjectsPane().List().SetCurSel(-1);
         Settle();
       },
       {true, true, true, true, true, false, false, false, false}},
  };
  // The steps run in order on one frame, each starting from the state the step before left. Moving
  // or removing one changes what the later rows should expect.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // An ASSERT that fails inside a step leaves just the helper it stands in, so the test has to
    // stop here itself.
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < std::size(commands); ++i)
      EXPECT_EQ(frame_->Command(commands[i])->isEnabled(), step.enabled[i]) << commands[i];
  }
}

TEST_F(ResultMenusTest, TogglesSetTheirMarksPartnersAndStoredKeys) {
  OpenWithResults();
  // The marks of a new project: the defaults.
  const struct {
    int id;
    bool on;
  } defaults[] = {{4501, true},   {4502, true},   {4503, false},  {32775, false}, {32776, false},
                  {32786, true},  {32777, false}, {32778, false}, {32779, false}, {32780, false},
                  {32788, true},  {32787, false}, {4519, false},  {4517, false},  {4518, false},
                  {32792, false}, {32791, true}};
  // Both Monitored exclusions, 32777 and 32778, start off, whereas of the two sort orders, 32788
  // and 32787, one is on. The steps below show the same difference between the pairs.
  for (const auto& d : defaults) EXPECT_EQ(frame_->Command(d.id)->isChecked(), d.on) << d.id;

  // Each step toggles one command and lists the marks and keys that must follow. Turning on 32778
  // clears 32777 and stores ExMonitored 0 again. Triggering 32787 twice goes to date order and
  // back: switching it off puts 32788 on, so the list is never left without a sort order.
  const struct {
    int command;
    std::vector<std::pair<int, bool>> marks;
    std::vector<std::pair<const char*, const char*>> keys;  // View keys of the project file
  } steps[] = {
      {32777, {{32777, true}, {32778, false}}, {{"ExMonitored", "1"}}},
      {32778, {{32777, false}, {32778, true}}, {{"ExMonitored", "0"}, {"ExNonMonitored", "1"}}},
      {32787, {{32787, true}, {32788, false}}, {{"ByDate", "1"}, {"Alpha", "0"}}},
      {32787, {{32787, false}, {32788, true}}, {{"ByDate", "0"}, {"Alpha", "1"}}},
      {4517, {{4517, true}}, {{"ErrLog", "1"}}},
      {4502, {{4502, false}}, {{"Modified", "0"}}},
  };
  // The toggles build on each other, since nothing is reset between steps. 4502 starts on, so a
  // single trigger switches it off and stores 0.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(frame_->TriggerCommand(step.command));
    for (const auto& [id, on] : step.marks) EXPECT_EQ(frame_->Command(id)->isChecked(), on) << id;
    for (const auto& [key, value] : step.keys) EXPECT_EQ(ViewKey(key), value) << key;
  }

  // Vertical Layout stores the opposite in the settings file and says when it applies.
  ASSERT_TRUE(frame_->TriggerCommand(32791));
  EXPECT_FALSE(frame_->Command(32791)->isChecked());
  // The mark was on with no key stored, so the toggle writes 0, the value that makes a frame
  // created later stack its panes.
  EXPECT_EQ(ReadSettingText("View", "Vertical", "-"), "0");
  // A count of one also shows that the six toggles above raised no message.
  ASSERT_EQ(seam_.MessageLines().size(), 1u);
  EXPECT_EQ(seam_.MessageLines()[0], "[Note] This setting will take effect next time you start the program");
}

// The keys reach their commands while a pane's list has the focus.
TEST_F(ResultMenusTest, KeysWorkWhileAListHasTheFocus) {
  OpenWithResults();
  PaneListView* results = List(PaneKind::kResults);
  ClickRow(results, 0);  // "New boats", the second record
  // Shortcuts depend on the focus, so the key presses below prove nothing unless the list really
  // has it.
  ASSERT_EQ(QApplication::focusWidget(), results);
  // Ties the clicked line to its record: row 0 is record 2, the one whose type is checked after
  // each key.
  ASSERT_EQ(ResultNumberAt(*doc_, 0), 2u);

  QTest::keyClick(results, Qt::Key_W, Qt::ControlModifier);
  // Setting the result to Monitored changes its type from N to D. Record 1 is not selected and
  // must keep its N; the Non-Monitored key then brings record 2 back to N.
  EXPECT_EQ(TypeOf(2), 'D');
  EXPECT_EQ(TypeOf(1), 'N');
  QTest::keyClick(results, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(TypeOf(2), 'N');

  // Delete asks for the selected result; answered No, nothing goes.
  QTest::keyClick(results, Qt::Key_Delete);
  // The Delete question is the first message of the test, so the two set keys before it asked
  // nothing.
  ASSERT_EQ(seam_.MessageLines().size(), 1u);
  EXPECT_EQ(seam_.MessageLines()[0],
            "[Warning] Are you sure you want to delete New boats from SEARCH:Lycos boats?");
  EXPECT_EQ(Lines(results), QStringList({"New boats", "Used boats"}));

  // The pane was reloaded after the Delete: select the line again. Ctrl+E edits the
  // selected result, Ctrl+U adds one by hand: both through URLEDIT.
  ClickRow(results, 0);
  QTest::keyClick(results, Qt::Key_E, Qt::ControlModifier);
  QTest::keyClick(results, Qt::Key_U, Qt::ControlModifier);
  // The dialogs are recorded in the order of the keys. The first is filled from the selected
  // result, with its title in 1005; the second starts from the selected subject, Boats, with
  // "Manual" as its search.
  ASSERT_EQ(seam_.dialogs.size(), 2u);
  EXPECT_EQ(seam_.dialogs[0].name, "URLEDIT");
  EXPECT_EQ(seam_.dialogs[0].values["1005"], "New boats");
  EXPECT_EQ(seam_.dialogs[1].name, "URLEDIT");
  EXPECT_EQ(seam_.dialogs[1].values["1004"], "Boats");
  EXPECT_EQ(seam_.dialogs[1].values["1003"], "Manual");

  // With no result selected the set keys do nothing, and the list takes no command key
  // for itself (Ctrl+A would select every line).
  doc_->ResultsPane().List().SetSel(false, -1);
  Settle();
  QTest::keyClick(results, Qt::Key_W, Qt::ControlModifier);
  // Record 2 was last set to N, so a D here would mean the key had acted on a line no longer
  // selected.
  EXPECT_EQ(TypeOf(2), 'N');
  QTest::keyClick(results, Qt::Key_A, Qt::ControlModifier);
  // Qt's item views treat Ctrl+A as select all, but in this program the key belongs to Add One
  // Search, so the count has to stay 0.
  EXPECT_EQ(doc_->ResultsPane().List().GetSelCount(), 0);
}

TEST_F(ResultMenusTest, ARightClickOnALineEditsIt) {
  OpenWithResults();
  // On a result: the Add/Edit URL dialog for it; answered Rejected, which the View
  // filter leaves out, so its line goes.
  seam_.dialogAnswers.push_back({platform::kAnswerOk, {{"1011", "0"}, {"1014", "1"}}});
  // The answer is queued before the click because the right click itself opens the dialog. Row 1
  // is "Used boats", which the title in 1005 confirms.
  ClickRow(List(PaneKind::kResults), 1, Qt::RightButton);
  ASSERT_EQ(seam_.dialogs.size(), 1u);
  EXPECT_EQ(seam_.dialogs[0].name, "URLEDIT");
  EXPECT_EQ(seam_.dialogs[0].values["1005"], "Used boats");
  // Rejected results are not included by default (32775 is off), so the edited line leaves the
  // list and the other one stays.
  EXPECT_EQ(Lines(List(PaneKind::kResults)), QStringList({"New boats"}));

  // On a search made by hand: where it came from.
  ClickRow(List(PaneKind::kSearches), 0, Qt::RightButton);  // "Infoseek boats"
  // "Infoseek boats" is on the first line because the searches are sorted, although it was written
  // second. The text after "Source:" comes from the extra line that SetUp added to its section.
  ASSERT_EQ(seam_.MessageLines().size(), 1u);
  EXPECT_EQ(seam_.MessageLines()[0], "[Search] Source: Typed in");

  // On a subject: Edit has nothing to do there.
  ClickRow(List(PaneKind::kSubjects), 1, Qt::RightButton);
  // Both counts are the same as before the click on the subject: no further dialog and no further
  // message.
  EXPECT_EQ(seam_.dialogs.size(), 1u);
  EXPECT_EQ(seam_.messages.size(), 1u);
}

}  // namespace
