// The command table without widgets: which commands each state enables, that the menus
// name only commands the table has, and that every key runs one command.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/CommandTable.h"

namespace {

CommandState Closed() { return {}; }

CommandState OpenIdle() {
  CommandState s;
  s.open = true;
  s.idle = true;
  s.anySubject = true;
  return s;
}

// The commands enabled in a state, from the whole table.
std::set<int> EnabledIn(const CommandState& state) {
  std::set<int> enabled;
  for (const CommandInfo& c : CommandTable())
    if (IsEnabled(state, c.id)) enabled.insert(c.id);
  return enabled;
}

TEST(CommandTable, NoProjectOnlyTheAlwaysCommands) {
  CommandState closed = Closed();
  EXPECT_EQ(EnabledIn(closed),
            (std::set<int>{cmd::kFileNew, cmd::kFileOpen, cmd::kAppExit, cmd::kAppAbout, cmd::kHomePage}));
  // A recent file is there to open once the list has it, project or none.
  closed.recentFiles = 2;
  EXPECT_TRUE(IsEnabled(closed, cmd::kFirstRecentFile));
  EXPECT_TRUE(IsEnabled(closed, cmd::kFirstRecentFile + 1));
  EXPECT_FALSE(IsEnabled(closed, cmd::kFirstRecentFile + 2));
}

TEST(CommandTable, RulesByState) {
  struct Case {
    const char* name;
    CommandState state;
    int command;
    bool enabled;
  };
  CommandState subject = OpenIdle();
  subject.subjectSelected = true;
  CommandState searches = subject;
  searches.searchesSelected = true;
  CommandState resultsPane = searches;
  resultsPane.resultsSelected = true;
  resultsPane.activePane = PaneKind::kResults;
  CommandState running = resultsPane;
  running.idle = false;
  running.searching = true;
  CommandState stopping = running;
  stopping.searching = false;
  CommandState empty = OpenIdle();
  empty.anySubject = false;
  const Case cases[] = {
      {"open: toggles and utilities", OpenIdle(), cmd::kExDupUrls, true},
      {"open: pack", OpenIdle(), cmd::kPackResults, true},
      {"no subject selected: import", OpenIdle(), cmd::kImport, false},
      {"subject selected: import", subject, cmd::kImport, true},
      {"subject selected: add result", subject, cmd::kAddResult, true},
      {"open: add subject", OpenIdle(), cmd::kAddSubject, true},
      {"open: insert", OpenIdle(), cmd::kInsert, true},
      {"no subject selected: add one search", OpenIdle(), cmd::kAddOneSearch, false},
      {"subject selected: add one search", subject, cmd::kAddOneSearch, true},
      {"no subject selected: add more searches", OpenIdle(), cmd::kAddMoreSearches, false},
      {"subject selected: add more searches", subject, cmd::kAddMoreSearches, true},
      {"subject selected: selected subject", subject, cmd::kRunSelectedSubject, true},
      {"no search selected: selected searches", subject, cmd::kRunSelectedSearches, false},
      {"searches selected: selected searches", searches, cmd::kRunSelectedSearches, true},
      {"no subject: all subjects", empty, cmd::kRunAllSubjects, false},
      {"no subject: all monitored", empty, cmd::kRunAllMonitored, true},
      {"no result selected: set monitored", searches, cmd::kSetMonitored, false},
      {"result selected: set monitored", resultsPane, cmd::kSetMonitored, true},
      {"Subjects pane: edit", searches, cmd::kEdit, false},
      {"Results pane: edit", resultsPane, cmd::kEdit, true},
      {"idle: stop", resultsPane, cmd::kStopSearch, false},
      {"searching: stop", running, cmd::kStopSearch, true},
      {"searching: selected subject", running, cmd::kRunSelectedSubject, false},
      {"searching: all subjects", running, cmd::kRunAllSubjects, false},
      {"searching: all monitored", running, cmd::kRunAllMonitored, false},
      {"stopping: stop", stopping, cmd::kStopSearch, false},
      {"searching: delete", running, cmd::kDelete, true},
      {"open: write all", OpenIdle(), cmd::kWriteAll, true},
      {"searching: write selected", running, cmd::kWriteSelected, true},
      {"open: schedule", OpenIdle(), cmd::kSchedule, true},
      {"open: unattended preferences", OpenIdle(), cmd::kUnattendedPrefs, true},
      {"Subjects pane: launch", searches, cmd::kLaunch, false},
      {"Results pane: launch", resultsPane, cmd::kLaunch, true},
      {"unknown command", OpenIdle(), 99999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsEnabled(c.state, c.command), c.enabled);
  }
}

TEST(CommandTable, MenusNameEachCommandOnceAndOnlyTheTables) {
  std::set<int> inMenus;
  int depth = 0;
  for (const MenuEntry& e : MenuLayout()) {
    if (e.kind == MenuEntry::kMenu || e.kind == MenuEntry::kSubmenu) ++depth;
    if (e.kind == MenuEntry::kEnd) --depth;
    ASSERT_GE(depth, 0);
    if (e.kind != MenuEntry::kCommand) continue;
    SCOPED_TRACE(e.command);
    EXPECT_NE(FindCommand(e.command), nullptr);
    EXPECT_TRUE(inMenus.insert(e.command).second) << "twice in the menus";
  }
  EXPECT_EQ(depth, 0);
  // Every command is in a menu but the window's own pane keys; every one is run by its
  // handler but those the frame runs itself.
  const std::set<int> frameOnly = {cmd::kAppExit, cmd::kPreviousPane, cmd::kNextPane};
  for (const CommandInfo& c : CommandTable()) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(inMenus.count(c.id) == 1, c.id != cmd::kPreviousPane && c.id != cmd::kNextPane);
    EXPECT_EQ(c.handler == nullptr, frameOnly.count(c.id) == 1);
  }
}

TEST(CommandTable, EachKeyRunsOneCommand) {
  std::map<std::string, int> keys;
  for (const CommandInfo& c : CommandTable()) {
    if (!*c.keys) continue;
    EXPECT_TRUE(keys.emplace(c.keys, c.id).second) << c.keys << " runs " << keys[c.keys] << " and " << c.id;
  }
  // The keys a menu text shows for another command still run their own.
  EXPECT_EQ(keys.at("Ctrl+U"), cmd::kAddResult);
  EXPECT_EQ(keys.at("Ctrl+B"), cmd::kAddSubject);
  EXPECT_EQ(keys.at("Ctrl+A"), cmd::kAddOneSearch);
  EXPECT_EQ(keys.at("Ctrl+D"), cmd::kAddMoreSearches);
  EXPECT_EQ(keys.at("Ins"), cmd::kInsert);
  EXPECT_EQ(keys.at("Ctrl+W"), cmd::kSetMonitored);
  EXPECT_EQ(keys.at("Left"), cmd::kPreviousPane);
  EXPECT_EQ(keys.at("Right"), cmd::kNextPane);
}

}  // namespace
