// A small cache of a table's records, in blocks of consecutive records, so that a walk in
// a tag's order (which meets the records in no order of the file) reads each block from the
// file once rather than each record on its own, and a walk in record order reads many
// blocks in one call. The cache knows nothing of locks: its owner says when its blocks
// may no longer agree with the file (Clear), and reads through it only while they do.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

class RecordCache {
 public:
  // Bytes of records the cache holds at most; its memory is taken as blocks are filled.
  static constexpr size_t kCapacityBytes = size_t{16} << 20;

  // The table's layout (the first record at headerLength); forgets every block.
  void SetLayout(uint64_t headerLength, uint32_t recordLength);
  // Forgets every block.
  void Clear();
  // Whether reading whole blocks pays for a table of count records: when a good part of
  // it fits, later reads find their record read already.
  bool WorthFilling(uint32_t count) const {
    return static_cast<uint64_t>(count) * m_recordLength <= 4 * static_cast<uint64_t>(kCapacityBytes);
  }
  // The record's bytes when its block is cached, else nullptr.
  const char* Find(uint32_t recno) const {
    if (!m_data) return nullptr;
    const uint32_t block = (recno - 1) / m_perBlock;
    const Slot& slot = m_slots[block % m_slots.size()];
    const uint32_t at = (recno - 1) % m_perBlock;
    if (slot.block != block + 1 || at >= slot.records) return nullptr;
    return m_data.get() + (static_cast<size_t>(block % m_slots.size()) * m_perBlock + at) * m_recordLength;
  }
  // Reads the block of record recno and up to blocks - 1 blocks after it (none beyond
  // record count) from file, and points *record at recno's bytes.
  Status Fill(const PosixFile& file, uint32_t recno, uint32_t count, uint32_t blocks, const char** record);
  // Records per block.
  uint32_t PerBlock() const { return m_perBlock; }

 private:
  struct Slot {
    uint32_t block = 0;    // block number + 1; 0: empty
    uint32_t records = 0;  // records of the block read (fewer at the table's end)
  };
  uint64_t m_headerLength = 0;
  uint32_t m_recordLength = 1;
  uint32_t m_perBlock = 1;
  std::vector<Slot> m_slots;  // block b in slot b % size
  std::unique_ptr<char[]> m_data;
};

}  // namespace xbase
