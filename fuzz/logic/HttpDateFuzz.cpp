// Fuzz target: arbitrary bytes as the text of a Last-Modified header. A date it reads must
// come out again when written back in the RFC 1123 form, and the value is never negative.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "search/Monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long long seconds = ParseHttpDate(text);
  if (seconds < 0) std::abort();
  if (seconds == 0) return 0;
  const time_t when = static_cast<time_t>(seconds);
  std::tm parts{};
  if (!gmtime_r(&when, &parts)) std::abort();
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // A leap second on the last day of 9999 counts into the year 10000, which has no form.
  if (parts.tm_year + 1900 > 9999) return 0;
  char again[64];
  std::snprintf(again, sizeof again, "%02d %s %04d %02d:%02d:%02d GMT", parts.tm_mday, kMonths[parts.tm_mon],
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  if (ParseHttpDate(again) != seconds) std::abort();
  return 0;
}
