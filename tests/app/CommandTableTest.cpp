// The command table without widgets: which commands each state enables, that the menus
// name only commands the table has, and that every key runs one command.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/CommandTable.h"

namespace {

// Checks the command table, the menu layout and the enable rules as plain data, with no window.
// States are built by hand as CommandState values and passed to IsEnabled, while menus, keys and
// toolbar places are read from MenuLayout and CommandTable. The early tests check single rules and
// the structure; the later ones compare the table with kCommandCases, a full list of expectations,
// in both directions, so a command added to the table needs a row there too, unless it is a recent
// file.
CommandState Closed() { return {}; }

// The base of the other open states: a project that has subjects, with no search running and
// nothing selected.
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
  // The whole set is compared, so a command enabled by mistake fails here as much as one that is
  // missing.
  EXPECT_EQ(EnabledIn(closed),
            (std::set<int>{cmd::kFileNew, cmd::kFileOpen, cmd::kAppExit, cmd::kOptions, cmd::kHelpIndex,
                           cmd::kHelpUsing, cmd::kAppAbout, cmd::kHomePage, cmd::kHelp, cmd::kContextHelp,
                           cmd::kViewToolbar, cmd::kViewStatusBar}));
  // A recent file is there to open once the list has it, project or none.
  closed.recentFiles = 2;
  // Recent files have consecutive ids from kFirstRecentFile: with two in the list, offsets 0 and 1
  // are enabled and offset 2 is not.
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
  // Each state copies the one before and changes only what it is about, so the difference between
  // two neighbouring cases comes from that change.
  CommandState subject = OpenIdle();
  subject.subjectSelected = true;
  CommandState searches = subject;
  // The active pane keeps its default here, which is why the cases named "Subjects pane" expect
  // edit and launch to be disabled although searches are selected.
  searches.searchesSelected = true;
  CommandState resultsPane = searches;
  resultsPane.resultsSelected = true;
  resultsPane.activePane = PaneKind::kResults;
  // The selections stay, so a run command that is disabled here is disabled by the search and not
  // for want of a selection.
  CommandState running = resultsPane;
  running.idle = false;
  running.searching = true;
  // Stopping is neither idle nor searching: the stop has been asked for but the run has not ended,
  // so a second stop is refused.
  CommandState stopping = running;
  stopping.searching = false;
  // An open project without subjects: running all subjects is refused, while running all monitored
  // stays enabled.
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
  // Counts the menus open at this point of the flat list: a menu or submenu opens one level and
  // kEnd closes one.
  int depth = 0;
  for (const MenuEntry& e : MenuLayout()) {
    if (e.kind == MenuEntry::kMenu || e.kind == MenuEntry::kSubmenu) ++depth;
    if (e.kind == MenuEntry::kEnd) --depth;
    // An end without a menu to close would bring the depth to -1; the test stops at once, since
    // the rest of the layout could not be read sensibly.
    ASSERT_GE(depth, 0);
    if (e.kind != MenuEntry::kCommand) continue;
    SCOPED_TRACE(e.command);
    EXPECT_NE(FindCommand(e.command), nullptr);
    // The insert reports false for an id already seen, which is how a command placed in two menus
    // is caught.
    EXPECT_TRUE(inMenus.insert(e.command).second) << "twice in the menus";
  }
  // Anything above 0 means that a menu was opened and not ended.
  EXPECT_EQ(depth, 0);
  // Every command is in a menu but the window's own pane keys; every one is run by its
  // handler but those the frame runs itself.
  const std::set<int> keysOnly = {
      cmd::kPreviousPane, cmd::kNextPane, cmd::kNextSplitterPane, cmd::kPreviousSplitterPane,
      cmd::kFilePrint,    cmd::kHelp,     cmd::kContextHelp,      cmd::kEditCut,
      cmd::kEditPaste,    cmd::kEditUndo};
  // These are the ten commands of keysOnly and three more, exit and the two bar toggles, which do
  // stand in a menu but have no handler in the table.
  const std::set<int> frameOnly = {cmd::kAppExit,
                                   cmd::kPreviousPane,
                                   cmd::kNextPane,
                                   cmd::kNextSplitterPane,
                                   cmd::kPreviousSplitterPane,
                                   cmd::kFilePrint,
                                   cmd::kHelp,
                                   cmd::kContextHelp,
                                   cmd::kViewToolbar,
                                   cmd::kViewStatusBar,
                                   cmd::kEditCut,
                                   cmd::kEditPaste,
                                   cmd::kEditUndo};
  for (const CommandInfo& c : CommandTable()) {
    SCOPED_TRACE(c.id);
    // Comparing two truth values checks both directions: a command absent from the menus must be
    // in keysOnly, and one listed in keysOnly must not turn up in a menu.
    EXPECT_EQ(inMenus.count(c.id) == 1, keysOnly.count(c.id) == 0);
    EXPECT_EQ(c.handler == nullptr, frameOnly.count(c.id) == 1);
  }
}

