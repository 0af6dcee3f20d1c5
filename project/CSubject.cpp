// Subjects and their searches in their subject files: reading them, naming new subject
// files and making new search sections.
#include "project/CSubject.h"

#include <algorithm>
#include <cstdlib>

#include "platform/FileNames.h"
#include "platform/Profile.h"
#include "platform/Utf8.h"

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
  // A number is free when no search of the list has it and its section holds no title.
  platform::ProfileSnapshot file(m_szFilePath);
  auto isFree = [&](int n) {
    return std::none_of(m_searches.begin(), m_searches.end(),
                        [n](const std::unique_ptr<CSearch>& s) { return s->m_nNumber == n; }) &&
           file.Get(SectionName(n), "Title", "", kMaxTitle).empty();
  };
  // The first free number above the counter; past the highest loadable number (a search
  // there would never be loaded again), the lowest free one below it.
  for (int n = std::max(1, m_nSectionCounter + 1); n <= kMaxSearchNumber; ++n)
    if (isFree(n)) return static_cast<int16_t>(n);
  for (int n = 1; n <= std::min<int>(m_nSectionCounter, kMaxSearchNumber); ++n)
    if (isFree(n)) return static_cast<int16_t>(n);
  return 0;
}

std::unique_ptr<CSubject> ReadSubjectFile(const std::string& path) {
  auto subject = std::make_unique<CSubject>();
  subject->m_szFilePath = path;
  // One reading of the file serves every key below.
  platform::ProfileSnapshot file(subject->m_szFilePath);
  subject->m_szTitle = file.Get(kHeader, "Title", "None", kMaxTitle);
  subject->m_lLastSearch = std::strtol(file.Get(kHeader, "LastSearch", "0", 11).c_str(), nullptr, 10);
  for (int n = 1; n <= kMaxSearchNumber; ++n) {
    if (!file.Get(SectionName(n), "Title", "", kMaxTitle).empty()) {
      subject->m_nSectionCounter = static_cast<int16_t>(n);
      subject->m_searches.push_back(MakeSearch(*subject, static_cast<int16_t>(n), file));
    }
  }
  return subject;
}

CSearch* LoadSearch(CSubject& subject, int16_t number) {
  subject.m_nSectionCounter = number;
  subject.m_searches.push_back(MakeSearch(subject, number));
  return subject.m_searches.back().get();
}

std::string NewSubjectFilePath(const std::string& dataDir, const std::string& title) {
  std::string stem;
  for (size_t i = 0; i < title.size();) {
    // A byte that begins no sequence counts as one character.
    size_t length = std::max<size_t>(1, platform::Utf8SequenceLength(static_cast<unsigned char>(title[i])));
    length = std::min(length, title.size() - i);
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

bool WriteSubjectFile(const std::string& path, const std::string& title) {
  return platform::WriteProfileString(path, kHeader, "Title", title);
}

CSearch* CreateNamedSearch(CSubject& subject, const std::string& title, const std::string& source) {
  int16_t number = subject.NextSearchNumber();
  if (number == 0) return nullptr;
  subject.m_nSectionCounter = number;
  std::string section = SectionName(number);
  (void)platform::WriteProfileString(subject.m_szFilePath, section, "Title", title);
  (void)platform::RemoveProfileKey(subject.m_szFilePath, section, "Server");
  (void)platform::WriteProfileString(subject.m_szFilePath, section, "Source", source);
  subject.m_searches.push_back(MakeSearch(subject, number));
  return subject.m_searches.back().get();
}

CSearch* FindSearchByTitle(CSubject& subject, const std::string& title) {
  for (const auto& search : subject.m_searches)
    if (search->m_szTitle == title) return search.get();
  return nullptr;
}

CSearch* FindSearch(CSubject& subject, int number, const std::string& title) {
  for (const auto& search : subject.m_searches)
    if (search->m_nNumber == number && search->m_szTitle == title) return search.get();
  return nullptr;
}

void RemoveSearchSection(const CSearch& search) {
  if (search.m_pSubject)
    (void)platform::RemoveProfileSection(search.m_pSubject->m_szFilePath, SectionName(search.m_nNumber));
}
