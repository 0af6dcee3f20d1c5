// Subjects and their searches: loading them from subject files, naming new subject files,
// showing them in the panes, and deleting them.
#include "project/CSubject.h"

#include <algorithm>
#include <cstdlib>

#include "app/CIsDoc.h"
#include "app/LimitMessage.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "project/ModuleDialog.h"
#include "resources/StringTable.h"
#include "results/Maintenance.h"

namespace {

constexpr const char* kHeader = "Header";
constexpr size_t kSubjectNameChars = 7;
constexpr const char kSuffixes[] = "12345678ABCDEFGHIJKLMNOPQRSTUVWXY";  // 33: no '9', no 'Z'

// Characters a subject title gives up when it becomes a file name: those the original
// platform could not hold, and '/' (and NUL), which here would lead the name into another
// directory.
bool DroppedFromFileName(char c) {
  return c == ' ' || c == '<' || c == '*' || c == '?' || c == '/' || c == '\0';
}

// Length in bytes of the UTF-8 sequence that starts with lead (1 for anything else).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The line of search in the Searches pane, when the pane shows its subject.
int FindSearchLine(CIsDoc& doc, const CSearch& search) {
  if (doc.m_pShownSubject != search.m_pSubject) return platform::kLbErr;
  Pane& pane = doc.SearchesPane();
  std::string number = std::to_string(search.m_nNumber);
  for (int i = 0; i < pane.List().GetCount(); ++i)
    if (pane.List().GetText(i) == search.m_szTitle && pane.Numbers().GetText(i) == number) return i;
  return platform::kLbErr;
}

std::unique_ptr<CSearch> MakeSearch(CSubject& subject, int16_t number,
                                    const platform::ProfileSnapshot& file) {
  return std::make_unique<CSearch>(&subject, number,
                                   file.Get(SectionName(number), "Title", "None", kMaxTitle));
}

std::unique_ptr<CSearch> MakeSearch(CSubject& subject, int16_t number) {
  return MakeSearch(subject, number, platform::ProfileSnapshot(subject.m_szFilePath));
}

}  // namespace

CSubject::CSubject() = default;
CSubject::~CSubject() = default;

int16_t CSubject::NextSearchNumber() const {
  if (m_nSectionCounter < kMaxSearchNumber) return static_cast<int16_t>(m_nSectionCounter + 1);
  // Past the highest loadable number a search would never be loaded again: take the lowest
  // number whose section is free instead.
  for (int n = 1; n <= kMaxSearchNumber; ++n) {
    bool inUse = std::any_of(m_searches.begin(), m_searches.end(),
                             [n](const std::unique_ptr<CSearch>& s) { return s->m_nNumber == n; });
    if (!inUse && platform::GetProfileString(m_szFilePath, SectionName(n), "Title", "", kMaxTitle).empty())
      return static_cast<int16_t>(n);
  }
  return 0;
}

CSubject* LoadSubject(CIsDoc& doc, const std::string& path) {
  auto subject = std::make_unique<CSubject>();
  if (path.empty())
    platform::ShowMessage("Missing Single Search File", "Error");
  else
    subject->m_szFilePath = path;

  // One reading of the file serves every key below.
  platform::ProfileSnapshot file(subject->m_szFilePath);
  subject->m_szTitle = file.Get(kHeader, "Title", "None", kMaxTitle);
  subject->m_lLastSearch = std::strtol(file.Get(kHeader, "LastSearch", "0", 11).c_str(), nullptr, 10);

  int line = doc.SubjectsPane().AddLine(subject->m_szTitle);
  if (line == platform::kLbErrSpace)
    ShowLimitExceeded(resources::kIdsTooManySubjects);
  else
    doc.SubjectsPane().List().SetCurSel(line);

  for (int n = 1; n <= kMaxSearchNumber; ++n) {
    if (!file.Get(SectionName(n), "Title", "", kMaxTitle).empty()) {
      subject->m_nSectionCounter = static_cast<int16_t>(n);
      subject->m_searches.push_back(MakeSearch(*subject, static_cast<int16_t>(n), file));
    }
  }
  doc.m_subjects.push_back(std::move(subject));
  return doc.m_subjects.back().get();
}

CSearch* LoadSearch(CSubject& subject, int16_t number) {
  subject.m_nSectionCounter = number;
  subject.m_searches.push_back(MakeSearch(subject, number));
  return subject.m_searches.back().get();
}

std::string NewSubjectFilePath(const std::string& dataDir, const std::string& title) {
  std::string stem;
  for (size_t i = 0; i < title.size();) {
    size_t length = std::min(SequenceLength(static_cast<unsigned char>(title[i])), title.size() - i);
    if (length == 1 && DroppedFromFileName(title[i])) {
      ++i;
      continue;
    }
    if (stem.size() + length > kSubjectNameChars) break;
    stem.append(title, i, length);
    i += length;
  }
  for (const char* suffix = kSuffixes; *suffix; ++suffix) {
    std::string candidate = platform::JoinPath(dataDir, stem + *suffix + ".TPK");
    if (!platform::RegularFileExists(candidate)) return candidate;
  }
  return "";
}

