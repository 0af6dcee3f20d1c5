// The memory the engine keeps of index files in all: every open index file's page cache,
// and the keys an index build sorts in memory, draw on one budget of the process, so that
// a table's caches, a report's temporary index and a rebuild together stay within it
// however many index files are open. Memory is taken as pages are read (and keys added),
// not when a file opens, and given back when its cache or sort goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xbase {

constexpr uint64_t kDefaultCacheBudget = uint64_t{256} << 20;

// The budget in bytes (the program sets it from its settings before it opens a table).
// A smaller one than the memory in use takes no memory back: caches stop growing and
// reuse what they hold.
void SetCacheBudget(uint64_t bytes);
uint64_t CacheBudget();

// The accounting behind the budget, for the caches and the sorter.
namespace budget {

// Takes bytes when they fit in what is left of the budget, or at any rate when always
// (the little every cache or sort needs to work at all); false when not taken.
bool Take(size_t bytes, bool always);
void Give(size_t bytes);
// Bytes taken now, by every cache and sort of the process.
uint64_t InUse();

}  // namespace budget

}  // namespace xbase
