// Every command of the program in one table: its number, menu text, the keys that run it,
// its status-bar prompt, its place on the toolbar, when it is enabled and what runs it; and
// the menus built from it. The frame makes its menus, keys and actions from this table and
// asks IsEnabled before a menu shows and whenever the state it reads changes. Adding a
// command is one row and one handler.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/Pane.h"

class CIsDoc;

// When a command may run.
enum class EnableRule {
  kAlways,
  kOpen,                 // a project is open
  kOpenResultsSelected,  // ... and the Results pane has a selected line
  kOpenSubjectSelected,  // ... and the Subjects pane has a selected line
  kOpenNotSubjectsPane,  // ... and the active pane is not Subjects
  kOpenIdle,             // a project is open and no search runs
  kOpenIdleSubject,      // ... and the Subjects pane has a selected line
  kOpenIdleSearches,     // ... and the Searches pane has a selected line
  kOpenIdleAnySubject,   // ... and the project has at least one subject
  kSearching,            // a search runs and has not been asked to stop
  kRecentFile,           // the recent-file list has an entry in this slot
  kNever,                // a key the window takes and that runs nothing
};

// What the enable rules read.
struct CommandState {
  bool open = false;              // a project is open
  bool idle = false;              // the run state is Idle
  bool searching = false;         // the run state is Running (not Stopping)
  bool subjectSelected = false;   // the Subjects pane has a selected line
  bool searchesSelected = false;  // the Searches pane has at least one selected line
  bool resultsSelected = false;   // the Results pane has at least one selected line
  bool anySubject = false;        // the project has a subject
  PaneKind activePane = PaneKind::kSubjects;
  int recentFiles = 0;  // entries of the recent-file list
};

// What a command does; `id` is the command's own number. Null for the commands the frame
// runs itself (closing the window, moving between panes, the bars, printing, help on
// what has the focus) and for the keys that run nothing.
using CommandHandler = void (*)(CIsDoc& doc, int id);

struct CommandInfo {
  int id;
  const char* text;  // the menu item's text, with "\t" and the key it shows
  const char* keys;  // the keys that run it, portable text ("Ctrl+Shift+W"), several
                     // separated by "; " ("Ctrl+C; Ctrl+Ins"); "" none
  int prompt;        // the string-table number of its status-bar prompt; 0 none
  int toolbarSlot;   // its place on the toolbar, from the left; -1 none
  EnableRule rule;
  bool checkable;  // a toggle with a check mark (CIsDoc::CheckMark; the bars: the frame's)
  CommandHandler handler;
};

// The number of places on the toolbar, buttons and gaps.
constexpr int kToolbarSlots = 23;

// The whole table.
std::span<const CommandInfo> CommandTable();
// The row of command id; nullptr when the program has no such command.
const CommandInfo* FindCommand(int id);

// The command state of the document and its panes now. The recent-file count is read from
// the settings file only when asked (0 otherwise).
CommandState CommandStateOf(const CIsDoc& doc, bool readRecentFiles = false);
// Whether command id may run in state; false for a command the table does not have.
bool IsEnabled(const CommandState& state, int id);

// Runs command id as its menu item would, after checking its rule; false when the table
// has no handler for it or it is disabled.
bool RunCommand(CIsDoc& doc, int id);

// The menus: a menu or submenu opens with kMenu or kSubmenu (its title and objectName) and
// closes with kEnd; kCommand places a command's item, kSeparator a line.
struct MenuEntry {
  enum Kind { kMenu, kSubmenu, kEnd, kCommand, kSeparator };
  Kind kind;
  int command = 0;                   // kCommand
  const char* title = nullptr;       // kMenu, kSubmenu
  const char* objectName = nullptr;  // kMenu, kSubmenu
};
std::span<const MenuEntry> MenuLayout();

// The keys of a command's row, one portable key text each ("Ctrl+C", "Ctrl+Ins").
std::vector<std::string> CommandKeys(const CommandInfo& command);
