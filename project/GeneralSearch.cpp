// Asking one search module for its general searches.
#include "project/GeneralSearch.h"

#include <vector>

#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/StatusBar.h"
#include "project/ModuleDialog.h"
#include "project/SearchModule.h"

namespace {

// A minimum, not a limit: ModuleTextBuffer pads shorter titles to 81 bytes and grows for longer
// ones, so a 100-byte title gets 101.
constexpr size_t kTitleBuffer = 81;

void SayFailed(const std::string& text) {
  platform::ShowMessage(text, "Error", platform::Buttons::kOk, platform::Owner::kNone);
}

// The numbers 1 to 299 whose sections hold a search (a Title).
std::vector<bool> SectionsWithSearches(const std::string& subjectFile) {
  const platform::ProfileSnapshot file(subjectFile);
  // One slot more than the highest number, so that a search number indexes its own slot; slot 0
  // stays false.
  std::vector<bool> present(kMaxSearchNumber + 1, false);
  for (int n = 1; n <= kMaxSearchNumber; ++n)
    present[n] = !file.Get(SectionName(n), "Title", "", kMaxTitle).empty();
  return present;
}

// Finds what the module added by comparing the titled sections before and after the call. The
// returns ahead of that comparison leave *numbers as the caller passed it, so only the result 0
// tells that nothing was added.
int16_t AskModule(const std::string& modulePath, const CSubject& subject, const std::string& title,
                  char* keywords, bool allWords, std::vector<int16_t>* numbers) {
  // Stays loaded until this function returns, which keeps the entry points found below callable. A
  // failed load has already been reported by the constructor, hence the silent return.
  LoadedModule module(modulePath, ModuleUse::kCall);
  if (!module.Loaded()) return 0;
  auto isGeneral = module.Find<IsGeneralSearchEntry>("ISGENERALSEARCH");
  if (!isGeneral) {
    SayFailed("The ISGENERALSEARCH failed.");
    return 0;
  }
  if (isGeneral() == 0) return 0;

  std::optional<std::string> name = CallGetSearchName(module);
  if (!name)
    SayFailed("The GETSEARCHNAME failed.");
  else if (name->empty())
    SayFailed("GETSEARCHNAME does not respond");
  else
    SetStatusText("Creating search for " + *name);

  auto general = module.Find<GeneralSearchEntry>("DOGENERALSEARCH");
  if (!general) {
    SayFailed("The DOGENERALSEARCH failed.");
    return 0;
  }
  // Only picks a number: neither the counter nor the list changes here. With searches 1, 2 and 5
  // and the counter at 5, the module is given 6.
  const int16_t next = subject.NextSearchNumber();
  if (next == 0) {
    ShowTooManySearches();
    return 0;
  }
  const std::string section = SectionName(next);
  std::vector<char> file = ModuleTextBuffer(subject.m_szFilePath);
  std::vector<char> sectionText = ModuleTextBuffer(section);
  std::vector<char> titleText = ModuleTextBuffer(title, kTitleBuffer);
  // Must be taken before the call. If 1 and 2 had titles and 1 to 4 have them afterwards, *numbers
  // becomes 3, 4 and the result is 2; a retitled old section does not count.
  const std::vector<bool> before = SectionsWithSearches(subject.m_szFilePath);
  (void)general(platform::CurrentInteraction().MainWindowHandle(), file.data(), sectionText.data(),
                titleText.data(), keywords, allWords ? 1 : 0);
  // The result is no promise: what the module made is read from the file.
  const std::vector<bool> after = SectionsWithSearches(subject.m_szFilePath);
  numbers->clear();
  for (int n = 1; n <= kMaxSearchNumber; ++n)
    if (after[n] && !before[n]) numbers->push_back(static_cast<int16_t>(n));
  if (numbers->empty()) {
    SayFailed("The search for " + (name && !name->empty() ? *name : module.Path()) +
              " could not be written to\n" + subject.m_szFilePath);
    return 0;
  }
  bool recorded = true;
  // The write stands left of &&, so one failure does not keep the remaining sections from getting
  // their DLL key.
  for (int16_t n : *numbers)
    recorded =
        platform::WriteProfileString(subject.m_szFilePath, SectionName(n), "DLL", module.Path()) && recorded;
  if (!recorded) ShowTooManySearches();
  return static_cast<int16_t>(numbers->size());
}

}  // namespace

int16_t RunGeneralSearch(const std::string& modulePath, const CSubject& subject, const std::string& title,
                         char* keywords, bool allWords, std::vector<int16_t>* numbers) {
  const int16_t result = AskModule(modulePath, subject, title, keywords, allWords, numbers);
  // Set here because AskModule has many exits, and each must replace the "Creating search for"
  // text.
  SetStatusText("Wyz Complete");
  return result;
}
