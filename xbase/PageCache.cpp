// The bounded page cache of an index file.
#include "xbase/PageCache.h"

#include <algorithm>
#include <cstring>

#include "xbase/CacheBudget.h"
#include "xbase/CdxNode.h"

namespace xbase {

namespace {
// What a block costs of the budget: its pages, their slots and their share of the hash
// table (kept at most half full, so up to four positions a page after it doubles).
constexpr size_t kBlockCost = PageCache::kBlockPages * (kPageSize + 4 * sizeof(int32_t) + 16);
}  // namespace

PageCache::PageCache(PosixFile* file, size_t capacityPages)
    : m_file(file), m_capacity(std::max<size_t>(capacityPages, 16)) {}

PageCache::~PageCache() { budget::Give(m_taken); }

uint8_t* PageCache::Data(int32_t slot) {
  const size_t s = static_cast<size_t>(slot);
  return m_blocks[s / kBlockPages].get() + (s % kBlockPages) * kPageSize;
}

bool PageCache::Grow() {
  static_assert(sizeof(Slot) <= 16, "a slot's share of a block's cost");
  const size_t pages = m_blocks.size() * kBlockPages;
  if (pages >= m_capacity || !budget::Take(kBlockCost, m_blocks.empty())) return false;
  m_taken += kBlockCost;
  // Left uninitialised: the kernel backs a block only where its slots are used.
  m_blocks.emplace_back(new uint8_t[kBlockPages * kPageSize]);
  const size_t want = 2 * (pages + kBlockPages);
  if (m_table.size() < want) {
    size_t tableSize = std::max<size_t>(m_table.size(), 1);
    while (tableSize < want) tableSize <<= 1;
    m_table.assign(tableSize, kNone);
    m_mask = tableSize - 1;
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
      HashInsert(m_slots[slot].offset, static_cast<int32_t>(slot));
  }
  return true;
}

int32_t PageCache::Find(uint32_t offset) const {
  if (m_table.empty()) return kNone;
  for (size_t i = Home(offset);; i = (i + 1) & m_mask) {
    int32_t slot = m_table[i];
    if (slot == kNone) return kNone;
    if (m_slots[static_cast<size_t>(slot)].offset == offset) return slot;
  }
}

void PageCache::HashInsert(uint32_t offset, int32_t slot) {
  size_t i = Home(offset);
  while (m_table[i] != kNone) i = (i + 1) & m_mask;
  m_table[i] = slot;
}

void PageCache::HashErase(uint32_t offset) {
  size_t i = Home(offset);
  while (m_table[i] != kNone && m_slots[static_cast<size_t>(m_table[i])].offset != offset)
    i = (i + 1) & m_mask;
  if (m_table[i] == kNone) return;
  // Linear probing: move later entries of the run back over the hole so every entry
  // stays reachable from its home position.
  size_t hole = i;
  for (size_t j = (hole + 1) & m_mask; m_table[j] != kNone; j = (j + 1) & m_mask) {
    size_t home = Home(m_slots[static_cast<size_t>(m_table[j])].offset);
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      m_table[hole] = m_table[j];
      hole = j;
    }
  }
  m_table[hole] = kNone;
}

void PageCache::Unlink(int32_t slot) {
  Slot& s = m_slots[static_cast<size_t>(slot)];
  if (s.newer != kNone)
    m_slots[static_cast<size_t>(s.newer)].older = s.older;
  else
    m_newest = s.older;
  if (s.older != kNone)
    m_slots[static_cast<size_t>(s.older)].newer = s.newer;
  else
    m_oldest = s.newer;
  s.newer = s.older = kNone;
}

void PageCache::PushFront(int32_t slot) {
  Slot& s = m_slots[static_cast<size_t>(slot)];
  s.newer = kNone;
  s.older = m_newest;
  if (m_newest != kNone) m_slots[static_cast<size_t>(m_newest)].newer = slot;
  m_newest = slot;
  if (m_oldest == kNone) m_oldest = slot;
}

void PageCache::Touch(int32_t slot) {
  if (slot == m_newest) return;
  Unlink(slot);
  PushFront(slot);
}

Status PageCache::Take(uint32_t offset, int32_t* out) {
  int32_t slot;
  if (m_slots.size() < m_capacity &&
      (m_slots.size() < m_blocks.size() * kBlockPages || (Grow() && m_slots.size() < m_capacity))) {
    slot = static_cast<int32_t>(m_slots.size());
    m_slots.emplace_back();
  } else {
    slot = m_oldest;
    Slot& victim = m_slots[static_cast<size_t>(slot)];
    if (victim.dirty) {
      // A guarded cache writes every changed page at once, so that the journal is sealed
      // once for all of them rather than once for each page pushed out.
      Status s = m_guard ? Flush() : m_file->WriteAt(victim.offset, Data(slot), kPageSize);
      if (!s.ok()) return s;
      victim.dirty = false;
    }
    HashErase(victim.offset);
    Unlink(slot);
  }
  Slot& s = m_slots[static_cast<size_t>(slot)];
  s.offset = offset;
  s.dirty = false;
  HashInsert(offset, slot);
  PushFront(slot);
  *out = slot;
  return Status::Ok();
}

