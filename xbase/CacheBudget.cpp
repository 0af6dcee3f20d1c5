// The process's budget for index pages and in-memory sorts.
#include "xbase/CacheBudget.h"

#include <atomic>

namespace xbase {

namespace {
std::atomic<uint64_t> g_budget{kDefaultCacheBudget};
std::atomic<uint64_t> g_inUse{0};
}  // namespace

void SetCacheBudget(uint64_t bytes) { g_budget.store(bytes, std::memory_order_relaxed); }

uint64_t CacheBudget() { return g_budget.load(std::memory_order_relaxed); }

namespace budget {

bool Take(size_t bytes, bool always) {
  uint64_t used = g_inUse.load(std::memory_order_relaxed);
  for (;;) {
    if (!always && used + bytes > CacheBudget()) return false;
    if (g_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed)) return true;
  }
}

void Give(size_t bytes) { g_inUse.fetch_sub(bytes, std::memory_order_relaxed); }

uint64_t InUse() { return g_inUse.load(std::memory_order_relaxed); }

}  // namespace budget

}  // namespace xbase
