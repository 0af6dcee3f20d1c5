// The report's memory of written texts: a text is seen again only when it is the same
// text, byte for byte, however many texts came before and however alike they are.
#include <gtest/gtest.h>

#include <string>

#include "output/WrittenTexts.h"

namespace {

TEST(WrittenTexts, OnlyTheSameTextIsSeenAgain) {
  WrittenTexts texts;
  // Texts that begin or end alike, differ in letter case or by a NUL, and the empty text;
  // enough of them for the table and the arena to grow many times.
  auto text = [](int i) {
    std::string t = "http://www.example.com/" + std::to_string(i / 4);
    if (i % 4 == 1) t += '/';
    if (i % 4 == 2) t[0] = 'H';
    if (i % 4 == 3) t += std::string(1, '\0');
    return t;
  };
  EXPECT_FALSE(texts.Seen(""));
  for (int i = 0; i < 50000; ++i) ASSERT_FALSE(texts.Seen(text(i))) << i;
  for (int i = 0; i < 50000; ++i) ASSERT_TRUE(texts.Seen(text(i))) << i;
  EXPECT_TRUE(texts.Seen(""));
  EXPECT_FALSE(texts.Seen(std::string(300, 'x')));
  EXPECT_TRUE(texts.Seen(std::string(300, 'x')));
}

}  // namespace
