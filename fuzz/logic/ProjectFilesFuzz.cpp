// Fuzz target: arbitrary bytes as a project file and as a subject file, loaded the way the
// program opens a project and its subjects. The snapshot a load reads through must answer
// every key as a plain read of the file does; a subject's searches come in number order,
// each with its section's title; a new search lands on a free number and loads again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/xbase/FuzzScratch.h"
#include "platform/Profile.h"
#include "platform/SettingsKeys.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/FilterSettings.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

using Name = std::pair<std::string, std::string>;  // section, key

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// The keys to ask for: fixed ones of both files, and the first few keys the input's own
// lines spell, in the section they stand in (also in capitals), so keys that are there are
// asked for too.
std::vector<Name> NamesOf(std::string_view text) {
  std::vector<Name> names = {{"TRAWL", "Dir"},    {"TRAWL", "Title"}, {"View", "Alpha"},
                             {"Header", "Title"}, {"1", "Title"},     {"1", "E0"},
                             {"300", "Title"},    {"", ""},           {"Missing", "Title"}};
  constexpr size_t kFromInput = 12;
  std::string section;
  for (size_t at = 0, taken = 0; at < text.size() && taken < kFromInput;) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const size_t open = line.find('['), close = line.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
      section = std::string(line.substr(open + 1, close - open - 1));
    } else if (const size_t equals = line.find('='); equals != std::string_view::npos) {
      const std::string key(line.substr(0, equals));
      names.emplace_back(section, key);
      names.emplace_back(Upper(section), Upper(key));
      ++taken;
    }
  }
  return names;
}

constexpr size_t kWhole = size_t{1} << 30;

void CheckSnapshot(const std::string& path, std::string_view text) {
  const platform::ProfileSnapshot snapshot(path);
  size_t asked = 0;
  for (const auto& [section, key] : NamesOf(text)) {
    // Every other key with a short limit, which cuts most values.
    const size_t limit = ++asked % 2 ? 79 : 5;
    const std::string fromSnapshot = snapshot.Get(section, key, "dflt", limit);
    Require(fromSnapshot == platform::GetProfileString(path, section, key, "dflt", limit));
    Require(fromSnapshot.size() <= limit || fromSnapshot == "dflt");
    const std::string* found = snapshot.Find(section, key);
    const std::string whole = snapshot.Get(section, key, "\x01", kWhole);
    Require(found == nullptr ? whole == "\x01" : whole == *found);
  }
}

// What opening a project reads of its project file.
void LoadProjectFile(const std::string& path) {
  const platform::ProfileSnapshot file(path);
  using namespace platform::settings;
  for (const platform::SettingKey* key : {&kProjectVersion, &kProjectTitle, &kProjectDir})
    Require(file.Get(*key).size() <= std::max(key->maxLength, std::string_view(key->defaultValue).size()));
  results::FilterSettings filter;
  results::LoadFilterSettings(path, "View", filter);
  results::LoadFilterSettings(path, "U", filter);
}

// The keys of a search that a run and the subject commands read, with their limits.
const std::pair<const char*, size_t> kSearchKeys[] = {
    {"Server", kMaxServer}, {"Scheme", kMaxScheme}, {"Type", kMaxType},    {"URL", kMaxUrl},
    {"POST", kMaxPost},     {"DLL", kMaxDll},       {"Source", kMaxSource}};

void LoadSubjectFile(const std::string& path) {
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);
  Require(subject->m_szTitle.size() <= kMaxTitle);
  int previous = 0;
  const platform::ProfileSnapshot file(path);
  for (const auto& search : subject->m_searches) {
    Require(search->m_nNumber > previous && search->m_nNumber <= kMaxSearchNumber);
    Require(!search->m_szTitle.empty() && search->m_szTitle.size() <= kMaxTitle);
    Require(search->m_szTitle == file.Get(SectionName(search->m_nNumber), "Title", "", kMaxTitle));
    previous = search->m_nNumber;
  }
  Require(subject->m_nSectionCounter == std::max(1, previous));

  // The first few searches' keys and reject entries.
  size_t read = 0;
  for (const auto& search : subject->m_searches) {
    if (++read > 4) break;
    for (const auto& [key, limit] : kSearchKeys) Require(ReadSearchKey(*search, key, limit).size() <= limit);
    LoadRejects(*search);
    Require(search->m_nRejects == static_cast<int16_t>(search->m_rejects.size()));
    for (const std::string& reject : search->m_rejects)
      Require(reject.size() <= kMaxReject && reject != "FIN");
  }

  // A new search takes a number nobody has and is found there when the file loads again.
  const int16_t number = subject->NextSearchNumber();
  Require(number >= 0 && number <= kMaxSearchNumber);
  if (number == 0) {
    Require(CreateNamedSearch(*subject, "Fuzzed search", "fuzz") == nullptr);
    return;
  }
  for (const auto& search : subject->m_searches) Require(search->m_nNumber != number);
  CSearch* created = CreateNamedSearch(*subject, "Fuzzed search", "fuzz");
  Require(created != nullptr && created->m_nNumber == number);
  std::unique_ptr<CSubject> again = ReadSubjectFile(path);
  Require(FindSearch(*again, number, "Fuzzed search") != nullptr);
  Require(ReadSearchKey(*FindSearch(*again, number, "Fuzzed search"), "Source", kMaxSource) == "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string project = fuzzxbase::ScratchDir() + "/FUZZ.TRW";
  const std::string subject = fuzzxbase::ScratchDir() + "/FUZZ1.TPK";
  fuzzxbase::WriteBytes(project, data, size);
  fuzzxbase::WriteBytes(subject, data, size);
  CheckSnapshot(project, text);
  LoadProjectFile(project);
  LoadSubjectFile(subject);
  fuzzxbase::ClearScratch();
  return 0;
}