TEST(CommandTable, EachKeyRunsOneCommand) {
  // Maps each key to the command that took it first; a command may have several keys.
  std::map<std::string, int> keys;
  for (const CommandInfo& c : CommandTable()) {
    // When a key is already taken, emplace leaves the first entry in place, so the message can
    // name both commands.
    for (const std::string& key : CommandKeys(c))
      EXPECT_TRUE(keys.emplace(key, c.id).second) << key << " runs " << keys[key] << " and " << c.id;
  }
  // Ctrl+U adds a result and Ctrl+W sets Monitored, whatever other items stand near them.
  EXPECT_EQ(keys.at("Ctrl+U"), cmd::kAddResult);
  // A missing key makes at throw and so fails the test, where the index operator would quietly add
  // it with command 0.
  EXPECT_EQ(keys.at("Ctrl+B"), cmd::kAddSubject);
  EXPECT_EQ(keys.at("Ctrl+A"), cmd::kAddOneSearch);
  EXPECT_EQ(keys.at("Ctrl+D"), cmd::kAddMoreSearches);
  EXPECT_EQ(keys.at("Ins"), cmd::kInsert);
  EXPECT_EQ(keys.at("Ctrl+W"), cmd::kSetMonitored);
  EXPECT_EQ(keys.at("Left"), cmd::kPreviousPane);
  EXPECT_EQ(keys.at("Right"), cmd::kNextPane);
}

// A key as the command table spells it: "Shift+Ctrl+W" is "Ctrl+Shift+W", "Insert" "Ins".
std::string PortableKey(const std::string& shown) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t plus = shown.find('+', start);
    parts.push_back(shown.substr(start, plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  std::string key = parts.back();
  if (key == "Insert") key = "Ins";
  if (key == "Delete") key = "Del";
  std::string portable;
  for (const char* modifier : {"Ctrl", "Alt", "Shift"}) {
    if (std::find(parts.begin(), parts.end() - 1, modifier) != parts.end() - 1)
      portable += std::string(modifier) + "+";
  }
  return portable + key;
}

// The keys run what the key table says whatever a menu text shows, so a text may name only
// a key of its own command.
TEST(CommandTable, MenuTextsNameOnlyKeysOfTheirOwnCommand) {
  std::map<std::string, int> runs;
  for (const CommandInfo& c : CommandTable())
    for (const std::string& key : CommandKeys(c)) runs.emplace(key, c.id);
  for (const CommandInfo& c : CommandTable()) {
    const std::string text = c.text;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) continue;
    const std::string key = PortableKey(text.substr(tab + 1));
    auto bound = runs.find(key);
    EXPECT_TRUE(bound != runs.end() && bound->second == c.id)
        << c.id << " " << text.substr(0, tab) << " shows " << key << ", which runs "
        << (bound == runs.end() ? std::string("nothing") : std::to_string(bound->second));
  }
}

// Every command of the menus and the keys: where it stands, the keys that run it, its
// place on the toolbar and the states in which its item, button and keys are enabled (one
// action carries all three). The states, each a letter:
//   C no project        E a project without subjects   O a project, nothing selected
//   S a subject selected   Q ... and searches (Searches pane active)
//   R ... and results (Results pane active)   G R while searching   T R while stopping
constexpr char kStates[] = "CEOSQRGT";

