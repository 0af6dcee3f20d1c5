// Sorts the (key, record number) pairs of one tag for a bulk build in bounded memory:
// pairs gather in memory up to a budget, full batches are sorted and spilled to an
// unnamed temporary file, and the sorted batches are merged as the build reads them.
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
  // budgetBytes bounds the keys held in memory at once.
  KeySorter(int keyLength, bool unique, size_t budgetBytes = kDefaultBudget);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Adds a pair; key must be keyLength bytes.
  Status Add(std::string_view key, uint32_t record);
  // Ends the adding; Next then gives the pairs in order.
  Status Finish();
  // The next pair, or *done when there is none left. key stays valid until the next call.
  Status Next(std::string_view* key, uint32_t* record, bool* done);
  uint32_t LargestRecord() const { return m_largest; }

  static constexpr size_t kDefaultBudget = size_t{64} << 20;

 private:
  struct Run {
    uint64_t start = 0;  // byte offset in the spill file
    uint64_t count = 0;  // pairs in the run
    uint64_t taken = 0;  // pairs read so far
    std::vector<char> buffer;
    size_t at = 0;    // next pair in buffer
    size_t held = 0;  // pairs in buffer
  };
  void SortBatch();
  Status Spill();
  Status Refill(Run* run);
  bool Less(size_t a, size_t b) const;
  const char* Head(size_t run) const;

  size_t m_keyLength;
  size_t m_pairSize;
  bool m_unique;
  size_t m_budget;
  uint32_t m_largest = 0;
  // The batch in memory.
  std::string m_keys;
  std::vector<uint32_t> m_records;
  std::vector<uint32_t> m_order;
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
