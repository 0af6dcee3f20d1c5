// The full-text module's search definitions, form data and strings.
#include "modules/fulltext/FullTextSearch.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/Utf8.h"

namespace fulltext {

namespace {

constexpr size_t kPieceMax = 255;  // a string loads into a buffer of 256 bytes
constexpr size_t kTitleMax = 79;
constexpr size_t kKeywordsMax = 511;
constexpr size_t kMaxHitsMax = 11;
constexpr size_t kGeneralTitleLength = 80;

struct ModuleStringEntry {
  int id;
  const char* text;
};

// Lookup is by id, so the order of entries is free, but the description's ids must stay
// consecutive: ResourceText counts up from the first id and ends at the first gap. 302, 402 and
// 604 must therefore stay unused, or their text would be joined onto the name, author or
// description.
constexpr ModuleStringEntry kStrings[] = {
    {kIdsName, "WebCrawler"},
    {kIdsAuthor,
     "Halden Systems\r\n14 Quayside Row\r\nNorth Harbour, NH 03801\r\nsupport@halden-systems.example\r\n"
     "Tel. (603) 555-0142"},
    {kIdsDescription,
     "WebCrawler searches the documents of the Web by what they say: it looks for your words in "
     "their titles and in their full text, and lists the documents that hold them, the best "
     "matches first.  "},
    {kIdsDescription + 1,
     "The service belongs to the WebCrawler project, which sends a robot across the Web to "
     "collect documents and builds one full-text index of everything it has found.  "},
    {kIdsDescription + 2,
     "Choose how many hits to ask for; tick And when every word must occur in a document."},
};

}  // namespace

std::string_view ModuleString(int id) {
  for (const ModuleStringEntry& entry : kStrings)
    if (entry.id == id) return entry.text;
  return {};
}

// ResourceText keeps the text shorter than lenLim, so the copy with its terminator fits. With a
// lenLim of zero or less nothing is written to String and the result is 0.
int16_t GetResourceString(int StringID, char* String, int lenLim, StringLoader load) {
  std::string text = ResourceText(StringID, lenLim, load);
  if (lenLim > 0) std::memcpy(String, text.c_str(), text.size() + 1);
  return static_cast<int16_t>(text.size());
}

std::string ResourceText(int StringID, int lenLim, StringLoader load) {
  std::string text;
  // No upper bound: the loop ends only at an empty piece, so a loader must return empty for some
  // id after the last string.
  for (int k = 0;; ++k) {
    const std::string piece = platform::CutUtf8(load(StringID + k), kPieceMax);
    if (piece.empty()) break;
    // The strict comparison leaves a byte for the terminator. The cast keeps it signed; a negative
    // lenLim compared as size_t would turn huge and let every piece in.
    if (static_cast<long>(text.size() + piece.size()) < lenLim) text += piece;
  }
  return text;
}

std::string ServerName() {
  std::string server = ReadSetting(kServerSetting);
  return server.empty() ? kDefaultServer : server;
}

// The entry must begin with maxHits, not the other way round: "1" gives 0 (for "10", before
// "100"), "50" gives 3, and "1000" gives -1.
int HitsEntryFor(std::string_view maxHits) {
  for (int i = 0; i < kHitsEntryCount; ++i)
    if (platform::StartsWithIgnoringCase(kHitsEntries[i], maxHits)) return i;
  return -1;
}

// IniFile and Section must be set before the call; the other four fields are overwritten.
void LoadDefaults(Params& parms) {
  parms.Title = platform::GetProfileString(parms.IniFile, parms.Section, "Title", "", kTitleMax);
  parms.Keywords = platform::GetProfileString(parms.IniFile, parms.Section, "Keywords", "", kKeywordsMax);
  parms.maxHits = platform::GetProfileString(parms.IniFile, parms.Section, "maxHits", "500", kMaxHitsMax);
  parms.And = platform::GetProfileInt(parms.IniFile, parms.Section, "And", 1) != 0;
}

std::string FormValue(std::string_view text) {
  std::string value;
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative, print as FFFFFFC3 and be cut by
    // the small buffer to "%FF".
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') {
      value += '+';
    } else if (byte < 0x20 || byte >= 0x7f || c == '+' || c == '&' || c == '%' || c == '=' || c == '#') {
      // Exactly a percent sign, two hex digits and the terminator. "R&D c++" comes out as
      // "R%26D+c%2B%2B".
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      value += escape;
    } else {
      value += c;
    }
  }
  return value;
}

// Keywords "red fox" with 25 hits and And set give "searchText=red+fox&maxHits=25&andOr=and".
// Without And the last parameter is left out altogether.
std::string PostData(const Params& parms) {
  return "searchText=" + FormValue(parms.Keywords) + "&maxHits=" + FormValue(parms.maxHits) +
         (parms.And ? "&andOr=and" : "");
}

// Keywords, maxHits and And are stored plain for LoadDefaults to read back, and once more encoded
// inside POST. Both forms come from the same record, so a change to one of these keys must go
// through here to keep them in step.
int16_t WriteOutSearch(const Params& parms) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Title", parms.Title},    {"Keywords", parms.Keywords}, {"Scheme", "http"},
      {"Type", "POST"},          {"Server", ServerName()},     {"URL", kQueryPath},
      {"POST", PostData(parms)}, {"maxHits", parms.maxHits},   {"And", parms.And ? "1" : "0"},
      {"E0", kRejectQueryPage},
  };
  return platform::WriteProfileStrings(parms.IniFile, parms.Section, keys) ? 1 : 0;
}

std::string GeneralTitlePrefix() { return ResourceText(kIdsName, 40) + "-"; }

// The subtraction cannot wrap: the limit of 40 holds the name to 39 bytes, so the prefix is at
// most 40.
size_t GeneralKeywordsLimit() { return kGeneralTitleLength - GeneralTitlePrefix().size(); }

int16_t MakeGeneralSearch(const char* iniFile, const char* section, char* keywords, bool andTogether) {
  Params parms;
  parms.IniFile = iniFile;
  parms.Section = section;
  // Must come before the assignments below, which replace the loaded title, keywords and And. Only
  // maxHits survives from the section.
  LoadDefaults(parms);
  parms.Title = GeneralTitlePrefix();
  const size_t kept = platform::CutUtf8(keywords, GeneralKeywordsLimit()).size();
  // The cut falls at or before the existing terminator, so nothing past the caller's text is
  // touched. 100 ASCII bytes become 69, which makes a title of 80.
  keywords[kept] = '\0';
  parms.Title += keywords;
  parms.Keywords = keywords;
  parms.And = andTogether;
  return WriteOutSearch(parms);
}

}  // namespace fulltext
