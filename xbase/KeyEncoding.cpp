// Numeric and date key encoding.
#include "xbase/KeyEncoding.h"

#include <cstdio>
#include <cstring>

namespace xbase {

std::string EncodeNumericKey(double value) {
  // The comparison treats -0 as equal to 0, so the assignment replaces its sign bit, which would
  // otherwise send it down the negative branch below.
  if (value == 0) value = 0;  // -0 and +0 give one key
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // 1.0 is 3FF0000000000000 and becomes BFF0000000000000; -1.0 is BFF0000000000000 and becomes
  // 400FFFFFFFFFFFFF, which sorts below it.
  if (bits >> 63)
    bits = ~bits;
  else
    bits |= uint64_t{1} << 63;
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  return key;
}

bool DecodeNumericKey(std::string_view key, double* value) {
  if (key.size() != 8) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
  // A set top bit marks a key made from zero or a positive value, the reverse of the sign bit in a
  // double.
  if (bits >> 63)
    bits &= ~(uint64_t{1} << 63);
  else
    bits = ~bits;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

long JulianDay(int year, int month, int day) {
  // Fliegel and Van Flandern's integer form.
  long a = (14 - month) / 12;
  long y = year + 4800 - a;
  long m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

long JulianDayOfText(std::string_view text) {
  if (text.size() < 8) return 0;
  int parts[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    parts[i] = text[i] - '0';
  }
  int year = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
  int month = parts[4] * 10 + parts[5];
  int day = parts[6] * 10 + parts[7];
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return JulianDay(year, month, day);
}

std::string TextOfJulianDay(long jd) {
  if (jd <= 0) return std::string(8, ' ');
  long l = jd + 68569;
  long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  long j = 80 * l / 2447;
  long day = l - 2447 * j / 80;
  l = j / 11;
  long month = j + 2 - 12 * l;
  long year = 100 * (n - 49) + i + l;
  // Refusing years that do not fit four digits keeps the result at eight bytes.
  if (year < 0 || year > 9999) return std::string(8, ' ');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", year, month, day);
  return std::string(buf, 8);
}

int BitLength(uint64_t value) {
  int n = 0;
  while (value) {
    ++n;
    value >>= 1;
  }
  return n;
}

}  // namespace xbase
