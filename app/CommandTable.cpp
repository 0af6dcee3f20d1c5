// The command table, its enable rules and the menus.
#include "app/CommandTable.h"

#include <algorithm>

#include "app/CIsDoc.h"
#include "app/ClipboardCopy.h"
#include "app/CommandIds.h"
#include "app/Commands.h"
#include "app/Help.h"
#include "app/Import.h"
#include "app/ModuleCommands.h"
#include "app/OutputCommands.h"
#include "app/ProjectCommands.h"
#include "app/RecentFileList.h"
#include "app/ResultCommands.h"
#include "app/SearchCommands.h"
#include "app/SubscriptionImport.h"
#include "app/ViewSettings.h"
#include "app/Wizard.h"
#include "resources/StringTable.h"
#include "unattended/Options.h"

namespace {

using R = EnableRule;

// Holds what the program knows about its commands and runs them. The small functions at the start
// give the commands the one signature the table needs, a document and the command's number.
// kCommands joins each number to its menu text, keys, enable rule and handler, and kMenus arranges
// numbers into menus. RunCommand is the way in: it finds the row, takes a CommandState from the
// document, lets IsEnabled apply the row's rule to it, calls the handler and has the document
// write its changes.
void NewProject(CIsDoc& doc, int) { NewProject(doc); }
// Inside this namespace the name hides the global OpenProject that start-up calls with a path, so
// the table's row gets this two-argument form. NewProject above reaches its global namesake only
// because the CIsDoc argument makes the compiler look in the global namespace as well.
void OpenProject(CIsDoc& doc, int) { OpenProjectCommand(doc); }
void Import(CIsDoc& doc, int) { ImportLinks(doc); }
void ImportFeeds(CIsDoc& doc, int) { ImportSubscriptions(doc); }
// The number is passed on because one handler serves all the toggles of the document; the toolbar
// and status bar rows have no handler.
void Toggle(CIsDoc& doc, int id) { ViewToggleCommand(doc, id); }
void ShowStatus(CIsDoc& doc, int) { ShowDatabaseStatus(doc); }
void Pack(CIsDoc& doc, int) { PackResults(doc); }
// Turns a command number into a position in the list, 0 being the most recent file: 57618 - 57616
// gives 2, the third file. The four numbers must stay consecutive for this.
void RecentFile(CIsDoc& doc, int id) { OpenRecentFile(doc, id - cmd::kFirstRecentFile); }
// Serves the eight Set Selected rows: each number stands for one field of the record and the
// letter to put there. The letter means nothing without its field, as 'N' is non-monitored in
// kType, new in kStat and non-viewed in kViewed.
void SetSelected(CIsDoc& doc, int id) {
  switch (id) {
    case cmd::kSetMonitored:
      SetSelectedResults(doc, results::kType, 'D');
      break;
    case cmd::kSetNonMonitored:
      SetSelectedResults(doc, results::kType, 'N');
      break;
    case cmd::kSetNew:
      // New, old, modified and rejected share the field kStat, so setting one replaces the other
      // three.
      SetSelectedResults(doc, results::kStat, 'N');
      break;
    case cmd::kSetOld:
      SetSelectedResults(doc, results::kStat, 'O');
      break;
    case cmd::kSetModified:
      SetSelectedResults(doc, results::kStat, 'M');
      break;
    case cmd::kSetRejected:
      SetSelectedResults(doc, results::kStat, 'R');
      break;
    case cmd::kSetViewed:
      SetSelectedResults(doc, results::kViewed, 'Y');
      break;
    case cmd::kSetNonViewed:
      SetSelectedResults(doc, results::kViewed, 'N');
      break;
    // A row given this handler without a case here would run and change nothing.
    default:
      break;
  }
}
// The four run handlers carry no check of their own here: the kOpenIdle rules in their rows keep a
// second run from starting through RunCommand.
void SelectedSubject(CIsDoc& doc, int) { RunSelectedSubject(doc); }
void SelectedSearches(CIsDoc& doc, int) { RunSelectedSearches(doc); }
void AllSubjects(CIsDoc& doc, int) { RunAllSubjects(doc); }
void AllMonitored(CIsDoc& doc, int) { RunAllMonitored(doc); }
void Stop(CIsDoc& doc, int) { StopSearch(doc); }
void AddResult(CIsDoc& doc, int) { AddResultByHand(doc); }
void AddSubject(CIsDoc& doc, int) { StartWizardForNewSubject(doc, ""); }
void AddSearch(CIsDoc& doc, int) { AddOneSearch(doc); }
void AddMoreSearches(CIsDoc& doc, int) { StartWizardForSubject(doc); }
// Insert, Delete, Edit and Launch leave it to the active pane what they act on. The rows of Edit
// and Launch use kOpenNotSubjectsPane, so RunCommand starts neither while the Subjects pane is
// active.
void Insert(CIsDoc& doc, int) { InsertInActivePane(doc); }
void Delete(CIsDoc& doc, int) { DeleteInActivePane(doc); }
void Edit(CIsDoc& doc, int) { EditInActivePane(doc); }
void About(CIsDoc& doc, int) { ShowAboutBox(doc); }
// Its row asks only for an open project, so this can run with no result selected; Copy, in
// contrast, needs a selection.
void WriteSelected(CIsDoc& doc, int) { WriteSelectedResults(doc); }
void WriteAll(CIsDoc& doc, int) { WriteAllResults(doc); }
void Schedule(CIsDoc& doc, int) { EditScheduleCommand(doc); }
void AttendedPrefs(CIsDoc& doc, int) { EditAttendedPrefsCommand(doc); }
void UnattendedPrefs(CIsDoc& doc, int) { EditUnattendedPrefsCommand(doc); }
void Launch(CIsDoc& doc, int) { LaunchInActivePane(doc); }
void HomePage(CIsDoc& doc, int) { OpenHomePage(doc); }
void Copy(CIsDoc& doc, int) { CopyResultUrls(doc); }
// Takes no account of the document, so its row is kAlways and it runs with no project open; the
// result of the dialog is dropped.
void Options(CIsDoc&, int) { (void)OptionsDialog(); }
void HelpContents(CIsDoc&, int) { (void)help::OpenHelp(help::kContents); }
void HelpOnHelp(CIsDoc&, int) { (void)help::OpenHelp(help::kUsingHelp); }

// The rows, by menu. Prompts are the string of the command's own number where it has one.
constexpr CommandInfo kCommands[] = {
    // File.
    {cmd::kFileNew, "&New", "", cmd::kFileNew, 0, R::kAlways, false, NewProject},
    {cmd::kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", cmd::kFileOpen, 1, R::kAlways, false, OpenProject},
    // The string of Import's number is a limit message, not a prompt.
    {cmd::kImport, "&Import...\tCtrl+I", "Ctrl+I", 0, -1, R::kOpenSubjectSelected, false, Import},
    // It adds subjects, which a running search walks: only while none runs.
    {cmd::kImportSubscriptions, "Import &Subscriptions...", "", cmd::kImportSubscriptions, -1, R::kOpenIdle,
     false, ImportFeeds},
    {cmd::kErrorLogging, "Error Logging", "", cmd::kErrorLogging, -1, R::kOpen, true, Toggle},
    {cmd::kDetailLogging, "Detail Logging", "", cmd::kDetailLogging, -1, R::kOpen, true, Toggle},
    {cmd::kKeepSource, "&Keep Source", "", cmd::kKeepSource, -1, R::kOpen, true, Toggle},
    {cmd::kShowStatus, "&Show Status", "", cmd::kShowStatus, -1, R::kOpen, false, ShowStatus},
    {cmd::kPackResults, "&Pack and Reindex Results", "", cmd::kPackResults, -1, R::kOpen, false, Pack},
    {cmd::kFirstRecentFile + 0, "Recent File", "", cmd::kFirstRecentFile, -1, R::kRecentFile, false,
     RecentFile},
    {cmd::kFirstRecentFile + 1, "Recent File", "", cmd::kFirstRecentFile, -1, R::kRecentFile, false,
     RecentFile},
    {cmd::kFirstRecentFile + 2, "Recent File", "", cmd::kFirstRecentFile, -1, R::kRecentFile, false,
     RecentFile},
    {cmd::kFirstRecentFile + 3, "Recent File", "", cmd::kFirstRecentFile, -1, R::kRecentFile, false,
     RecentFile},
    {cmd::kFilePrint, "&Print...\tCtrl+P", "Ctrl+P", 0, -1, R::kOpen, false, nullptr},
    {cmd::kAppExit, "E&xit", "Ctrl+Q", cmd::kAppExit, -1, R::kAlways, false, nullptr},
    // Edit.
    {cmd::kEditCopy, "&Copy\tCtrl+C", "Ctrl+C; Ctrl+Ins", cmd::kEditCopy, 3, R::kOpenResultsSelected, false,
     Copy},
    {cmd::kSchedule, "Schedule...", "", cmd::kSchedule, -1, R::kOpen, false, Schedule},
    {cmd::kAttendedPrefs, "&Attended Preferences...", "", cmd::kAttendedPrefs, -1, R::kOpen, false,
     AttendedPrefs},
    {cmd::kUnattendedPrefs, "&Unattended Preferences...", "", cmd::kUnattendedPrefs, -1, R::kOpen, false,
     UnattendedPrefs},
    {cmd::kOptions, "&Options...", "", cmd::kOptions, -1, R::kAlways, false, Options},
    // Keys that the window takes so that no list sees them; nothing runs.
    {cmd::kEditPaste, "Paste", "Ctrl+V; Shift+Ins", 0, -1, R::kNever, false, nullptr},
    {cmd::kEditCut, "Cut", "Ctrl+X; Shift+Del", 0, -1, R::kNever, false, nullptr},
    {cmd::kEditUndo, "Undo", "Ctrl+Z; Alt+Backspace", 0, -1, R::kNever, false, nullptr},
    // Edit > Set Selected Result(s) To.
    {cmd::kSetMonitored, "&Monitored\tCtrl+W", "Ctrl+W", cmd::kSetMonitored, 12, R::kOpenResultsSelected,
     false, SetSelected},
    {cmd::kSetNonMonitored, "Non-Moni&tored\tShift+Ctrl+W", "Ctrl+Shift+W", cmd::kSetNonMonitored, -1,
     R::kOpenResultsSelected, false, SetSelected},
    {cmd::kSetNew, "&New\tCtrl+N", "Ctrl+N", cmd::kSetNew, -1, R::kOpenResultsSelected, false, SetSelected},
    {cmd::kSetOld, "&Old\tShift+Ctrl+N", "Ctrl+Shift+N", cmd::kSetOld, -1, R::kOpenResultsSelected, false,
     SetSelected},
    {cmd::kSetModified, "Mo&dified\tCtrl+M", "Ctrl+M", cmd::kSetModified, -1, R::kOpenResultsSelected, false,
     SetSelected},
    {cmd::kSetRejected, "&Rejected\tCtrl+R", "Ctrl+R", cmd::kSetRejected, 13, R::kOpenResultsSelected, false,
     SetSelected},
    {cmd::kSetViewed, "&Viewed\tCtrl+G", "Ctrl+G", cmd::kSetViewed, 14, R::kOpenResultsSelected, false,
     SetSelected},
    {cmd::kSetNonViewed, "Non-Vie&wed\tShift+Ctrl+G", "Ctrl+Shift+G", cmd::kSetNonViewed, -1,
     R::kOpenResultsSelected, false, SetSelected},
    // Search.
    {cmd::kRunSelectedSubject, "&Selected Subject\tCtrl+S", "Ctrl+S", cmd::kRunSelectedSubject, -1,
     R::kOpenIdleSubject, false, SelectedSubject},
    {cmd::kRunSelectedSearches, "Se&lected Searches", "", 0, -1, R::kOpenIdleSearches, false,
     SelectedSearches},
    {cmd::kRunAllSubjects, "&All Subjects (Go)\tCtrl+Shift+S", "Ctrl+Shift+S", cmd::kRunAllSubjects, 9,
     R::kOpenIdleAnySubject, false, AllSubjects},
    {cmd::kRunAllMonitored, "All &Monitored", "", cmd::kRunAllMonitored, -1, R::kOpenIdle, false,
     AllMonitored},
    {cmd::kStopSearch, "S&top Search", "Ctrl+T", cmd::kStopSearch, 10, R::kSearching, false, Stop},
    // Action.
    {cmd::kAddSubject, "&Add Subject\tCtrl+B", "Ctrl+B", cmd::kAddSubject, -1, R::kOpen, false, AddSubject},
    {cmd::kAddOneSearch, "Add One &Search\tCtrl+A", "Ctrl+A", cmd::kAddOneSearch, -1, R::kOpenSubjectSelected,
     false, AddSearch},
    {cmd::kAddMoreSearches, "Add &More Searches to Subject\tCtrl+D", "Ctrl+D", cmd::kAddMoreSearches, -1,
     R::kOpenSubjectSelected, false, AddMoreSearches},
    {cmd::kInsert, "&Insert\tInsert", "Ins", cmd::kInsert, 5, R::kOpen, false, Insert},
    {cmd::kAddResult, "Add &Result (URL)\tCtrl+U", "Ctrl+U", cmd::kAddResult, -1, R::kOpenSubjectSelected,
     false, AddResult},
    {cmd::kDelete, "&Delete\tDelete", "Del", cmd::kDelete, 6, R::kOpen, false, Delete},
    {cmd::kEdit, "&Edit\tCtrl+E", "Ctrl+E", cmd::kEdit, 7, R::kOpenNotSubjectsPane, false, Edit},
    {cmd::kLaunch, "Launch\tCtrl+L", "Ctrl+L", cmd::kLaunch, 18, R::kOpenNotSubjectsPane, false, Launch},
    // Write.
    {cmd::kWriteSelected, "&Selected Results", "", cmd::kWriteSelected, -1, R::kOpen, false, WriteSelected},
    {cmd::kWriteAll, "&All", "", cmd::kWriteAll, 16, R::kOpen, false, WriteAll},
    // View. The bars' check marks are the frame's.
    {cmd::kViewToolbar, "&Toolbar", "", cmd::kViewToolbar, -1, R::kAlways, true, nullptr},
    {cmd::kViewStatusBar, "&Status Bar", "", cmd::kViewStatusBar, -1, R::kAlways, true, nullptr},
    {cmd::kVerticalLayout, "&Vertical Layout", "", cmd::kVerticalLayout, -1, R::kOpen, true, Toggle},
    {cmd::kSortByDate, "Sort by &Date", "", cmd::kSortByDate, -1, R::kOpen, true, Toggle},
    {cmd::kAlphabetical, "&Alphabetical", "", cmd::kAlphabetical, -1, R::kOpen, true, Toggle},
    {cmd::kShowUrls, "Show &URLs", "", cmd::kShowUrls, -1, R::kOpen, true, Toggle},
    {cmd::kIncludeNew, "&New", "", cmd::kIncludeNew, -1, R::kOpen, true, Toggle},
    {cmd::kIncludeModified, "&Modified", "", cmd::kIncludeModified, -1, R::kOpen, true, Toggle},
    {cmd::kIncludeOld, "&Old", "", cmd::kIncludeOld, -1, R::kOpen, true, Toggle},
    {cmd::kIncludeRejects, "&Rejects", "", cmd::kIncludeRejects, -1, R::kOpen, true, Toggle},
    {cmd::kExDupTitles, "Duplicate &Titles", "", cmd::kExDupTitles, -1, R::kOpen, true, Toggle},
    {cmd::kExDupUrls, "Duplicate &URLs", "", cmd::kExDupUrls, -1, R::kOpen, true, Toggle},
    {cmd::kExMonitored, "&Monitored", "", cmd::kExMonitored, -1, R::kOpen, true, Toggle},
    {cmd::kExNonMonitored, "&Non-Monitored", "", cmd::kExNonMonitored, -1, R::kOpen, true, Toggle},
    {cmd::kExViewed, "&Viewed", "", cmd::kExViewed, -1, R::kOpen, true, Toggle},
    {cmd::kExNonViewed, "N&on-Viewed", "", cmd::kExNonViewed, -1, R::kOpen, true, Toggle},
    // Help. Help on what has the focus, and help mode, are the frame's.
    {cmd::kHelpIndex, "&How to use Trawl", "", cmd::kHelpIndex, -1, R::kAlways, false, HelpContents},
    {cmd::kHelpUsing, "&Using Help", "", cmd::kHelpUsing, -1, R::kAlways, false, HelpOnHelp},
    {cmd::kAppAbout, "&About Trawl...", "", cmd::kAppAbout, 21, R::kAlways, false, About},
    {cmd::kHomePage, "Ashgrove &Home", "", cmd::kHomePage, 19, R::kAlways, false, HomePage},
    {cmd::kHelp, "Help", "F1", 0, -1, R::kAlways, false, nullptr},
    {cmd::kContextHelp, "What's This?", "Shift+F1", 0, 22, R::kAlways, false, nullptr},
    // Keys of the whole window: they move between the panes even while a list has the focus.
    {cmd::kPreviousPane, "Previous Pane", "Left", 0, -1, R::kOpen, false, nullptr},
    {cmd::kNextPane, "Next Pane", "Right", 0, -1, R::kOpen, false, nullptr},
    {cmd::kNextSplitterPane, "Next Pane", "F6", 0, -1, R::kOpen, false, nullptr},
    {cmd::kPreviousSplitterPane, "Previous Pane", "Shift+F6", 0, -1, R::kOpen, false, nullptr},
};

using M = MenuEntry;

// A flat list that reads as a tree: kMenu and kSubmenu open a level and each kEnd closes the
// innermost open one. In File, the first kEnd closes Utils and the second closes File; a missing
// kEnd would put what follows one level too deep. Command entries hold only a number, whose text
// and keys are in kCommands, so a number without a row there has nothing to show. Rows such as
// Print, Paste and the pane keys stand in no menu.
constexpr MenuEntry kMenus[] = {
    {M::kMenu, 0, "&File", "menuFile"},
    {M::kCommand, cmd::kFileNew},
    {M::kCommand, cmd::kFileOpen},
    {M::kCommand, cmd::kImport},
    {M::kCommand, cmd::kImportSubscriptions},
    {M::kSeparator},
    {M::kCommand, cmd::kErrorLogging},
    {M::kCommand, cmd::kDetailLogging},
    {M::kCommand, cmd::kKeepSource},
    {M::kSeparator},
    {M::kSubmenu, 0, "&Utils", "menuUtils"},
    {M::kCommand, cmd::kShowStatus},
    {M::kCommand, cmd::kPackResults},
    {M::kEnd},
    {M::kSeparator},
    {M::kCommand, cmd::kFirstRecentFile + 0},
    {M::kCommand, cmd::kFirstRecentFile + 1},
    {M::kCommand, cmd::kFirstRecentFile + 2},
    {M::kCommand, cmd::kFirstRecentFile + 3},
    {M::kSeparator},
    {M::kCommand, cmd::kAppExit},
    {M::kEnd},

    {M::kMenu, 0, "&Edit", "menuEdit"},
    {M::kCommand, cmd::kEditCopy},
    {M::kCommand, cmd::kSchedule},
    {M::kSeparator},
    {M::kSubmenu, 0, "Set Selected &Result(s) To", "menuSetResults"},
    {M::kCommand, cmd::kSetMonitored},
    {M::kCommand, cmd::kSetNonMonitored},
    {M::kCommand, cmd::kSetNew},
    {M::kCommand, cmd::kSetOld},
    {M::kCommand, cmd::kSetModified},
    {M::kCommand, cmd::kSetRejected},
    {M::kCommand, cmd::kSetViewed},
    {M::kCommand, cmd::kSetNonViewed},
    {M::kEnd},
    {M::kSeparator},
    {M::kCommand, cmd::kAttendedPrefs},
    {M::kCommand, cmd::kUnattendedPrefs},
    {M::kCommand, cmd::kOptions},
    {M::kEnd},

    {M::kMenu, 0, "&Search", "menuSearch"},
    {M::kCommand, cmd::kRunSelectedSubject},
    {M::kCommand, cmd::kRunSelectedSearches},
    {M::kCommand, cmd::kRunAllSubjects},
    {M::kCommand, cmd::kRunAllMonitored},
    {M::kCommand, cmd::kStopSearch},
    {M::kEnd},

    {M::kMenu, 0, "&Action", "menuAction"},
    {M::kCommand, cmd::kAddSubject},
    {M::kCommand, cmd::kAddOneSearch},
    {M::kCommand, cmd::kAddResult},
    {M::kCommand, cmd::kAddMoreSearches},
    {M::kCommand, cmd::kDelete},
    {M::kCommand, cmd::kInsert},
    {M::kCommand, cmd::kEdit},
    {M::kCommand, cmd::kLaunch},
    {M::kEnd},

    {M::kMenu, 0, "&Write", "menuWrite"},
    {M::kCommand, cmd::kWriteSelected},
    {M::kCommand, cmd::kWriteAll},
    {M::kEnd},

    {M::kMenu, 0, "&View", "menuView"},
    {M::kCommand, cmd::kViewToolbar},
    {M::kCommand, cmd::kViewStatusBar},
    {M::kSeparator},
    {M::kCommand, cmd::kVerticalLayout},
    {M::kCommand, cmd::kSortByDate},
    {M::kCommand, cmd::kAlphabetical},
    {M::kCommand, cmd::kShowUrls},
    {M::kSeparator},
    {M::kSubmenu, 0, "&Include", "menuInclude"},
    {M::kCommand, cmd::kIncludeNew},
    {M::kCommand, cmd::kIncludeModified},
    {M::kCommand, cmd::kIncludeOld},
    {M::kCommand, cmd::kIncludeRejects},
    {M::kEnd},
    {M::kSubmenu, 0, "&Exclude", "menuExclude"},
    {M::kCommand, cmd::kExDupTitles},
    {M::kCommand, cmd::kExDupUrls},
    {M::kCommand, cmd::kExMonitored},
    {M::kCommand, cmd::kExNonMonitored},
    {M::kCommand, cmd::kExViewed},
    {M::kCommand, cmd::kExNonViewed},
    {M::kEnd},
    {M::kEnd},

    {M::kMenu, 0, "&Help", "menuHelp"},
    {M::kCommand, cmd::kHelpIndex},
    {M::kCommand, cmd::kHelpUsing},
    {M::kSeparator},
    {M::kCommand, cmd::kAppAbout},
    {M::kCommand, cmd::kHomePage},
    {M::kEnd},
};

}  // namespace

// The span views a constant array with static storage, so callers may keep it, and pointers into
// it, for the life of the process.
std::span<const CommandInfo> CommandTable() { return kCommands; }

// Searches row by row and returns the first match, so a second row with the same number would
// never be found. Null means that the number is not in the table; a row without a handler is still
// returned.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

std::span<const MenuEntry> MenuLayout() { return kMenus; }

// Cuts the row's key text at each "; ". "Ctrl+C; Ctrl+Ins" gives two keys, and a row without keys
// gives an empty list.
std::vector<std::string> CommandKeys(const CommandInfo& command) {
  std::vector<std::string> keys;
  std::string_view rest = command.keys;
  while (!rest.empty()) {
    const size_t end = rest.find("; ");
    keys.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    // Skips the key and the two characters of the separator: in the Copy row end is 6, so 8 are
    // dropped and "Ctrl+Ins" remains.
    rest.remove_prefix(end + 2);
  }
  return keys;
}

// Takes one reading of the document that IsEnabled can apply to many commands in turn. It is not
// kept up to date: after the selection, the active pane or the run state changes, a new one is
// needed.
CommandState CommandStateOf(const CIsDoc& doc, bool readRecentFiles) {
  CommandState s;
  s.open = doc.m_bProjectOpen != 0;
  // Idle also means that no BusyScope holds the document. Hence idle and searching are not
  // opposites: under a BusyScope with no search running both are false, and neither the run
  // commands nor Stop are enabled.
  s.idle = doc.m_nRunState == kRunIdle && !doc.IsBusy();
  s.searching = doc.m_nRunState == kRunRunning;
  s.subjectSelected = doc.SubjectsPane().List().GetCurSel() >= 0;
  s.searchesSelected = doc.SearchesPane().List().GetSelCount() > 0;
  s.resultsSelected = doc.ResultsPane().List().GetSelCount() > 0;
  s.anySubject = !doc.m_subjects.empty();
  s.activePane = doc.ActivePane();
  // Without readRecentFiles the field keeps its default, so the caller must ask for it when the
  // answer for a recent-file command matters.
  if (readRecentFiles) s.recentFiles = static_cast<int>(RecentFiles().size());
  return s;
}

// Depends on nothing but the table and the state handed in, and so can be asked for a whole menu
// without going back to the document.
bool IsEnabled(const CommandState& s, int id) {
  const CommandInfo* command = FindCommand(id);
  if (!command) return false;
  // The kOpenIdle rules need an open project too; this local name includes that, while s.idle does
  // not.
  const bool idle = s.open && s.idle;
  switch (command->rule) {
    case R::kAlways:
      return true;
    case R::kOpen:
      return s.open;
    case R::kOpenResultsSelected:
      return s.open && s.resultsSelected;
    case R::kOpenSubjectSelected:
      return s.open && s.subjectSelected;
    case R::kOpenNotSubjectsPane:
      return s.open && s.activePane != PaneKind::kSubjects;
    case R::kOpenIdle:
      return idle;
    case R::kOpenIdleSubject:
      return idle && s.subjectSelected;
    case R::kOpenIdleSearches:
      return idle && s.searchesSelected;
    case R::kOpenIdleAnySubject:
      return idle && s.anySubject;
    case R::kSearching:
      return s.searching;
    case R::kRecentFile:
      // With two recent files, 57616 and 57617 give 0 and 1 and are enabled; 57618 gives 2, which
      // is not below 2.
      return id - cmd::kFirstRecentFile < s.recentFiles;
    case R::kNever:
      return false;
  }
  return false;
}

// Tells the caller whether a handler was called, not whether it achieved anything, for handlers
// return nothing. False comes back for an unknown number, for a row without a handler, such as
// Exit or Print, and for a command that is disabled at this moment.
bool RunCommand(CIsDoc& doc, int id) {
  const CommandInfo* command = FindCommand(id);
  // The state is read afresh, recent files included, rather than taken from what a menu last
  // showed. The null test on command must come first, since the next one reads the row.
  if (!command || !command->handler || !IsEnabled(CommandStateOf(doc, true), id)) return false;
  // The number goes along for the handlers shared by several rows: Toggle, SetSelected and
  // RecentFile.
  command->handler(doc, id);
  // The last record a command changed reaches the disk now, not at the next move.
  doc.WriteChanges();
  return true;
}