Status PageCache::Peek(uint32_t offset, const uint8_t** out) {
  int32_t slot = Find(offset);
  if (slot != kNone) {
    Touch(slot);
    *out = Data(slot);
    return Status::Ok();
  }
  uint8_t buffer[kPageSize];
  Status s = m_file->ReadAt(offset, buffer, kPageSize);
  if (!s.ok()) return s;
  s = Take(offset, &slot);
  if (!s.ok()) return s;
  std::memcpy(Data(slot), buffer, kPageSize);
  *out = Data(slot);
  return Status::Ok();
}

Status PageCache::PeekClean(uint32_t offset, const uint8_t** out) {
  int32_t slot = Find(offset);
  if (slot != kNone && m_slots[static_cast<size_t>(slot)].dirty) {
    *out = nullptr;
    return Status::Ok();
  }
  return Peek(offset, out);
}

Status PageCache::Read(uint32_t offset, uint8_t* out) {
  const uint8_t* page = nullptr;
  Status s = Peek(offset, &page);
  if (!s.ok()) return s;
  std::memcpy(out, page, kPageSize);
  return Status::Ok();
}

Status PageCache::Write(uint32_t offset, const uint8_t* in) {
  int32_t slot = Find(offset);
  if (slot != kNone) {
    Touch(slot);
  } else {
    Status s = Take(offset, &slot);
    if (!s.ok()) return s;
  }
  std::memcpy(Data(slot), in, kPageSize);
  Slot& s = m_slots[static_cast<size_t>(slot)];
  if (!s.dirty) m_dirty.push_back(offset);
  s.dirty = true;
  return Status::Ok();
}

void PageCache::DirtyRuns(std::vector<uint32_t>* dirty, std::vector<std::pair<size_t, size_t>>* runs) {
  for (uint32_t offset : m_dirty) {
    int32_t slot = Find(offset);
    if (slot != kNone && m_slots[static_cast<size_t>(slot)].dirty) dirty->push_back(offset);
  }
  std::sort(dirty->begin(), dirty->end());
  dirty->erase(std::unique(dirty->begin(), dirty->end()), dirty->end());
  for (size_t i = 0; i < dirty->size();) {
    size_t j = i + 1;
    while (j < dirty->size() && (*dirty)[j] == (*dirty)[i] + (j - i) * kPageSize) ++j;
    runs->emplace_back(i, j);
    i = j;
  }
}

Status PageCache::SaveDirty() {
  if (!m_guard) return Status::Ok();
  std::vector<uint32_t> dirty;
  std::vector<std::pair<size_t, size_t>> runs;
  DirtyRuns(&dirty, &runs);
  for (auto& [from, to] : runs) {
    Status s = m_guard->Save(dirty[from], static_cast<uint64_t>(to - from) * kPageSize);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status PageCache::Flush() {
  // Runs of adjacent pages go out in one call, the highest run first: new pages sit at
  // the end of the file and the pages that point to them lower down, so a process
  // killed between two writes never leaves a pointer past the end of the file.
  std::vector<uint32_t> dirty;
  std::vector<std::pair<size_t, size_t>> runs;
  DirtyRuns(&dirty, &runs);
  m_dirty.clear();
  if (dirty.empty()) return Status::Ok();
  if (m_guard) {
    Status s;
    for (auto& [from, to] : runs) {
      s = m_guard->Save(dirty[from], static_cast<uint64_t>(to - from) * kPageSize);
      if (!s.ok()) break;
    }
    if (s.ok()) s = m_guard->Seal();
    if (!s.ok()) {
      for (uint32_t offset : dirty) m_dirty.push_back(offset);
      return s;
    }
  }
  std::vector<uint8_t> run;
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    Status s;
    if (r->second - r->first == 1) {
      s = m_file->WriteAt(dirty[r->first], Data(Find(dirty[r->first])), kPageSize);
    } else {
      run.clear();
      for (size_t k = r->first; k < r->second; ++k) {
        const uint8_t* data = Data(Find(dirty[k]));
        run.insert(run.end(), data, data + kPageSize);
      }
      s = m_file->WriteAt(dirty[r->first], run.data(), run.size());
    }
    if (!s.ok()) {
      // Unwritten pages stay changed for the next flush.
      for (size_t k = 0; k < r->second; ++k) m_dirty.push_back(dirty[k]);
      return s;
    }
    for (size_t k = r->first; k < r->second; ++k) m_slots[static_cast<size_t>(Find(dirty[k]))].dirty = false;
  }
  return Status::Ok();
}

void PageCache::Clear() {
  m_dirty.clear();
  if (m_slots.size() * 8 < m_table.size()) {
    // Few pages cached: empty just their positions (each is found by probing from its
    // home without stopping at the holes this loop leaves behind).
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
      size_t i = Home(m_slots[slot].offset);
      while (m_table[i] != static_cast<int32_t>(slot)) i = (i + 1) & m_mask;
      m_table[i] = kNone;
    }
  } else {
    std::fill(m_table.begin(), m_table.end(), kNone);
  }
  m_slots.clear();
  m_newest = m_oldest = kNone;
}

}  // namespace xbase
