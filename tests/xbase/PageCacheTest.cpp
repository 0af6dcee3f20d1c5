// The bounded page cache: many more pages than it holds, read and written in random
// order, must give back what was last written and leave it all in the file after Flush;
// the caches of several files together hold no more than the engine's budget.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "xbase/CacheBudget.h"
#include "xbase/CdxNode.h"
#include "xbase/PageCache.h"
#include "xbase/PosixFile.h"

namespace {

TEST(PageCache, PagesSurviveEvictionAndReachTheFile) {
  const std::string path = testsupport::MakeTempDir("cache") + "/PAGES";
  constexpr uint32_t kPages = 300;
  testsupport::WriteFile(path, std::string(kPages * xbase::kPageSize, '\0'));
  xbase::PosixFile file;
  ASSERT_TRUE(file.Open(path).ok());
  xbase::PageCache cache(&file, 16);
  std::vector<std::vector<uint8_t>> want(kPages, std::vector<uint8_t>(xbase::kPageSize, 0));
  std::mt19937 rng(3);
  uint8_t page[xbase::kPageSize];
  for (int step = 0; step < 20000; ++step) {
    // Offsets that collide in the hash table's low bits as well as scattered ones.
    uint32_t index = rng() % 4 == 0 ? (rng() % 10) * 32 % kPages : rng() % kPages;
    uint32_t offset = index * xbase::kPageSize;
    switch (rng() % 4) {
      case 0: {
        std::memset(page, static_cast<int>(rng() & 0xFF), sizeof page);
        std::memcpy(page, &step, sizeof step);
        ASSERT_TRUE(cache.Write(offset, page).ok());
        want[index].assign(page, page + xbase::kPageSize);
        break;
      }
      case 1: {
        const uint8_t* seen = nullptr;
        ASSERT_TRUE(cache.Peek(offset, &seen).ok());
        ASSERT_EQ(0, std::memcmp(seen, want[index].data(), xbase::kPageSize))
            << "page " << index << " step " << step;
        break;
      }
      case 2:
        ASSERT_TRUE(cache.Read(offset, page).ok());
        ASSERT_EQ(0, std::memcmp(page, want[index].data(), xbase::kPageSize))
            << "page " << index << " step " << step;
        break;
      default:
        if (rng() % 50 == 0) {
          ASSERT_TRUE(cache.Flush().ok());
        }
    }
  }
  ASSERT_TRUE(cache.Flush().ok());
  std::string bytes = testsupport::ReadFile(path);
  ASSERT_EQ(bytes.size(), kPages * xbase::kPageSize);
  for (uint32_t i = 0; i < kPages; ++i)
    ASSERT_EQ(0, std::memcmp(bytes.data() + i * xbase::kPageSize, want[i].data(), xbase::kPageSize))
        << "page " << i;
  // After Clear every page comes from the file again.
  cache.Clear();
  for (uint32_t i = 0; i < kPages; i += 7) {
    ASSERT_TRUE(cache.Read(i * xbase::kPageSize, page).ok());
    ASSERT_EQ(0, std::memcmp(page, want[i].data(), xbase::kPageSize)) << "page " << i;
  }
}

TEST(PageCache, OpenCachesShareTheBudget) {
  const std::string dir = testsupport::MakeTempDir("cache-budget");
  constexpr uint32_t kPages = 3000;
  const uint64_t before = xbase::CacheBudget();
  const uint64_t used = xbase::budget::InUse();
  xbase::PosixFile files[3];
  std::vector<std::unique_ptr<xbase::PageCache>> caches;
  for (int f = 0; f < 3; ++f) {
    const std::string path = dir + "/F" + std::to_string(f);
    std::string bytes(kPages * xbase::kPageSize, '\0');
    for (uint32_t i = 0; i < kPages; ++i) bytes[i * xbase::kPageSize] = static_cast<char>('a' + (i + f) % 26);
    testsupport::WriteFile(path, bytes);
    ASSERT_TRUE(files[f].Open(path).ok());
    caches.push_back(std::make_unique<xbase::PageCache>(&files[f]));
  }
  EXPECT_EQ(caches[0]->BudgetTaken(), 0u) << "a cache takes nothing before it reads a page";
  const uint8_t* page = nullptr;
  ASSERT_TRUE(caches[0]->Peek(0, &page).ok());
  const size_t block = caches[0]->BudgetTaken();
  ASSERT_GT(block, 0u);
  // Room for four blocks besides what was in use; three files each read past it.
  xbase::SetCacheBudget(used + 4 * block);
  std::mt19937 rng(5);
  for (int step = 0; step < 30000; ++step) {
    const int f = static_cast<int>(rng() % 3);
    const uint32_t i = rng() % kPages;
    ASSERT_TRUE(caches[static_cast<size_t>(f)]->Peek(i * xbase::kPageSize, &page).ok());
    ASSERT_EQ(page[0], static_cast<uint8_t>('a' + (i + static_cast<uint32_t>(f)) % 26)) << "page " << i;
    ASSERT_LE(xbase::budget::InUse(), used + 4 * block);
  }
  size_t pages = 0;
  for (auto& cache : caches) {
    EXPECT_GT(cache->PageCount(), 0u);
    pages += cache->PageCount();
  }
  EXPECT_EQ(pages, 4 * xbase::PageCache::kBlockPages);
  // A cache that goes gives its share back for the others to grow into.
  caches[0].reset();
  for (uint32_t i = 0; i < kPages; ++i) ASSERT_TRUE(caches[1]->Peek(i * xbase::kPageSize, &page).ok());
  EXPECT_GT(caches[1]->PageCount() + caches[2]->PageCount(), pages - xbase::PageCache::kBlockPages);
  caches.clear();
  EXPECT_EQ(xbase::budget::InUse(), used);
  xbase::SetCacheBudget(before);
}

}  // namespace