// Builds the state by steps and returns as soon as the letter's own step is done, so each later
// letter includes the selections of the earlier ones. For 'Q' the project is open and idle, with a
// subject and searches selected and the Searches pane active.
CommandState StateOf(char letter) {
  CommandState s;
  if (letter == 'C') return s;
  s.open = true;
  s.idle = true;
  // The only difference between E and O.
  s.anySubject = letter != 'E';
  if (letter == 'E' || letter == 'O') return s;
  s.subjectSelected = true;
  if (letter == 'S') return s;
  s.searchesSelected = true;
  // The pane matters as well as the selection: kEdit is enabled in Q, yet RulesByState expects it
  // disabled for the same selections with the default pane.
  s.activePane = PaneKind::kSearches;
  if (letter == 'Q') return s;
  s.resultsSelected = true;
  s.activePane = PaneKind::kResults;
  // G and T are both busy; the next line sets searching for G alone, so T ends with both flags
  // false.
  if (letter == 'G' || letter == 'T') s.idle = false;
  s.searching = letter == 'G';
  return s;
}

// One row of expectations for a command, compared field by field with the table and the layout.
struct CommandCase {
  int id;
  const char* menu;  // the menu it stands in; "" a key of the window only
  // The exact text of the table's keys field, with several keys parted by "; " as in "Ctrl+C;
  // Ctrl+Ins".
  const char* keys;
  // Places count from 0 at the left; -1 means that the command has no button.
  int toolbarSlot;
  const char* enabledIn;  // the letters of the states that enable it
};

