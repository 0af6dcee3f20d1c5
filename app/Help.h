// The program's help: HTML pages installed with it, one per help context, opened in the
// browser (%b, or the desktop's opener when none is set).
#pragma once

#include <string>
#include <vector>

#include "app/Pane.h"

namespace help {

// The contexts: the contents, help on help, the numbers the dialogs' Help buttons name,
// and pages of the panes and of the dialogs that name no number.
constexpr int kContents = 0;
constexpr int kUsingHelp = 1;
constexpr int kWritePreferences = 28;  // Attended Preferences, Write HTML Format
constexpr int kUnattendedPreferences = 30;
constexpr int kWizardSubject = 80;
constexpr int kEditResult = 89;
constexpr int kWizardKeywords = 95;
constexpr int kWizardSearchNow = 96;
constexpr int kSubjectsPane = 1001;
constexpr int kSearchesPane = 1002;
constexpr int kResultsPane = 1003;
constexpr int kOptions = 1010;
constexpr int kSchedule = 1011;
constexpr int kSelectSearch = 1012;
constexpr int kDatabaseStatus = 1013;
constexpr int kCommandLine = 1020;  // the command line, batch mode and scheduling

// The file name of a context's page ("contents.html"); nullptr for an unknown context.
const char* PageName(int context);
// Every context that has a page.
std::vector<int> AllContexts();

// The context of a dialog by its resource name, of a pane, and of a command (what help
// mode opens for a menu item or a toolbar button); kContents when none is closer.
int ContextOfDialog(const std::string& dialogName);
int ContextOfPane(PaneKind kind);
int ContextOfCommand(int command);

// The directory of the pages: the first of help/ in the program directory, help/ beside
// the executable and share/trawl/help beside the executable's bin directory that holds
// the contents page; "" when none does.
std::string HelpDirectory();
// The full path of a context's page; "" when it is not installed.
std::string PagePath(int context);

// Opens a context's page in the browser. A page that is not installed says so (caption
// "Help"); a browser that cannot be started shows the launch message. True when the
// browser was started.
bool OpenHelp(int context);

}  // namespace help
