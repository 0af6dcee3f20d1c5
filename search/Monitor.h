// Watching a monitored result's page: fetch it, read the Last-Modified header of the
// response and tell whether the page is newer than the time stored with the result.
// Nothing is changed in the results table here.
#pragma once

#include <cstddef>
#include <cstdint>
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
// true exactly when the page is newer. Shows "Monitor: Newer", "Monitor: Same" or "Monitor:
// Older"; false, with an ERROR line in the run's log, when the host cannot be reached or
// the response has no usable Last-Modified. Given content, and with the content watch on
// (search/ContentWatch.h), a response without a usable Last-Modified is judged by its
// content instead.
bool CheckMonitoredUrl(RunContext& run, const std::string& url, long long storedModified,
                       ContentCheck* content = nullptr);

// The Last-Modified time (seconds since 1970, GMT) in the header block of a saved
// response (its first 65535 bytes); 0 when there is none or the file cannot be read.
long long ReadLastModified(const std::string& pagePath);

// The line at position of text (ended by CR, LF, CR LF, a zero byte or the end; at most
// 1023 bytes kept); position is moved past the line and its ending.
std::string ReadHeaderLine(const char* text, size_t length, size_t& position);

// Seconds since 1970 of an HTTP date (upper-cased): the RFC 1123, RFC 850 and asctime
// forms, taken as GMT; a two-digit year is taken in the century that puts it no more
// than 50 years after the current year. 0 when the text cannot be read as a date.
long long ParseHttpDate(const std::string& text);
