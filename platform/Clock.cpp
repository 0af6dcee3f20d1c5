// The program's clock: the system time, or a function a test put in its place.
#include "platform/Clock.h"

#include <ctime>
#include <mutex>

namespace platform {

namespace {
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
  if (clock) return clock();
  return static_cast<int64_t>(std::time(nullptr));
}

void SetClockForTesting(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  TestClock() = std::move(clock);
}

}  // namespace platform
