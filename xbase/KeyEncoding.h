// Key bytes of numeric and date values as compound indexes store them, and the date
// arithmetic behind them.
//
// A numeric key is the IEEE-754 double written big-endian, with the sign bit set for
// zero and positive values and all 64 bits inverted for negative ones, so that plain
// unsigned byte order equals numeric order. A date key is the numeric key of the date's
// Julian day number (2000-01-01 = 2451545); an empty date is day 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

constexpr int kNumericKeyLength = 8;

std::string EncodeNumericKey(double value);
// Decodes 8 key bytes; false when key is not 8 bytes long.
bool DecodeNumericKey(std::string_view key, double* value);

// Julian day number of a proleptic Gregorian date.
long JulianDay(int year, int month, int day);
// Julian day of "YYYYMMDD" text; 0 for blank or malformed text.
long JulianDayOfText(std::string_view yyyymmdd);
// "YYYYMMDD" of a Julian day number; eight blanks for day 0 or less.
std::string TextOfJulianDay(long julianDay);

// Number of bits needed to hold value (0 for 0).
int BitLength(uint64_t value);

}  // namespace xbase
