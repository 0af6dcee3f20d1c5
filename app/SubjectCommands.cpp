// The user's commands on subjects and searches.
#include "app/SubjectCommands.h"

#include <algorithm>
#include <cstdlib>

#include "app/CIsDoc.h"
#include "app/LimitMessage.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "app/SubjectPanes.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "project/ModuleDialog.h"
#include "resources/StringTable.h"

namespace {

// The line of search in the Searches pane, when the pane shows its subject.
int FindSearchLine(CIsDoc& doc, const CSearch& search) {
  // Lines that belong to another subject could carry the same title and number, so the search
  // counts as having no line unless its own subject is on show.
  if (doc.m_pShownSubject != search.m_pSubject) return platform::kLbErr;
  Pane& pane = doc.SearchesPane();
  std::string number = std::to_string(search.m_nNumber);
  // The title and the number must both match. The text is compared rather than m_nPaneIndex, which
  // ShowSearches sets and which goes out of date once a line above is removed.
  for (int i = 0; i < pane.List().GetCount(); ++i)
    if (pane.List().GetText(i) == search.m_szTitle && pane.Numbers().GetText(i) == number) return i;
  return platform::kLbErr;
}

}  // namespace

// With no subject selected the Searches pane keeps the lines it had; they are still all selected
// (index -1 stands for every line) and the results still reloaded.
void SubjectSelected(CIsDoc& doc) {
  if (CSubject* subject = SelectedSubject(doc)) ShowSearches(doc, *subject);
  doc.SearchesPane().List().SetSel(true, -1);
  // Window messages run here and their handlers may change the document, so the subject pointer is
  // not used past this point.
  platform::DispatchPendingMessages();
  RefreshResults(doc);
}

CSubject* AddSubject(CIsDoc& doc, const std::string& title) {
  std::string path = NewSubjectFilePath(doc.m_szDataDir, title);
  if (path.empty()) {
    platform::ShowMessage("Couldn't add subject.  Too many with similar name", "Overflow");
    return nullptr;
  }
  // The file has to exist before LoadSubject, which builds the subject by reading it back.
  if (!WriteSubjectFile(path, title)) {
    platform::ShowMessage("Couldn't add subject.  The subject file could not be written:\n" + path, "Error");
    return nullptr;
  }
  return LoadSubject(doc, path);
}

int16_t DeleteSubject(CIsDoc& doc, CSubject* subject, bool ask) {
  if (!subject) return 0;
  if (ask && platform::ShowMessage("Are you sure you want to delete " + subject->m_szTitle + "?", "Warning",
                                   platform::Buttons::kYesNo) != platform::kAnswerYes)
    return 0;
  // DeleteSearch leaves m_searches alone, so this loop stays valid; the search objects go with the
  // subject. The one question above covers them all.
  for (const auto& search : subject->m_searches) DeleteSearch(doc, *search, false);
  Pane& subjects = doc.SubjectsPane();
  int line = subjects.List().FindExactText(subject->m_szTitle);
  if (line >= 0) subjects.RemoveLine(line);
  if (!subject->m_szFilePath.empty()) platform::DeleteProfileFile(subject->m_szFilePath);
  // Comes last because the steps above still read the title and file path from the subject; the
  // caller's pointer is not to be used afterwards.
  doc.RemoveSubject(subject);
  return 1;
}

CSearch* AddNamedSearch(CIsDoc& doc, CSubject& subject, const std::string& title, const std::string& source) {
  // An existing search is returned as it is: source is not applied to it and the panes are not
  // refilled.
  if (CSearch* existing = FindSearchByTitle(subject, title)) return existing;
  CSearch* search = CreateNamedSearch(subject, title, source);
  if (!search) {
    ShowLimitExceeded(resources::kIdsTooManySearches);
    return nullptr;
  }
  // The searches come back with no line selected: the Results pane follows them.
  ShowSearches(doc, subject);
  RefreshResults(doc);
  return search;
}

platform::Answer DeleteSearch(CIsDoc& doc, CSearch& search, bool ask) {
  if (ask) {
    platform::Answer answer = platform::ShowMessage(
        "Are you sure you want to delete " + search.m_szTitle + "?", "Warning", platform::Buttons::kYesNo);
    if (answer != platform::kAnswerYes) return answer;
  }
  if (CSubject* subject = search.m_pSubject) {
    // Results are picked out by the titles of subject and search, so both are needed here; a
    // search without a subject has neither results nor section removed.
    DeleteResults(doc, false, &subject->m_szTitle, &search.m_szTitle, nullptr);
    RemoveSearchSection(search);
  }
  int line = FindSearchLine(doc, search);
  // The line is negative when the pane shows another subject, and then there is nothing to remove.
  if (line >= 0) doc.SearchesPane().RemoveLine(line);
  return platform::kAnswerYes;
}

void DeleteSelectedSearches(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  std::vector<int> selected = pane.List().GetSelItems();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    // Title and number are read before DeleteSearch takes the line away.
    std::string title = pane.List().GetText(*it);
    int number = std::atoi(pane.Numbers().GetText(*it).c_str());
    auto found = std::find_if(
        subject.m_searches.begin(), subject.m_searches.end(),
        [&](const std::unique_ptr<CSearch>& s) { return s->m_szTitle == title && s->m_nNumber == number; });
    if (found == subject.m_searches.end()) continue;
    // Erasing destroys the search, so it waits until DeleteSearch is done with it. Any other
    // answer keeps this search and goes on to the next.
    if (DeleteSearch(doc, **found, true) == platform::kAnswerYes) subject.m_searches.erase(found);
  }
}

void EditSearch(CIsDoc& /*doc*/, CSearch& search) {
  std::string module = ReadSearchKey(search, "DLL", kMaxDll);
  if (!module.empty()) {
    size_t nameStart = module.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t q32 = module.find(".Q32", nameStart);
    // Looking only past the last separator keeps directory names intact: "old.Q32/web.Q32" becomes
    // "old.Q32/web.DLL". The match is case-sensitive, and whatever follows ".Q32" is dropped.
    if (q32 != std::string::npos) module = module.substr(0, q32) + ".DLL";
    (void)RunModuleDialog(platform::CurrentInteraction().MainWindowHandle(), module,
                          search.m_pSubject ? search.m_pSubject->m_szFilePath : "", search.m_nNumber);
    return;
  }
  // Reached only when the search names no module; with no source either, nothing is shown.
  std::string source = ReadSearchKey(search, "Source", kMaxSource);
  if (!source.empty()) platform::ShowMessage("Source: " + source, "Search");
}