constexpr CommandCase kCommandCases[] = {
    {cmd::kFileNew, "menuFile", "", 0, "CEOSQRGT"},
    {cmd::kFileOpen, "menuFile", "Ctrl+O", 1, "CEOSQRGT"},
    {cmd::kImport, "menuFile", "Ctrl+I", -1, "SQRGT"},
    {cmd::kImportSubscriptions, "menuFile", "", -1, "EOSQR"},
    {cmd::kErrorLogging, "menuFile", "", -1, "EOSQRGT"},
    {cmd::kDetailLogging, "menuFile", "", -1, "EOSQRGT"},
    {cmd::kKeepSource, "menuFile", "", -1, "EOSQRGT"},
    {cmd::kShowStatus, "menuUtils", "", -1, "EOSQRGT"},
    {cmd::kPackResults, "menuUtils", "", -1, "EOSQRGT"},
    {cmd::kAppExit, "menuFile", "Ctrl+Q", -1, "CEOSQRGT"},
    {cmd::kEditCopy, "menuEdit", "Ctrl+C; Ctrl+Ins", 3, "RGT"},
    {cmd::kSchedule, "menuEdit", "", -1, "EOSQRGT"},
    {cmd::kSetMonitored, "menuSetResults", "Ctrl+W", 12, "RGT"},
    {cmd::kSetNonMonitored, "menuSetResults", "Ctrl+Shift+W", -1, "RGT"},
    {cmd::kSetNew, "menuSetResults", "Ctrl+N", -1, "RGT"},
    {cmd::kSetOld, "menuSetResults", "Ctrl+Shift+N", -1, "RGT"},
    {cmd::kSetModified, "menuSetResults", "Ctrl+M", -1, "RGT"},
    {cmd::kSetRejected, "menuSetResults", "Ctrl+R", 13, "RGT"},
    {cmd::kSetViewed, "menuSetResults", "Ctrl+G", 14, "RGT"},
    {cmd::kSetNonViewed, "menuSetResults", "Ctrl+Shift+G", -1, "RGT"},
    {cmd::kAttendedPrefs, "menuEdit", "", -1, "EOSQRGT"},
    {cmd::kUnattendedPrefs, "menuEdit", "", -1, "EOSQRGT"},
    {cmd::kOptions, "menuEdit", "", -1, "CEOSQRGT"},
    {cmd::kRunSelectedSubject, "menuSearch", "Ctrl+S", -1, "SQR"},
    {cmd::kRunSelectedSearches, "menuSearch", "", -1, "QR"},
    {cmd::kRunAllSubjects, "menuSearch", "Ctrl+Shift+S", 9, "OSQR"},
    {cmd::kRunAllMonitored, "menuSearch", "", -1, "EOSQR"},
    {cmd::kStopSearch, "menuSearch", "Ctrl+T", 10, "G"},
    {cmd::kAddSubject, "menuAction", "Ctrl+B", -1, "EOSQRGT"},
    {cmd::kAddOneSearch, "menuAction", "Ctrl+A", -1, "SQRGT"},
    {cmd::kAddResult, "menuAction", "Ctrl+U", -1, "SQRGT"},
    {cmd::kAddMoreSearches, "menuAction", "Ctrl+D", -1, "SQRGT"},
    {cmd::kDelete, "menuAction", "Del", 6, "EOSQRGT"},
    {cmd::kInsert, "menuAction", "Ins", 5, "EOSQRGT"},
    {cmd::kEdit, "menuAction", "Ctrl+E", 7, "QRGT"},
    {cmd::kLaunch, "menuAction", "Ctrl+L", 18, "QRGT"},
    {cmd::kWriteSelected, "menuWrite", "", -1, "EOSQRGT"},
    {cmd::kWriteAll, "menuWrite", "", 16, "EOSQRGT"},
    {cmd::kViewToolbar, "menuView", "", -1, "CEOSQRGT"},
    {cmd::kViewStatusBar, "menuView", "", -1, "CEOSQRGT"},
    {cmd::kVerticalLayout, "menuView", "", -1, "EOSQRGT"},
    {cmd::kSortByDate, "menuView", "", -1, "EOSQRGT"},
    {cmd::kAlphabetical, "menuView", "", -1, "EOSQRGT"},
    {cmd::kShowUrls, "menuView", "", -1, "EOSQRGT"},
    {cmd::kIncludeNew, "menuInclude", "", -1, "EOSQRGT"},
    {cmd::kIncludeModified, "menuInclude", "", -1, "EOSQRGT"},
    {cmd::kIncludeOld, "menuInclude", "", -1, "EOSQRGT"},
    {cmd::kIncludeRejects, "menuInclude", "", -1, "EOSQRGT"},
    {cmd::kExDupTitles, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kExDupUrls, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kExMonitored, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kExNonMonitored, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kExViewed, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kExNonViewed, "menuExclude", "", -1, "EOSQRGT"},
    {cmd::kHelpIndex, "menuHelp", "", -1, "CEOSQRGT"},
    {cmd::kHelpUsing, "menuHelp", "", -1, "CEOSQRGT"},
    {cmd::kAppAbout, "menuHelp", "", 21, "CEOSQRGT"},
    {cmd::kHomePage, "menuHelp", "", 19, "CEOSQRGT"},
    {cmd::kFilePrint, "", "Ctrl+P", -1, "EOSQRGT"},
    {cmd::kHelp, "", "F1", -1, "CEOSQRGT"},
    {cmd::kContextHelp, "", "Shift+F1", 22, "CEOSQRGT"},
    {cmd::kNextSplitterPane, "", "F6", -1, "EOSQRGT"},
    {cmd::kPreviousSplitterPane, "", "Shift+F6", -1, "EOSQRGT"},
    {cmd::kPreviousPane, "", "Left", -1, "EOSQRGT"},
    {cmd::kNextPane, "", "Right", -1, "EOSQRGT"},
    // Taken by the window so that no list sees them, and never run.
    {cmd::kEditPaste, "", "Ctrl+V; Shift+Ins", -1, ""},
    {cmd::kEditCut, "", "Ctrl+X; Shift+Del", -1, ""},
    {cmd::kEditUndo, "", "Ctrl+Z; Alt+Backspace", -1, ""},
};

