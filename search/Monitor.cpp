// Watching a monitored result's page: the address split, the fetch, and the reading of the
// response's Last-Modified date in its three HTTP forms.
#include "search/Monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "search/ContentWatch.h"
#include "search/HttpClient.h"
#include "search/HttpResponse.h"
#include "search/Log.h"
#include "search/RunContext.h"
#include "search/SecureConnection.h"

namespace {

constexpr size_t kSchemeRoom = 10;
constexpr size_t kHeaderRoom = 65535;
constexpr uint16_t kHttpPort = 80;
constexpr std::string_view kLastModified = "LAST-MODIFIED: ";

// The leading decimal digits of text as a port; 0 when there are none or the number does
// not fit a port (a connection to port 0 then fails with its error line).
uint16_t ReadPort(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 65535) return 0;
  }
  return static_cast<uint16_t>(value);
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), for any year.
long long DaysFromCivil(long long year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153LL * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The calendar year (GMT) of a time in seconds since 1970.
long long CivilYearOf(long long seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm parts{};
  return gmtime_r(&when, &parts) ? parts.tm_year + 1900LL : 1970;
}

bool IsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(long long year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int DigitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// 1 to 12 for a month's three-letter abbreviation, else 0.
int MonthOf(std::string_view word) {
  static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int i = 0; i < 12; ++i)
    if (word == kMonths[i]) return i + 1;
  return 0;
}

bool IsWeekday(std::string_view word) {
  static constexpr std::string_view kDays[] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                               "FRIDAY", "SATURDAY", "SUNDAY"};
  for (std::string_view day : kDays)
    if (word == day || word == day.substr(0, 3)) return true;
  return false;
}

// The names of GMT itself, alone or before an offset.
constexpr std::string_view kGmtNames[] = {"GMT", "UTC", "UT"};
bool IsGmtName(std::string_view word) {
  return std::find(std::begin(kGmtNames), std::end(kGmtNames), word) != std::end(kGmtNames);
}

// The offset from GMT in seconds of a zone word: GMT, UTC, UT and Z, the North American
// names of the older mail dates, numeric offsets +HHMM, -HHMM, +HH:MM, and GMT, UTC or UT
// followed by such an offset. False for a word that is none of them.
bool ReadZone(std::string_view word, long long& offset) {
  static constexpr struct {
    std::string_view name;
    int hours;
  } kNames[] = {{"GMT", 0},  {"UTC", 0},  {"UT", 0},   {"Z", 0},    {"EST", -5}, {"EDT", -4},
                {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& zone : kNames) {
    if (word == zone.name) {
      offset = zone.hours * 3600LL;
      return true;
    }
  }
  // GMT, UTC or UT with an offset after it ("GMT+00:00", "UTC-0500"), as some servers write
  // the zone.
  for (std::string_view name : kGmtNames) {
    if (word.size() > name.size() && word.substr(0, name.size()) == name &&
        (word[name.size()] == '+' || word[name.size()] == '-'))
      return ReadZone(word.substr(name.size()), offset);
  }
  if (word.size() < 5 || (word[0] != '+' && word[0] != '-')) return false;
  std::string_view digits = word.substr(1);
  std::string_view hours = digits.substr(0, 2);
  std::string_view minutes = digits.size() == 5 && digits[2] == ':' ? digits.substr(3) : digits.substr(2);
  if ((digits.size() != 4 && digits.size() != 5) || !IsDigits(hours) || !IsDigits(minutes) ||
      minutes.size() != 2)
    return false;
  if (DigitsValue(hours) > 23 || DigitsValue(minutes) > 59) return false;
  offset = (DigitsValue(hours) * 3600LL + DigitsValue(minutes) * 60LL) * (word[0] == '-' ? -1 : 1);
  return true;
}

// A day of month of one or two digits (the range is checked with the month).
bool ReadDay(std::string_view text, int& day) {
  if (text.size() > 2 || !IsDigits(text)) return false;
  day = DigitsValue(text);
  return true;
}

// HH:MM:SS or HH:MM, each part one or two digits, in range (a leap second 60 is allowed).
bool ReadTime(std::string_view text, int& hour, int& minute, int& second) {
  int parts[3] = {};
  const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ':')) + 1;
  if (count != 2 && count != 3) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t colon = i + 1 < count ? text.find(':') : text.size();
    const std::string_view part = text.substr(0, colon);
    if (part.size() > 2 || !IsDigits(part)) return false;
    parts[i] = DigitsValue(part);
    text.remove_prefix(i + 1 < count ? colon + 1 : colon);
  }
  hour = parts[0];
  minute = parts[1];
  second = parts[2];
  return hour <= 23 && minute <= 59 && second <= 60;
}

