// File > Import Subscriptions...: the feeds of an OPML subscription list become feed
// searches of the Web Search module (websearch.QMX), one subject per group of the list.
#pragma once

#include <optional>
#include <string>

class CIsDoc;

// The module file that feed searches name in their DLL key.
constexpr const char* kWebSearchModule = "websearch.QMX";

// What a feed's address gives a search's keys.
struct FeedAddress {
  std::string scheme;  // "http" or "https"
  std::string server;  // host, or host:port when the address names a port
  std::string url;     // path and query, at most 254 bytes; "/" when the address has none
  // scheme://server url: the address as the search asks it.
  std::string Full() const { return scheme + "://" + server + url; }
};

// Splits a feed's address into the keys of its search. Blanks and bytes above 127 in the
// path and query are percent-escaped; the fragment is dropped. Nothing, with why saying
// what is wrong, for an address that is not http or https, names no host, a user or a
// password, a bad port, a control character, a '%' not followed by two hex digits, or a
// path and query longer than the URL key holds.
std::optional<FeedAddress> SplitFeedAddress(const std::string& address, std::string& why);

// Asks for the file, reads it and makes the subjects and searches; every outcome is said
// in one message. A file that cannot be used, or a program directory without the module,
// changes nothing.
void ImportSubscriptions(CIsDoc& doc);
