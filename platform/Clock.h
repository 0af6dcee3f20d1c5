// The clock seam: the program's notion of "now", which tests can pin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t Now();

// Replaces the clock (tests); an empty function restores the system clock.
void SetClockForTesting(std::function<int64_t()> clock);

// "MM/DD/YY HH:MM:SS" in local time, every number two digits (12/22/96 00:44:39).
std::string FormatLocalDateTime(int64_t when);

}  // namespace platform
