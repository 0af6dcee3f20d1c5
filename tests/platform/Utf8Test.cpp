// Byte limits on UTF-8 text and the case-insensitive comparisons.
#include <gtest/gtest.h>

#include "platform/Utf8.h"

namespace {

using namespace platform;

TEST(Utf8, CutNeverSplitsASequence) {
  struct CutCase {
    const char* text;
    size_t max;
    const char* expected;
  };
  const CutCase cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\xC3\xA9", 2, "a"},  // two-byte sequence does not fit
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},  // three-byte sequences
      {"\xF0\x9F\x98\x80x", 3, ""},                     // four-byte sequence
      {"a\xE9z", 2, "a\xE9"},                           // a Latin-1 byte counts as one character
      {"\x80\x80\x80", 2, "\x80\x80"},                  // stray continuation bytes are single characters
      {"a\xC3", 1, "a"},                                // truncated sequence at the end
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CutUtf8(c.text, c.max), c.expected);
  }
}

TEST(Utf8, ComparesIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoringCase("Cars", "cARS"));
  EXPECT_FALSE(EqualsIgnoringCase("Cars", "Car"));
  EXPECT_TRUE(StartsWithIgnoringCase("Cars and vans", "CARS "));
  EXPECT_FALSE(StartsWithIgnoringCase("Car", "Cars"));
  EXPECT_EQ(CompareIgnoringCase("abc", "ABC"), 0);
  EXPECT_LT(CompareIgnoringCase("abc", "ABD"), 0);
  EXPECT_LT(CompareIgnoringCase("ab", "ABC"), 0);
  EXPECT_LT(CompareIgnoringCase("A_", "az"), 0);     // punctuation before letters
  EXPECT_GT(CompareIgnoringCase("a\xE9", "az"), 0);  // bytes compare unsigned
}

}  // namespace
