// 512-byte index pages kept in memory over one file, least recently used first out.
// Changed pages are written at Flush (or when pushed out). The cache grows as pages are
// read, a block of slots at a time taken from the process's budget (CacheBudget.h), which
// every open index file shares; once the budget is spent (or the cache's own capacity
// reached) it reuses its own slots, so the memory open indexes take does not grow with
// them. Every cache may hold one block whatever the budget.
//
// The pages sit in blocks of slots; an open-addressing table maps page offsets to slots
// and the slots form a doubly linked recency list by index, so a hit costs a multiply, a
// probe or two and no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

// What must happen before changed pages overwrite their file: the rollback journal saves
// the old images (Save, once for every range about to be written) and makes them durable
// (Seal, once before the writes).
class WriteGuard {
 public:
  virtual ~WriteGuard() = default;
  virtual Status Save(uint64_t offset, uint64_t size) = 0;
  virtual Status Seal() = 0;
};

class PageCache {
 public:
  // capacityPages bounds this cache besides the shared budget (at least 16 pages).
  explicit PageCache(PosixFile* file, size_t capacityPages = SIZE_MAX);
  ~PageCache();
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // Copies the page at offset (a multiple of 512) into out.
  Status Read(uint32_t offset, uint8_t* out);
  // Points *out at the cached page at offset; valid until the next call on the cache.
  Status Peek(uint32_t offset, const uint8_t** out);
  // Points *out at the page at offset as the file holds it (read when not cached), or sets
  // it to nullptr when the cached page is changed and not written yet.
  Status PeekClean(uint32_t offset, const uint8_t** out);
  // Replaces the page at offset; written to the file at Flush at the latest.
  Status Write(uint32_t offset, const uint8_t* in);
  // Writes every changed page, adjacent pages in one call.
  Status Flush();
  // Has the guard save the old images of every changed page, writing nothing yet.
  Status SaveDirty();
  // Forgets every page (changed ones too): used when another process changed the file.
  void Clear();
  // From now on (nullptr: no longer) every write of changed pages is guarded.
  void SetGuard(WriteGuard* guard) { m_guard = guard; }
  // Pages held now, and the bytes of the budget the cache has taken for them.
  size_t PageCount() const { return m_slots.size(); }
  size_t BudgetTaken() const { return m_taken; }

  // Slots are taken from the budget this many at a time.
  static constexpr size_t kBlockPages = 256;

 private:
  static constexpr int32_t kNone = -1;
  struct Slot {
    uint32_t offset = 0;
    bool dirty = false;
    int32_t newer = kNone;  // towards the most recently used
    int32_t older = kNone;
  };
  int32_t Find(uint32_t offset) const;
  // The changed pages in offset order, and the runs of adjacent ones among them.
  void DirtyRuns(std::vector<uint32_t>* dirty, std::vector<std::pair<size_t, size_t>>* runs);
  // A slot for a page not cached yet, pushing the least recently used page out when
  // the cache is full (written first when changed).
  Status Take(uint32_t offset, int32_t* slot);
  void Touch(int32_t slot);
  void Unlink(int32_t slot);
  void PushFront(int32_t slot);
  // One more block of slots, when the capacity and the budget allow it.
  bool Grow();
  void HashInsert(uint32_t offset, int32_t slot);
  void HashErase(uint32_t offset);
  size_t Home(uint32_t offset) const { return (static_cast<uint32_t>(offset >> 9) * 2654435761u) & m_mask; }
  uint8_t* Data(int32_t slot);

  PosixFile* m_file;
  WriteGuard* m_guard = nullptr;
  size_t m_capacity;
  std::vector<std::unique_ptr<uint8_t[]>> m_blocks;  // kBlockPages pages each
  size_t m_taken = 0;                                // bytes of the budget the blocks took
  std::vector<Slot> m_slots;                         // grows up to the slots of the blocks
  std::vector<int32_t> m_table;                      // slot per hash position, kNone when empty
  size_t m_mask = 0;
  int32_t m_newest = kNone;
  int32_t m_oldest = kNone;
  std::vector<uint32_t> m_dirty;  // offsets of changed pages, in no order
};

}  // namespace xbase
