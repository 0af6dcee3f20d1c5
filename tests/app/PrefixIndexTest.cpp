// The index of the duplicate tests answers exactly as a plain sorted list of the texts
// would, over texts that share long beginnings, across many blocks, with removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/PrefixIndex.h"

namespace {

// The answer of a sorted list: the first text not below prefix begins with it.
bool ReferenceAnswer(const std::multiset<std::string>& texts, const std::string& prefix) {
  auto at = texts.lower_bound(prefix);
  return at != texts.end() && at->compare(0, prefix.size(), prefix) == 0;
}

TEST(PrefixIndex, SmallCases) {
  app::PrefixIndex index;
  EXPECT_FALSE(index.AnyBeginsWith(""));
  EXPECT_FALSE(index.AnyBeginsWith("a"));
  for (const char* text : {"http://b/x", "http://a/", "river cloud 7 tools", ""}) index.Insert(text);
  struct Case {
    const char* prefix;
    bool found;
  } cases[] = {
      {"", true},
      {"http://", true},
      {"http://a/", true},
      {"http://a/x", false},
      {"http://b/", true},
      {"http://b/x", true},
      {"http://b/xy", false},
      {"river cloud 7", true},
      {"river cloud 8", false},
      {"s", false},
      {"\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(index.AnyBeginsWith(c.prefix), c.found) << c.prefix;
  EXPECT_TRUE(index.Remove("http://b/x"));
  EXPECT_FALSE(index.Remove("http://b/x"));
  EXPECT_FALSE(index.AnyBeginsWith("http://b"));
  EXPECT_EQ(index.Size(), 3u);
  index.Clear();
  EXPECT_FALSE(index.AnyBeginsWith(""));
}

// Thousands of addresses of a few sites, added in random order with repeats, some removed:
// every answer matches the sorted list's.
TEST(PrefixIndex, AgreesWithASortedListOverManyBlocks) {
  std::mt19937 random(7);
  const char* sites[] = {"http://www.river.example.com/", "http://www.river.example.org/", "http://www.r/"};
  auto text = [&] {
    std::string t = sites[random() % 3] + std::to_string(random() % 3000);
    if (random() % 4 == 0) t += "/page-" + std::to_string(random() % 50);
    return t;
  };
  app::PrefixIndex index;
  std::multiset<std::string> reference;
  std::vector<std::string> added;
  for (int i = 0; i < 20000; ++i) {
    const std::string t = text();
    const app::PrefixIndex::Place place = index.Find(t);
    EXPECT_EQ(index.BeginsAt(place, t), ReferenceAnswer(reference, t)) << t;
    index.InsertAt(place, t);
    reference.insert(t);
    added.push_back(t);
    if (i % 7 == 0) {
      const std::string gone = added[random() % added.size()];
      EXPECT_EQ(index.Remove(gone), reference.count(gone) > 0) << gone;
      if (auto at = reference.find(gone); at != reference.end()) reference.erase(at);
    }
  }
  EXPECT_EQ(index.Size(), reference.size());
  for (int i = 0; i < 20000; ++i) {
    std::string probe = text();
    probe.resize(random() % (probe.size() + 1));
    EXPECT_EQ(index.AnyBeginsWith(probe), ReferenceAnswer(reference, probe)) << probe;
  }
  // Emptied entry by entry, it answers no to everything.
  for (const std::string& t : std::vector<std::string>(reference.begin(), reference.end()))
    ASSERT_TRUE(index.Remove(t)) << t;
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_FALSE(index.AnyBeginsWith("http"));
}

}  // namespace