// A four-digit year as written; a two-digit year in the latest century that puts it no
// more than 50 years after the current year.
bool ReadYear(std::string_view text, long long& year) {
  if (!IsDigits(text)) return false;
  if (text.size() == 4) {
    year = DigitsValue(text);
    return true;
  }
  if (text.size() != 2) return false;
  const long long limit = CivilYearOf(platform::Now()) + 50;
  const long long twoDigits = DigitsValue(text);
  year = limit - ((limit - twoDigits) % 100 + 100) % 100;
  return true;
}

// The words of a date text: separated by blanks, tabs, commas and the dashes of the RFC 850
// form. A dash after a blank and before a digit begins a word of its own (a zone "-0500"),
// and one after a zone name and before a digit stays in its word ("GMT-05:00").
std::vector<std::string_view> DateWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (at < text.size()) {
    auto separator = [&](char c) { return blank(c) || c == '-'; };
    while (at < text.size() && separator(text[at])) {
      const bool signedNumber = text[at] == '-' && (at == 0 || blank(text[at - 1])) && at + 1 < text.size() &&
                                text[at + 1] >= '0' && text[at + 1] <= '9';
      if (signedNumber) break;
      ++at;
    }
    if (at < text.size() && text[at] == '-') {
      const size_t begin = at++;
      while (at < text.size() && !separator(text[at])) ++at;
      words.push_back(text.substr(begin, at - begin));
      continue;
    }
    const size_t begin = at;
    for (; at < text.size(); ++at) {
      if (!separator(text[at])) continue;
      // The offset of a zone name ("UTC-0500") stays in its word.
      const std::string_view word = text.substr(begin, at - begin);
      const bool zoneOffset = text[at] == '-' && IsGmtName(word) && at + 1 < text.size() &&
                              text[at + 1] >= '0' && text[at + 1] <= '9';
      if (!zoneOffset) break;
    }
    if (at > begin) words.push_back(text.substr(begin, at - begin));
  }
  return words;
}

}  // namespace

std::string UrlParts::RequestPath() const { return directory + "/" + file; }

bool SplitUrl(const std::string& url, UrlParts& parts) {
  parts = UrlParts();
  std::string text = url;
  for (char& c : text)
    if (c == '\\') c = '/';
  std::string_view rest = text;
  const size_t slashes = rest.find("//");
  if (slashes != std::string_view::npos) {
    if (slashes > kSchemeRoom) return false;
    parts.scheme = std::string(rest.substr(0, slashes));
    rest.remove_prefix(slashes + 2);
    if (IsSecureScheme(parts.scheme)) parts.port = kHttpsPort;
  }
  std::string_view path = rest;
  const size_t slash = rest.find('/');
  if (slash != std::string_view::npos) {
    std::string_view host = rest.substr(0, slash);
    path = rest.substr(slash + 1);
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      parts.port = ReadPort(host.substr(colon + 1));
      host = host.substr(0, colon);
    }
    parts.host = std::string(host);
  }
  const size_t last = path.rfind('/');
  if (last != std::string_view::npos) {
    parts.directory = "/" + std::string(path.substr(0, last));
    parts.file = std::string(path.substr(last + 1));
  } else {
    parts.file = std::string(path);
  }
  if (parts.file.empty()) parts.file = "index.html";
  return true;
}

ResponseHead ReadResponseHead(const std::string& pagePath) {
  ResponseHead head;
  const int fd = ::open(pagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return head;
  std::string data(kHeaderRoom, '\0');
  size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);

  head.bodyStart = HeaderBlockEnd(data.data(), filled);
  size_t position = 0;
  for (bool first = true;; first = false) {
    const size_t begin = position;
    std::string line = ReadHeaderLine(data.data(), filled, position);
    if (line.empty()) break;
    if (first) head.statusLine = line;
    if (HeaderValue(line, "Location", head.location)) {
      size_t end = begin;
      while (end < filled && data[end] != '\r' && data[end] != '\n' && data[end] != '\0') ++end;
      head.locationCut = end - begin > line.size();
    }
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const size_t at = line.find(kLastModified);
    if (at != std::string::npos) head.lastModified = ParseHttpDate(line.substr(at + kLastModified.size()));
  }
  return head;
}

