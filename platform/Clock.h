// The clock seam: the program's notion of "now", which tests can pin.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t Now();

// Replaces the clock (tests); an empty function restores the system clock.
void SetClockForTesting(std::function<int64_t()> clock);

}  // namespace platform
