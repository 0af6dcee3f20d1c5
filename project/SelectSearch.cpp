// The Select A Search dialog's logic: the module list, descriptions and creating searches.
#include "project/SelectSearch.h"

#include <memory>
#include <new>

#include "platform/Interaction.h"
#include "project/ModuleDialog.h"
#include "project/SearchModule.h"

namespace {

// Fills the dialog's parallel name and path lists by loading each module briefly, then reacts to
// list and button events by loading the selected module again. One SelectSearchValues carries the
// selection and description between the steps, while the next search number lives in
// SelectSearchDialog and is passed by reference to CreateSearch. No module stays loaded between
// events by this code, so a module may fail to load later although it was listed.
void SayFailed(const std::string& text) {
  platform::ShowMessage(text, "Error", platform::Buttons::kOk, platform::Owner::kNone);
}

// "Create Search...": the selected module's dialog on search number; a search it creates
// joins the subject, and number moves on to the next free one (0 when none is left).
void CreateSearch(void* window, const SelectSearchValues& values, CSubject& subject, int16_t& number) {
  if (values.selected < 0 || values.selected >= static_cast<int>(values.paths.size())) return;
  if (number == 0) {
    ShowTooManySearches();
    return;
  }
  // Only a result of 1 means that a search was created; any other result leaves the subject and
  // the number as they were.
  if (RunModuleDialog(window, values.paths[values.selected], subject.m_szFilePath, number) != 1) return;
  LoadSearch(subject, number);
  number = subject.NextSearchNumber();
  // When no number is left, number stays 0 and the next attempt gives the too-many message, while
  // the subject's counter keeps its last value.
  if (number != 0) subject.m_nSectionCounter = number;
}

}  // namespace

void ListModules(SelectSearchValues& values) {
  for (const std::string& path : ListModuleFiles()) {
    // Loaded for this pass of the loop only: the file is unloaded before the next one is tried.
    LoadedModule module(path, ModuleUse::kListing);
    if (!module.Loaded()) continue;
    std::optional<std::string> name = CallGetSearchName(module);
    if (!name) {
      SayFailed("The GETSEARCHNAME failed.");
    } else if (name->empty()) {
      SayFailed("GETSEARCHNAME does not respond");
    } else {
      // Both lists grow together and only here, so a position in names finds the right file in
      // paths even after modules have been left out.
      values.names.push_back(*name);
      values.paths.push_back(path);
    }
  }
}

void ShowModuleDescription(SelectSearchValues& values) {
  if (values.selected < 0 || values.selected >= static_cast<int>(values.paths.size())) return;
  LoadedModule module(values.paths[values.selected], ModuleUse::kCall);
  if (!module.Loaded()) return;
  auto entry = module.Find<GetTextEntry>("GETSEARCHDESCRIPTION");
  if (!entry) {
    values.description = "No Description Available";
    return;
  }
  // The trailing parentheses zero the buffer, so a module that writes nothing is reported as
  // "Empty Description". The nothrow form turns a failed allocation into a null pointer for the
  // test below.
  std::unique_ptr<char[]> text(new (std::nothrow) char[kModuleTextBuffer]());
  if (!text) {
    values.description = "Out of Memory";
    return;
  }
  const int16_t result = entry(text.get());
  // Ends the text inside the buffer even if the module filled all 5121 bytes. The assignment below
  // copies it before the module is unloaded.
  text[kModuleTextBuffer - 1] = '\0';
  if (result < 0)
    values.description = "Description not loaded";
  else if (text[0] == '\0')
    values.description = "Empty Description";
  else
    values.description = text.get();
}

int SelectSearchDialog(CSubject& subject) {
  SelectSearchValues values;
  values.caption = "Add Search for " + subject.m_szTitle;
  ListModules(values);
  if (!values.names.empty()) {
    // Selecting the first module in code needs its description fetched here, before the dialog is
    // shown.
    values.selected = 0;
    ShowModuleDescription(values);
  }
  // Shared by reference with the event handler, so it carries on from one created search to the
  // next while the dialog is open.
  int16_t number = subject.m_nSectionCounter;

  platform::DialogRules<SelectSearchValues> rules;
  rules.onEvent = [&](const platform::DialogEvent& event, SelectSearchValues& shown, void* window) {
    const bool names = event.control == kIdModuleNames;
    if (names && event.kind == platform::DialogEvent::kSelectionChanged) {
      ShowModuleDescription(shown);
    } else if ((names && event.kind == platform::DialogEvent::kDoubleClicked) ||
               (event.control == std::to_string(kIdCreateSearch) &&
                event.kind == platform::DialogEvent::kClicked)) {
      CreateSearch(window, shown, subject, number);
    } else if (event.control == std::to_string(kIdCloseSelectSearch)) {
      return kIdCloseSelectSearch;
    }
    return platform::kDialogStaysOpen;
  };
  return platform::RunDialog(kDialogSelectSearch, values, rules);
}