CSubject* AddSubject(CIsDoc& doc, const std::string& title) {
  std::string path = NewSubjectFilePath(doc.m_szDataDir, title);
  if (path.empty()) {
    platform::ShowMessage("Couldn't add subject.  Too many with similar name", "Overflow");
    return nullptr;
  }
  if (!platform::WriteProfileString(path, kHeader, "Title", title)) {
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
  for (const auto& search : subject->m_searches) DeleteSearch(doc, *search, false);
  Pane& subjects = doc.SubjectsPane();
  int line = subjects.List().FindExactText(subject->m_szTitle);
  if (line >= 0) subjects.RemoveLine(line);
  if (!subject->m_szFilePath.empty()) platform::DeleteFile(subject->m_szFilePath);
  doc.RemoveSubject(subject);
  return 1;
}

CSubject* SelectedSubject(CIsDoc& doc) {
  const platform::ListBoxModel& list = doc.SubjectsPane().List();
  int selected = list.GetCurSel();
  if (selected < 0) return nullptr;
  std::string title = list.GetText(selected);
  for (const auto& subject : doc.m_subjects)
    if (subject->m_szTitle == title) return subject.get();
  return nullptr;
}

void ShowSearches(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  pane.Clear();
  doc.m_pShownSubject = &subject;
  for (const auto& search : subject.m_searches) {
    int line = pane.AddLine(search->m_szTitle, std::to_string(search->m_nNumber));
    search->m_nPaneIndex = static_cast<int16_t>(line);
  }
  // Lines added later move earlier ones down: read the final positions back.
  for (int i = 0; i < pane.List().GetCount(); ++i) {
    int number = std::atoi(pane.Numbers().GetText(i).c_str());
    for (const auto& search : subject.m_searches)
      if (search->m_nNumber == number) search->m_nPaneIndex = static_cast<int16_t>(i);
  }
}

CSearch* AddNamedSearch(CIsDoc& doc, CSubject& subject, const std::string& title, const std::string& source) {
  if (CSearch* existing = FindSearchByTitle(subject, title)) return existing;
  int16_t number = subject.NextSearchNumber();
  if (number == 0) {
    ShowLimitExceeded(resources::kIdsTooManySearches);
    return nullptr;
  }
  subject.m_nSectionCounter = number;
  std::string section = SectionName(number);
  (void)platform::WriteProfileString(subject.m_szFilePath, section, "Title", title);
  (void)platform::RemoveProfileKey(subject.m_szFilePath, section, "Server");
  (void)platform::WriteProfileString(subject.m_szFilePath, section, "Source", source);
  subject.m_searches.push_back(MakeSearch(subject, number));
  CSearch* search = subject.m_searches.back().get();
  ShowSearches(doc, subject);
  return search;
}

CSearch* FindSearchByTitle(CSubject& subject, const std::string& title) {
  for (const auto& search : subject.m_searches)
    if (search->m_szTitle == title) return search.get();
  return nullptr;
}

CSearch* SelectedSearch(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  int selected = pane.List().GetCurSel();
  if (selected < 0) return nullptr;
  std::string title = pane.List().GetText(selected);
  int number = std::atoi(pane.Numbers().GetText(selected).c_str());
  for (const auto& search : subject.m_searches)
    if (search->m_nNumber == number && search->m_szTitle == title) return search.get();
  return nullptr;
}

platform::Answer DeleteSearch(CIsDoc& doc, CSearch& search, bool ask) {
  if (ask) {
    platform::Answer answer = platform::ShowMessage(
        "Are you sure you want to delete " + search.m_szTitle + "?", "Warning", platform::Buttons::kYesNo);
    if (answer != platform::kAnswerYes) return answer;
  }
  CSubject* subject = search.m_pSubject;
  if (subject) {
    results::DeleteResults(doc, false, &subject->m_szTitle, &search.m_szTitle, nullptr);
    (void)platform::RemoveProfileSection(subject->m_szFilePath, SectionName(search.m_nNumber));
  }
  int line = FindSearchLine(doc, search);
  if (line >= 0) doc.SearchesPane().RemoveLine(line);
  return platform::kAnswerYes;
}

void DeleteSelectedSearches(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  std::vector<int> selected = pane.List().GetSelItems();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    std::string title = pane.List().GetText(*it);
    int number = std::atoi(pane.Numbers().GetText(*it).c_str());
    auto found = std::find_if(
        subject.m_searches.begin(), subject.m_searches.end(),
        [&](const std::unique_ptr<CSearch>& s) { return s->m_szTitle == title && s->m_nNumber == number; });
    if (found == subject.m_searches.end()) continue;
    if (DeleteSearch(doc, **found, true) == platform::kAnswerYes) subject.m_searches.erase(found);
  }
}

void EditSearch(CIsDoc& doc, CSearch& search) {
  std::string module = ReadSearchKey(search, "DLL", kMaxDll);
  if (!module.empty()) {
    size_t nameStart = module.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t q32 = module.find(".Q32", nameStart);
    if (q32 != std::string::npos) module = module.substr(0, q32) + ".DLL";
    RunModuleDialog(doc, module, search.m_pSubject ? search.m_pSubject->m_szFilePath : "", search.m_nNumber);
    return;
  }
  std::string source = ReadSearchKey(search, "Source", kMaxSource);
  if (!source.empty()) platform::ShowMessage("Source: " + source, "Search");
}
