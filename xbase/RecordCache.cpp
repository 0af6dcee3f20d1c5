// The block cache of a table's records.
#include "xbase/RecordCache.h"

#include <algorithm>

namespace xbase {

namespace {

// The records of a block are read in one call of about this size.
constexpr uint32_t kBlockBytes = 4096;

}  // namespace

void RecordCache::SetLayout(uint64_t headerLength, uint32_t recordLength) {
  m_headerLength = headerLength;
  m_recordLength = std::max<uint32_t>(1, recordLength);
  m_perBlock = std::max<uint32_t>(1, kBlockBytes / m_recordLength);
  const size_t slots =
      std::max<size_t>(1, kCapacityBytes / (static_cast<size_t>(m_perBlock) * m_recordLength));
  m_slots.assign(slots, Slot());
  m_data.reset();
}

void RecordCache::Clear() {
  if (m_data) std::fill(m_slots.begin(), m_slots.end(), Slot());
}

Status RecordCache::Fill(const PosixFile& file, uint32_t recno, uint32_t count, uint32_t blocks,
                         const char** record) {
  // Left uninitialised: the kernel backs the array only where blocks are read.
  if (!m_data) m_data.reset(new char[m_slots.size() * m_perBlock * m_recordLength]);
  const uint32_t first = (recno - 1) / m_perBlock;
  const size_t home = first % m_slots.size();
  // Consecutive blocks go to consecutive slots, read in one call up to the array's end.
  const uint32_t lastBlock = (count - 1) / m_perBlock;
  blocks = static_cast<uint32_t>(
      std::min<uint64_t>({std::max<uint32_t>(1, blocks), lastBlock - first + 1, m_slots.size() - home}));
  const uint32_t firstRecord = first * m_perBlock + 1;
  const uint32_t records = std::min<uint32_t>(blocks * m_perBlock, count - firstRecord + 1);
  char* into = m_data.get() + home * m_perBlock * m_recordLength;
  for (uint32_t b = 0; b < blocks; ++b) m_slots[home + b] = Slot();
  Status s = file.ReadAt(m_headerLength + static_cast<uint64_t>(firstRecord - 1) * m_recordLength, into,
                         static_cast<size_t>(records) * m_recordLength);
  if (!s.ok()) return s;
  for (uint32_t b = 0; b < blocks; ++b)
    m_slots[home + b] = Slot{first + b + 1, std::min(m_perBlock, records - b * m_perBlock)};
  *record = into + static_cast<size_t>(recno - firstRecord) * m_recordLength;
  return Status::Ok();
}

}  // namespace xbase
