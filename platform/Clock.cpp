// The program's clock: the system time, or a function a test put in its place.
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
// Gives the current time from a replaceable function guarded by a mutex, or from the system clock
// when none is set, and formats times as local text.
std::mutex g_clockMutex;
std::function<int64_t()>& TestClock() {
  static std::function<int64_t()> clock;
  return clock;
}
}  // namespace

int64_t Now() {
  std::function<int64_t()> clock;
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    clock = TestClock();
  }
  // The copy is called after the lock is released, so a clock function may itself use Now without
  // a deadlock.
  if (clock) return clock();
  return static_cast<int64_t>(std::time(nullptr));
}

void SetClockForTesting(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  TestClock() = std::move(clock);
}

std::string FormatLocalDateTime(int64_t when) {
  std::time_t time = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&time, &local);
  char stamp[32];
  // tm_mon counts from 0 and tm_year from 1900: a year of 2005 is stored as 105 and prints as 05.
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace platform