std::optional<long long> ParseHttpDate(const std::string& text) {
  std::vector<std::string_view> words = DateWords(text);
  size_t i = 0;
  if (i < words.size() && IsWeekday(words[i])) ++i;
  if (words.size() - i < 4) return std::nullopt;

  int day = 0, month = 0, hour = 0, minute = 0, second = 0;
  long long year = 0;
  if ((month = MonthOf(words[i])) != 0) {
    // asctime: NOV  6 08:49:37 1994
    if (!ReadDay(words[i + 1], day) || !ReadTime(words[i + 2], hour, minute, second) ||
        words[i + 3].size() != 4 || !ReadYear(words[i + 3], year))
      return std::nullopt;
  } else {
    // RFC 1123 (06 NOV 1994 08:49:37) and RFC 850 (06-NOV-94 08:49:37)
    if (!ReadDay(words[i], day) || (month = MonthOf(words[i + 1])) == 0 || !ReadYear(words[i + 2], year) ||
        !ReadTime(words[i + 3], hour, minute, second))
      return std::nullopt;
  }
  i += 4;
  // A zone, when there is one, may be followed by words of the server's own (a zone's name
  // in parentheses); without one, nothing may follow the time.
  long long offset = 0;
  if (i < words.size() && !ReadZone(words[i], offset)) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  const long long seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600LL + minute * 60LL + second;
  // Local time minus its offset is GMT; a moment before 1970 is a negative time.
  return seconds - offset;
}

bool CheckMonitoredUrl(RunContext& run, const std::string& url, long long storedModified,
                       ContentCheck* content, long long* changedAt) {
  UrlParts parts;
  if (!SplitUrl(url, parts)) return false;

  const bool secure = IsSecureScheme(parts.scheme);
  const int socket = OpenConnection(run, parts.host, parts.port, secure);
  if (socket < 0) {
    // A handshake ended by Stop Search says nothing about the host.
    if (secure && run.StopRequested()) return false;
    WriteLog(run.log,
             "Watching: Could not connect to host: " + parts.host + "  Port: " + std::to_string(parts.port),
             kLogError);
    return false;
  }
  // Another port than the scheme's own travels with the host, so the Host line (and the
  // gateway form) name the server that was really asked.
  const uint16_t ownPort = secure ? kHttpsPort : kHttpPort;
  const std::string server =
      parts.port == ownPort ? parts.host : parts.host + ":" + std::to_string(parts.port);
  const std::string pagePath = TempPageFilePath();
  if (pagePath.empty()) {
    CloseConnection(socket);
    WriteLog(run.log, "Error occurred opening file ~ZV0001.TMP (no temporary directory)  Query: " + url,
             kLogError);
    return false;
  }
  int page = SendRequest(run, secure ? "https" : "http", server, socket, "GET", parts.RequestPath(), nullptr,
                         pagePath);
  if (page <= 0) {
    CloseConnection(socket);
    return false;
  }
  long total = 0;
  SetStatusText("Monitor - Bytes: 0");
  long received;
  while ((received = ReceiveChunk(run, socket, page)) > 0) {
    total += received;
    SetStatusText("Monitor - Bytes: " + std::to_string(total));
    // A page that keeps streaming must not hold the window or Stop back.
    platform::DispatchPendingMessagesIfDue();
  }
  CloseConnection(socket);
  // A fetch cut short by Stop Search says nothing about the server.
  if (run.StopRequested()) return false;

  const ResponseHead head = ReadResponseHead(pagePath);
  std::string status;
  const int code = StatusCodeOf(head.statusLine, &status);
  if (code != 0 && (code < 200 || code > 299)) {
    // An error page (or a redirection) says nothing about the page watched.
    WriteLog(run.log, "Result not monitored. Server answered " + status + " for URL: " + url, kLogError);
    return false;
  }
  if (!head.lastModified) {
    if (content && ContentWatchOn()) {
      if (!JudgeContent(run, url, pagePath, received == 0, *content)) return false;
      if (changedAt) *changedAt = platform::Now();
      return true;
    }
    WriteLog(run.log, "Result not monitored. Server does not support Last-Modified for URL: " + url,
             kLogError);
    return false;
  }
  const long long modified = *head.lastModified;
  if (modified > storedModified) {
    SetStatusText("Monitor: Newer");
    if (changedAt) *changedAt = modified;
    return true;
  }
  SetStatusText(modified == storedModified ? "Monitor: Same" : "Monitor: Older");
  return false;
}
