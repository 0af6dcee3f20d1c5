// Help pages by context, where they are installed, and opening them.
#include "app/Help.h"

#include "app/CommandIds.h"
#include "app/Dialogs.h"
#include "app/WizardDialogs.h"
#include "output/HtmlFormat.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/ProgramPaths.h"
#include "project/SelectSearch.h"
#include "results/DatabaseCounts.h"
#include "results/ResultEditFields.h"
#include "unattended/Options.h"
#include "unattended/RunLine.h"
#include "unattended/RunPrefsDialog.h"
#include "unattended/ScheduleDialog.h"

namespace help {

namespace {

// Leads from a dialog, pane or command to a help context, from there to a page name, and from the
// name to an installed file that opens in the browser. The ContextOf functions fall back to the
// contents page, so what they return has a row in kPages. PageName gives null for other numbers,
// which PagePath turns into an empty path and OpenHelp into a message. The help directory is
// looked for anew at each call.
struct Page {
  int context;
  const char* name;
};

// The row for kContents must stay: HelpDirectory uses its name to recognise the directory and does
// not test it for null.
constexpr Page kPages[] = {
    {kContents, "contents.html"},
    {kUsingHelp, "using-help.html"},
    {kWritePreferences, "write-preferences.html"},
    {kUnattendedPreferences, "unattended-preferences.html"},
    {kWizardSubject, "wizard-subject.html"},
    {kEditResult, "edit-result.html"},
    {kWizardKeywords, "wizard-keywords.html"},
    {kWizardSearchNow, "wizard-search-now.html"},
    {kSubjectsPane, "subjects.html"},
    {kSearchesPane, "searches.html"},
    {kResultsPane, "results.html"},
    {kOptions, "options.html"},
    {kSchedule, "schedule.html"},
    {kSelectSearch, "select-search.html"},
    {kDatabaseStatus, "database-status.html"},
    {kCommandLine, "command-line.html"},
};

struct Named {
  const char* name;
  int context;
};

// Several dialogs may share a page, as the walk-through and the wizard's subject step do. A dialog
// without a row gets the contents page.
const Named kDialogs[] = {
    {kDialogHtmlFormat, kWritePreferences},
    {kDialogAttendedPrefs, kWritePreferences},
    {kDialogUnattendedPrefs, kUnattendedPreferences},
    {kDialogWizardSubject, kWizardSubject},
    {kDialogWizardKeywords, kWizardKeywords},
    {kDialogWizardSearchNow, kWizardSearchNow},
    {kDialogWalkMe, kWizardSubject},
    {results::kDialogEditResult, kEditResult},
    {results::kDialogDatabaseStatus, kDatabaseStatus},
    {kDialogOptions, kOptions},
    {kDialogSchedule, kSchedule},
    {kDialogSelectSearch, kSelectSearch},
};

struct CommandContext {
  int command;
  int context;
};

constexpr CommandContext kCommands[] = {
    {cmd::kAttendedPrefs, kWritePreferences},
    {cmd::kWriteSelected, kWritePreferences},
    {cmd::kWriteAll, kWritePreferences},
    {cmd::kUnattendedPrefs, kUnattendedPreferences},
    {cmd::kSchedule, kSchedule},
    {cmd::kOptions, kOptions},
    {cmd::kAddSubject, kWizardSubject},
    {cmd::kAddMoreSearches, kWizardKeywords},
    {cmd::kAddOneSearch, kSelectSearch},
    {cmd::kAddResult, kEditResult},
    {cmd::kEdit, kResultsPane},
    {cmd::kShowStatus, kDatabaseStatus},
    {cmd::kPackResults, kDatabaseStatus},
    {cmd::kEditCopy, kResultsPane},
    {cmd::kSetMonitored, kResultsPane},
    {cmd::kSetRejected, kResultsPane},
    {cmd::kSetViewed, kResultsPane},
    {cmd::kLaunch, kResultsPane},
    {cmd::kInsert, kSubjectsPane},
    {cmd::kDelete, kSubjectsPane},
    {cmd::kRunAllSubjects, kSearchesPane},
    {cmd::kStopSearch, kSearchesPane},
    {cmd::kContextHelp, kUsingHelp},
    {cmd::kHelpUsing, kUsingHelp},
};

}  // namespace

const char* PageName(int context) {
  for (const Page& page : kPages)
    if (page.context == context) return page.name;
  return nullptr;
}

std::vector<int> AllContexts() {
  std::vector<int> all;
  for (const Page& page : kPages) all.push_back(page.context);
  return all;
}

// Compares the text of the names, not their addresses, and letter case counts.
int ContextOfDialog(const std::string& dialogName) {
  for (const Named& dialog : kDialogs)
    if (dialogName == dialog.name) return dialog.context;
  return kContents;
}

int ContextOfPane(PaneKind kind) {
  switch (kind) {
    case PaneKind::kSubjects:
      return kSubjectsPane;
    case PaneKind::kSearches:
      return kSearchesPane;
    case PaneKind::kResults:
      return kResultsPane;
  }
  return kContents;
}

int ContextOfCommand(int command) {
  for (const CommandContext& c : kCommands)
    if (c.command == command) return c.context;
  return kContents;
}

// Tries the places in order and takes the first that holds the contents page, so a help directory
// without that page is passed over. The third place starts one level above the executable's
// directory, for programs installed with bin and share side by side.
std::string HelpDirectory() {
  const std::string exeDir = platform::DirectoryPart(platform::ExecutablePath());
  const std::string candidates[] = {
      platform::JoinPath(platform::ProgramDirectory(), "help"),
      platform::JoinPath(exeDir, "help"),
      platform::JoinPath(platform::DirectoryPart(exeDir), "share/trawl/help"),
  };
  for (const std::string& dir : candidates)
    if (platform::RegularFileExists(platform::JoinPath(dir, PageName(kContents)))) return dir;
  return "";
}

std::string PagePath(int context) {
  const char* name = PageName(context);
  if (!name) return "";
  const std::string dir = HelpDirectory();
  if (dir.empty()) return "";
  const std::string path = platform::JoinPath(dir, name);
  // Finding the directory proves only that the contents page is there, so the page asked for is
  // tested as well.
  return platform::RegularFileExists(path) ? path : "";
}

bool OpenHelp(int context) {
  const std::string path = PagePath(context);
  if (path.empty()) {
    const char* name = PageName(context);
    // An unknown context has no name, and building a string from a null pointer is undefined,
    // hence the "?".
    platform::ShowMessage(
        std::string("The help page ") + (name ? name : "?") + " is not installed with the program.", "Help");
    return false;
  }
  return OpenInBrowser(path, RunLineProject{});
}

}  // namespace help
