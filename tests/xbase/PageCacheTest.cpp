// The bounded page cache: many more pages than it holds, read and written in random
// order, must give back what was last written and leave it all in the file after Flush.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/TestSupport.h"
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

}  // namespace
