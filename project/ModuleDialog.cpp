// Opening a search module's own dialog on one search.
#include "project/ModuleDialog.h"

#include <vector>

#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "project/CSearch.h"
#include "project/SearchModule.h"
#include "resources/StringTable.h"

// The empty default makes a missing file section, a missing Title and an empty Title all read as
// no search.
bool SearchSectionPresent(const std::string& subjectFile, int number) {
  return !platform::GetProfileString(subjectFile, SectionName(number), "Title", "", kMaxTitle).empty();
}

void ShowTooManySearches() {
  platform::ShowMessage(resources::ResourceString(resources::kIdsTooManySearches), "Limit Exceeded",
                        platform::Buttons::kOk, platform::Owner::kNone);
}

// Runs the module's dialog, then checks an accepted result against the subject file before
// recording the module in it. Results other than 1 are passed through and write nothing.
int16_t RunModuleDialog(void* owner, const std::string& modulePath, const std::string& subjectFile,
                        int number) {
  LoadedModule module(modulePath, ModuleUse::kCall);
  if (!module.Loaded()) return 0;
  auto entry = module.Find<SearchDialogEntry>("DOSEARCHDIALOG");
  if (!entry) {
    platform::ShowMessage("The DOSEARCHDIALOG failed.", "Error", platform::Buttons::kOk,
                          platform::Owner::kNone);
    return 0;
  }
  // Tested after the load and the entry point, so a module that fails either is reported first,
  // even for number 0.
  if (number == 0) {
    platform::MessageRequest request;
    request.text = "Can't add section 0";
    request.caption = "Error";
    request.ownerWindow = owner;
    platform::CurrentInteraction().ShowMessage(request);
    return 0;
  }
  const std::string section = SectionName(number);
  // The module gets writable copies; the steps after the call use subjectFile and section, which
  // it cannot have changed.
  std::vector<char> file = ModuleTextBuffer(subjectFile);
  std::vector<char> sectionText = ModuleTextBuffer(section);
  const int16_t result = entry(owner, file.data(), sectionText.data());
  if (result != 1) return result;
  // Shows only that a title is there now: when an existing search is edited, its old title is
  // enough to pass.
  if (!SearchSectionPresent(subjectFile, number)) {
    platform::MessageRequest request;
    request.text = "The search module accepted, but no search was written to\n" + subjectFile;
    request.caption = "Error";
    request.ownerWindow = owner;
    platform::CurrentInteraction().ShowMessage(request);
    return 0;
  }
  // A failed write is reported but the result stays 1, since the search itself is in the file.
  if (!platform::WriteProfileString(subjectFile, section, "DLL", module.Path())) ShowTooManySearches();
  return result;
}
