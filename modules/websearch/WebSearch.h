// What the web search module knows without a window: its strings, the search one call
// edits, the keys of a search definition it reads from and writes to a subject file, and
// the general searches it makes from keywords alone, one per general service.
//
// A search it writes holds, in this order: Title, Type=GET, Scheme, Server, URL (the
// address with the keywords encoded in place of %s), Read (page or feed), Follow=1, the
// service's reject entries as E0, E1, ..., and its own keys Keywords (as typed) and
// Service (the service's name, or the address typed by hand), which open its dialog again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/websearch/Services.h"

namespace websearch {

std::string_view DisplayName();  // "Web Search"
std::string_view Description();
std::string_view Author();

// Copies text and its terminator into a caller's buffer of size bytes, cut (never inside a
// UTF-8 sequence) to fit. Returns the length copied.
int16_t CopyText(std::string_view text, char* buffer, size_t size);

// The search of one dialog or general call.
struct SearchChoice {
  std::string Title;     // at most 79 bytes
  std::string Keywords;  // as typed
  std::string Service;   // a service's Name, or the address typed by hand
  bool typed = false;    // Service is an address typed by hand
  bool feed = false;     // a typed address: its response is read as a feed
};

constexpr size_t kTitleMax = 79;
constexpr size_t kKeywordsMax = 511;
constexpr size_t kServiceMax = 1023;

// The search of a section as stored: Title, Keywords, Service and Read. Service counts as
// typed by hand unless it is the name of one of services (the dialog can then show it).
SearchChoice LoadSearch(const std::string& iniFile, const std::string& section,
                        const std::vector<Service>& services);

// Writes choice into section of iniFile, all keys in one replacement of the file. A
// reject entry left from an earlier search of the section beyond the new ones is ended
// with "FIN". Returns "" when written; otherwise says why nothing was written: the service
// is not set or cannot be used, the typed address breaks the template rules, the URL would
// be over 254 bytes (or the Server over 127), or the file could not be written.
std::string WriteOutSearch(const std::string& iniFile, const std::string& section, const SearchChoice& choice,
                           const std::vector<Service>& services);

// What a general call made and what it could not.
struct GeneralResult {
  int written = 0;                    // searches written
  std::vector<std::string> problems;  // one sentence each, for the person to read
};

// One search for keywords for each service with General<n>=1, titled "NAME-KEYWORDS" (cut
// to 79 bytes): the first into section, each next one into the next section above the
// last written that has no Title, never past 299. A service that cannot be used, a URL
// that would be too long or no section left is a problem, and the others are still made.
GeneralResult MakeGeneralSearches(const std::string& iniFile, const std::string& section,
                                  std::string_view keywords, const std::vector<Service>& services);

// Nonzero when at least one service is general.
bool AnyGeneralService(const std::vector<Service>& services);

}  // namespace websearch
