// Watching a monitored result's page: fetch it, read the Last-Modified header of the
// response and tell whether the page is newer than the time stored with the result.
// Nothing is changed in the results table here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ContentCheck;
struct RunContext;

// The parts of an address that a check needs.
struct UrlParts {
  std::string scheme;     // the text before "//", colon included (at most 10 bytes)
  std::string host;       // empty when no "/" follows the host
  uint16_t port = 80;     // 443 for "https:"
  std::string directory;  // begins with "/" when present
  std::string file;       // "index.html" when the address names none
  // directory + "/" + file.
  std::string RequestPath() const;
};

// Splits url; false when it is unusable (a scheme part longer than 10 bytes).
bool SplitUrl(const std::string& url, UrlParts& parts);

// Fetches url (over HTTP, or TLS for an https: address, through the proxy when one is set)
// into the temporary page file and compares its Last-Modified time with storedModified:
// true exactly when the page is newer, and then changedAt (when given) gets the page's
// Last-Modified time. Shows "Monitor: Newer", "Monitor: Same" or "Monitor: Older"; false,
// with an ERROR line in the run's log, when the host cannot be reached, the server answers
// with a status other than 2xx ("Server answered 404 Not Found") or the response has no
// usable Last-Modified. Given content, and with the content watch on (search/
// ContentWatch.h), a 2xx response without a usable Last-Modified is judged by its content
// instead; when it changed, changedAt gets the time of the check.
bool CheckMonitoredUrl(RunContext& run, const std::string& url, long long storedModified,
                       ContentCheck* content = nullptr, long long* changedAt = nullptr);

// What the header block of a saved response (its first 65535 bytes) says: its first line,
// the time of its last Last-Modified line (seconds since 1970, GMT; none when that line
// holds no date or there is none), the value of its last Location line (and whether that
// line was longer than a header line is kept) and where its body begins (npos when no
// empty line ends the block there). Empty when the file cannot be read.
struct ResponseHead {
  std::string statusLine;
  std::optional<long long> lastModified;
  std::string location;
  bool locationCut = false;
  size_t bodyStart = std::string::npos;
};
ResponseHead ReadResponseHead(const std::string& pagePath);

// Seconds since 1970 of an HTTP date (upper-cased): the RFC 1123, RFC 850 and asctime
// forms, taken as GMT unless a zone says otherwise; a two-digit year is taken in the
// century that puts it no more than 50 years after the current year. A date before 1970
// gives a negative time. None when the text cannot be read as a date.
std::optional<long long> ParseHttpDate(const std::string& text);
