// Fuzz target: arbitrary bytes as the text of a Last-Modified header. A date it reads (one
// before 1970 as a negative time) must come out again when written back in the RFC 1123
// form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "search/Monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<long long> seconds = ParseHttpDate(text);
  if (!seconds) return 0;
  const time_t when = static_cast<time_t>(*seconds);
  std::tm parts{};
  if (!gmtime_r(&when, &parts)) std::abort();
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // A zone's offset or a leap second can move a date of the year 0 or 9999 into a year that
  // has no four-digit form.
  if (parts.tm_year + 1900 < 0 || parts.tm_year + 1900 > 9999) return 0;
  char again[64];
  std::snprintf(again, sizeof again, "%02d %s %04d %02d:%02d:%02d GMT", parts.tm_mday, kMonths[parts.tm_mon],
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  if (ParseHttpDate(again) != seconds) std::abort();
  return 0;
}