// The menu each command stands in, from the layout.
std::map<int, std::string> MenuOfEachCommand() {
  std::map<int, std::string> menus;
  // A stack of the menus open at this point; its last element is the innermost, so a command in a
  // submenu gets the submenu's name and not that of the menu around it.
  std::vector<std::string> open;
  for (const MenuEntry& e : MenuLayout()) {
    if (e.kind == MenuEntry::kMenu || e.kind == MenuEntry::kSubmenu) open.push_back(e.objectName);
    // Relies on a balanced layout, which MenusNameEachCommandOnceAndOnlyTheTables checks; there
    // must be an open menu to close.
    if (e.kind == MenuEntry::kEnd) open.pop_back();
    if (e.kind == MenuEntry::kCommand) menus[e.command] = open.back();
  }
  return menus;
}

TEST(CommandTable, EveryCommandItsMenuKeysButtonAndEnableRule) {
  const std::map<int, std::string> menus = MenuOfEachCommand();
  std::set<int> listed;
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.id);
    listed.insert(c.id);
    const CommandInfo* command = FindCommand(c.id);
    // Must stop the test here, because the pointer is used below.
    ASSERT_NE(command, nullptr);
    auto menu = menus.find(c.id);
    // A command that stands in no menu counts as an empty name, which is what the rows of the
    // window's keys hold.
    EXPECT_EQ(menu == menus.end() ? std::string() : menu->second, c.menu);
    EXPECT_EQ(std::string(command->keys), c.keys);
    EXPECT_EQ(command->toolbarSlot, c.toolbarSlot);
    // Walks the letters up to the terminating zero. Each state is tested for being enabled or
    // disabled as the row says: kStopSearch with "G" must be enabled in G and disabled in the
    // other seven.
    for (const char* state = kStates; *state; ++state) {
      SCOPED_TRACE(*state);
      EXPECT_EQ(IsEnabled(StateOf(*state), c.id), std::string(c.enabledIn).find(*state) != std::string::npos);
    }
  }
  // Nothing in the table is left untested but the recent files (NoProjectOnlyTheAlwaysCommands).
  for (const CommandInfo& c : CommandTable()) {
    if (c.rule == EnableRule::kRecentFile) continue;
    // The opposite direction of the loop above: a command in the table without a row in
    // kCommandCases fails here.
    EXPECT_EQ(listed.count(c.id), 1u) << c.id;
  }
}

// 23 places, left to right: the buttons and the seven gaps between their groups.
TEST(CommandTable, ToolbarButtonsAndGaps) {
  // Button places mapped to command ids, ordered by place; commands with a negative place are left
  // out.
  std::map<int, int> bySlot;
  for (const CommandInfo& c : CommandTable()) {
    if (c.toolbarSlot >= 0) {
      // Two commands claiming the same place would hide one of the buttons, so the second one
      // fails here.
      EXPECT_TRUE(bySlot.emplace(c.toolbarSlot, c.id).second) << c.toolbarSlot;
    }
  }
  // The index is the place and 0 marks a gap. A place missing from the map is read as 0 too, so a
  // gap filled by a button and a button that is missing both show up as a difference.
  const int expected[kToolbarSlots] = {cmd::kFileNew,
                                       cmd::kFileOpen,
                                       0,
                                       cmd::kEditCopy,
                                       0,
                                       cmd::kInsert,
                                       cmd::kDelete,
                                       cmd::kEdit,
                                       0,
                                       cmd::kRunAllSubjects,
                                       cmd::kStopSearch,
                                       0,
                                       cmd::kSetMonitored,
                                       cmd::kSetRejected,
                                       cmd::kSetViewed,
                                       0,
                                       cmd::kWriteAll,
                                       0,
                                       cmd::kLaunch,
                                       cmd::kHomePage,
                                       0,
                                       cmd::kAppAbout,
                                       cmd::kContextHelp};
  for (int slot = 0; slot < kToolbarSlots; ++slot) {
    SCOPED_TRACE(slot);
    auto found = bySlot.find(slot);
    EXPECT_EQ(found == bySlot.end() ? 0 : found->second, expected[slot]);
  }
  // 23 places less the seven gaps leave 16 buttons.
  EXPECT_EQ(bySlot.size(), 16u);
  // The map is sorted, so its last key is the highest place; one past the end of the bar would not
  // be met by the loop above.
  EXPECT_LT(bySlot.rbegin()->first, kToolbarSlots);
}

}  // namespace
