// Select A Search: the dialog that lists the installed search modules with their
// descriptions and lets the user create searches for a subject with a module's own
// dialog, one after the other in consecutive search numbers, while it stays open.
#pragma once

#include <string>
#include <vector>

#include "platform/DialogBinder.h"
#include "project/CSubject.h"

// Resource SELSRCH, caption "Add Search for %s" with the subject's title. Controls: the
// list of module names 1000, the read-only description box 1002, the buttons "Create
// Search..." (1, the default) and "Close" (2). A selection in the list shows that module's
// description; a double click on it is the same as "Create Search...".
constexpr const char* kDialogSelectSearch = "SELSRCH";
constexpr const char* kIdModuleNames = "1000";
constexpr const char* kIdModuleDescription = "1002";
constexpr int kIdCreateSearch = 1;
constexpr int kIdCloseSelectSearch = 2;

struct SelectSearchValues {
  std::string caption;
  std::vector<std::string> names;  // the modules' display names, in listing order
  std::vector<std::string> paths;  // their full paths, at the same positions (not shown)
  int selected = -1;               // position in names; -1 none
  std::string description;

  void Bind(platform::DialogBinder& b) {
    b.Text(platform::kIdCaption, caption);
    b.List(kIdModuleNames, names, selected);
    b.Text(kIdModuleDescription, description);
  }
};

// Appends every module of the program directory whose GETSEARCHNAME gives a name to names,
// and its path to paths. A module that cannot be loaded ("hInst is %d."), has no
// GETSEARCHNAME ("The GETSEARCHNAME failed.") or gives an empty name ("GETSEARCHNAME does
// not respond") is said and left out.
void ListModules(SelectSearchValues& values);

// Puts the description of the selected module into description: its text, or "No
// Description Available" (no GETSEARCHDESCRIPTION), "Description not loaded" (a negative
// result), "Empty Description", "Out of Memory". Nothing selected, or a module that no
// longer loads (said): description stays as it is.
void ShowModuleDescription(SelectSearchValues& values);

// Runs Select A Search for subject. The search number for the first search is the
// subject's section counter (the caller reserves it); each search a module creates is
// appended to the subject's searches and the counter moves on to the next free number.
// Returns the dialog's result: 2 when closed, -1 when it could not be created (said).
int SelectSearchDialog(CSubject& subject);
