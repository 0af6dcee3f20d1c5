// Sorts the (key, record number) pairs of one tag for a bulk build in bounded memory:
// pairs gather in memory up to a budget, full batches are sorted and spilled to an
// unnamed temporary file, and the sorted batches are merged as the build reads them; the
// pairs that fit are sorted in memory alone. The budget is the engine's (CacheBudget.h),
// shared with the index pages cached, with a floor every sort may use; or one of its own.
// A batch is sorted eight key bytes at a time: the pairs by those bytes as one integer,
// then each run of equal ones by the next eight, so keys with a long common start (one
// subject) cost no byte-by-byte comparisons of it.
// Order: key bytes (unsigned), then record number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

class KeySorter {
 public:
  // keyLength bytes per key; unique keeps only the first (lowest record) of equal keys;
  // budgetBytes bounds the memory of a batch (kDefaultBudget: the engine's budget).
  KeySorter(int keyLength, bool unique, size_t budgetBytes = kDefaultBudget);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Adds a pair; key must be keyLength bytes.
  Status Add(std::string_view key, uint32_t record);
  // About how many pairs will be added: the batch takes room for them at once (within the
  // budget) rather than doubling towards them, each doubling copying what it holds.
  void Expect(size_t pairs) { m_expected = pairs; }
  // Ends the adding; Next then gives the pairs in order.
  Status Finish();
  // The next pair, or *done when there is none left. key stays valid until the next call.
  Status Next(std::string_view* key, uint32_t* record, bool* done);
  uint32_t LargestRecord() const { return m_largest; }

  static constexpr size_t kDefaultBudget = 0;
  // What a sort may hold beyond the engine's budget when the caches have spent it.
  static constexpr size_t kFloor = size_t{16} << 20;

 private:
  struct Run {
    uint64_t start = 0;  // byte offset in the spill file
    uint64_t count = 0;  // pairs in the run
    uint64_t taken = 0;  // pairs read so far
    std::vector<char> buffer;
    size_t at = 0;    // next pair in buffer
    size_t held = 0;  // pairs in buffer
  };
  struct Item {
    uint64_t word;  // eight key bytes from the depth being sorted, as a big-endian integer
    uint32_t pair;  // the pair's place in the batch
  };
  // Room for more pairs in the batch; false when the budget gives none.
  bool MakeRoom();
  void ReleaseBatch();
  void SortBatch();
  // Sorts items (pairs equal in their first depth key bytes) from depth on.
  void SortFrom(Item* first, Item* last, size_t depth);
  Status Spill();
  Status Refill(Run* run);
  bool Less(size_t a, size_t b) const;
  const char* Head(size_t run) const;

  size_t m_keyLength;
  size_t m_pairSize;
  bool m_unique;
  size_t m_budget;    // 0: the engine's
  size_t m_pairCost;  // bytes a pair of the batch takes, sorting included
  size_t m_room = 0;  // pairs the batch has memory for
  size_t m_expected = 0;
  size_t m_taken = 0;  // bytes taken from the engine's budget
  uint32_t m_largest = 0;
  // The batch in memory.
  std::string m_keys;
  std::vector<uint32_t> m_records;
  std::vector<uint32_t> m_order;
  std::vector<Item> m_items;
  size_t m_next = 0;
  // Spilled runs and the merge over them.
  PosixFile m_spill;  // opened at the first spill
  uint64_t m_spillEnd = 0;
  std::vector<Run> m_runs;
  std::vector<size_t> m_heap;  // runs with pairs left, smallest head first
  bool m_merging = false;
  std::string m_last;
  bool m_haveLast = false;
  std::string m_current;
};

}  // namespace xbase
