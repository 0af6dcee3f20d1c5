// Asking one search module for a general search.
#include "project/GeneralSearch.h"

#include <vector>

#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/StatusBar.h"
#include "project/ModuleDialog.h"
#include "project/SearchModule.h"

namespace {

constexpr size_t kTitleBuffer = 81;

void SayFailed(const std::string& text) {
  platform::ShowMessage(text, "Error", platform::Buttons::kOk, platform::Owner::kNone);
}

int16_t AskModule(const std::string& modulePath, const CSubject& subject, const std::string& title,
                  char* keywords, bool allWords, int16_t* number) {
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
  const int16_t next = subject.NextSearchNumber();
  if (next == 0) {
    ShowTooManySearches();
    return 0;
  }
  const std::string section = SectionName(next);
  std::vector<char> file = ModuleTextBuffer(subject.m_szFilePath);
  std::vector<char> sectionText = ModuleTextBuffer(section);
  std::vector<char> titleText = ModuleTextBuffer(title, kTitleBuffer);
  (void)general(platform::CurrentInteraction().MainWindowHandle(), file.data(), sectionText.data(),
                titleText.data(), keywords, allWords ? 1 : 0);
  // The result is no promise: whether the search is there is read from the file.
  if (!SearchSectionPresent(subject.m_szFilePath, next)) {
    SayFailed("The search for " + (name && !name->empty() ? *name : module.Path()) +
              " could not be written to\n" + subject.m_szFilePath);
    return 0;
  }
  if (!platform::WriteProfileString(subject.m_szFilePath, section, "DLL", module.Path()))
    ShowTooManySearches();
  *number = next;
  return 1;
}

}  // namespace

int16_t RunGeneralSearch(const std::string& modulePath, const CSubject& subject, const std::string& title,
                         char* keywords, bool allWords, int16_t* number) {
  const int16_t result = AskModule(modulePath, subject, title, keywords, allWords, number);
  SetStatusText("Wyz Complete");
  return result;
}
