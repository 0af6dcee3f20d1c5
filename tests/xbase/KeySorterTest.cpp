// The bulk-build sort: with a budget small enough to spill many batches, the merged
// output equals a plain sort, and unique keeps the lowest record of equal keys; a sort on
// the engine's budget, spent by others, goes on within its floor and gives it all back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xbase/CacheBudget.h"
#include "xbase/KeySorter.h"

namespace {

struct SortCase {
  const char* name;
  int keyLength;
  bool unique;
  size_t budget;
  int pairs;
};

// Every pair the sorter gives, in order.
std::vector<std::pair<std::string, uint32_t>> Drain(xbase::KeySorter& sorter) {
  std::vector<std::pair<std::string, uint32_t>> got;
  for (;;) {
    std::string_view key;
    uint32_t record = 0;
    bool done = false;
    if (!sorter.Next(&key, &record, &done).ok()) ADD_FAILURE() << "Next failed";
    if (done) break;
    got.emplace_back(std::string(key), record);
  }
  return got;
}

TEST(KeySorter, MergedBatchesEqualAPlainSort) {
  const SortCase kCases[] = {
      {"in memory", 6, false, xbase::KeySorter::kDefaultBudget, 3000},
      {"many batches", 6, false, 200, 3000},
      {"one pair per batch", 3, false, 1, 200},
      {"unique over batches", 2, true, 100, 3000},
      {"long keys", 240, false, 5000, 500},
      {"empty", 4, false, 10, 0},
  };
  for (const SortCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    xbase::KeySorter sorter(c.keyLength, c.unique, c.budget);
    std::vector<std::pair<std::string, uint32_t>> want;
    for (int i = 0; i < c.pairs; ++i) {
      std::string key(static_cast<size_t>(c.keyLength), ' ');
      for (char& ch : key) ch = "ab \xff"[rng() % 4];
      uint32_t record = static_cast<uint32_t>(i + 1);
      ASSERT_TRUE(sorter.Add(key, record).ok());
      want.emplace_back(key, record);
    }
    std::sort(want.begin(), want.end());
    if (c.unique) {
      std::vector<std::pair<std::string, uint32_t>> u;
      for (auto& w : want)
        if (u.empty() || u.back().first != w.first) u.push_back(w);
      want = u;
    }
    ASSERT_TRUE(sorter.Finish().ok());
    EXPECT_EQ(Drain(sorter), want);
  }
}

TEST(KeySorter, SortsWithinItsFloorWhenTheBudgetIsSpent) {
  const uint64_t before = xbase::CacheBudget();
  const uint64_t used = xbase::budget::InUse();
  xbase::SetCacheBudget(0);
  // More keys than the floor holds: a common start of 100 bytes, then a shuffled number,
  // with every tenth key twice.
  constexpr int kKeyLength = 200;
  const int pairs = static_cast<int>(xbase::KeySorter::kFloor / kKeyLength) + 5000;
  std::vector<std::pair<std::string, uint32_t>> want;
  {
    xbase::KeySorter sorter(kKeyLength, false);
    std::mt19937 rng(11);
    for (int i = 0; i < pairs; ++i) {
      std::string key(100, 'S');
      key += std::to_string(i % 10 == 0 ? i / 10 : rng() % 1000000);
      key.resize(kKeyLength, ' ');
      const uint32_t record = static_cast<uint32_t>(pairs - i);
      ASSERT_TRUE(sorter.Add(key, record).ok());
      want.emplace_back(key, record);
      ASSERT_LE(xbase::budget::InUse(), used + xbase::KeySorter::kFloor);
    }
    ASSERT_TRUE(sorter.Finish().ok());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Drain(sorter), want);
  }
  EXPECT_EQ(xbase::budget::InUse(), used);
  xbase::SetCacheBudget(before);
}

}  // namespace
