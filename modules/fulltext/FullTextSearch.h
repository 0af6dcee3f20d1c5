// What the full-text module knows without a window: the record one call works on, the keys
// of a search definition it reads from and writes to a subject file, the form data it
// sends the WebCrawler query program, and its strings (name, author, description).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SettingsKeys.h"

namespace fulltext {

// The working record of one call.
struct Params {
  std::string IniFile;   // full path of the subject file
  std::string Section;   // the section: the search number as decimal text
  std::string Title;     // the search's title
  std::string Keywords;  // the keywords as typed, words separated by blanks
  std::string maxHits;   // the number of hits to ask for, as text
  bool And = true;       // all words must occur
};

// String resources.
constexpr int kIdsName = 301;         // the display name
constexpr int kIdsAuthor = 401;       // the author's name and address
constexpr int kIdsDescription = 601;  // the description: 601, 602 and 603 joined

// The service's query program, and the reject entry for its own query-page links.
constexpr const char* kDefaultServer = "www.webcrawler.com";
constexpr const char* kQueryPath = "/cgi-bin/WebQuery";
constexpr const char* kRejectQueryPage = "SWebCrawler/WebQuery.html";

// The host that searches ask (Server): the settings file's FullText/Server when set, so an
// installation (the demo, the tests) can point the module at another service; otherwise
// the service's own server.
inline constexpr platform::SettingKey kServerSetting{"FullText", "Server", kDefaultServer, 127};
std::string ServerName();

// The hits list of the dialog, in its order.
constexpr const char* kHitsEntries[] = {"10", "25", "100", "500"};
constexpr int kHitsEntryCount = 4;
// The position of the first hits entry that begins with maxHits, ignoring case (the
// list's own prefix search); -1 when none does.
int HitsEntryFor(std::string_view maxHits);

// The module's string with that number; empty when it has none, as a missing string loads.
std::string_view ModuleString(int id);
using StringLoader = std::string_view (*)(int id);

// Joins the strings StringID, StringID + 1, ... into String, stopping after the first that
// loads empty. Each piece is at most 255 bytes; a piece is appended only when the total
// stays below lenLim, so one that does not fit is skipped and later ones that fit are
// still appended. String must hold lenLim bytes; it gets the text and its terminator.
// Returns the text's length.
int16_t GetResourceString(int StringID, char* String, int lenLim, StringLoader load = ModuleString);
// The same, as a string.
std::string ResourceText(int StringID, int lenLim, StringLoader load = ModuleString);

// Reads the record's search from its section: Title (at most 79 bytes), Keywords (511),
// maxHits (default "500", 11) and And (default 1, read as an integer). Missing keys read
// as these defaults.
void LoadDefaults(Params& parms);

// A form value for the POST data: each blank becomes '+', and '+', '&', '%', '=', '#',
// control bytes and bytes above 127 become %XX escapes, so the service reads back the
// text as typed; every other byte is sent as it is.
std::string FormValue(std::string_view text);

// "searchText=KEYWORDS&maxHits=HITS" and "&andOr=and" when And is set.
std::string PostData(const Params& parms);

// Writes the search into its section, in this order: Title, Keywords (as typed), Scheme
// "http", Type "POST", Server, URL, POST, maxHits, And ("1" or "0") and the reject entry
// E0. All ten keys are written in one replacement of the file, or none. 1 when written,
// 0 when the file could not be written.
int16_t WriteOutSearch(const Params& parms);

// Title of a general search's record: the display name and "-" ("WebCrawler-"), then the
// keywords.
std::string GeneralTitlePrefix();
// How many bytes of keywords a general search keeps: 80 less the title prefix (69).
size_t GeneralKeywordsLimit();

// The general search for keywords: the section's defaults (500 hits for a new section),
// the title "WebCrawler-" and the keywords, And from andTogether. The caller's keywords are
// shortened in place to GeneralKeywordsLimit() bytes (never inside a UTF-8 sequence).
// Returns the result of WriteOutSearch.
int16_t MakeGeneralSearch(const char* iniFile, const char* section, char* keywords, bool andTogether);

}  // namespace fulltext
