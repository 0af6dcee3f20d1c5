// The bounded page cache of an index file.
#include "xbase/PageCache.h"

#include <algorithm>
#include <cstring>

#include "xbase/CdxNode.h"

namespace xbase {

PageCache::PageCache(PosixFile* file, size_t capacityPages) : m_file(file), m_capacity(std::max<size_t>(capacityPages, 16)) {}

Status PageCache::Evict() {
  while (m_slots.size() >= m_capacity && !m_lru.empty()) {
    uint32_t victim = m_lru.back();
    auto it = m_slots.find(victim);
    if (it->second.dirty) {
      Status s = m_file->WriteAt(victim, it->second.data.data(), kPageSize);
      if (!s.ok()) return s;
    }
    m_lru.pop_back();
    m_slots.erase(it);
  }
  return Status::Ok();
}

PageCache::Slot* PageCache::Insert(uint32_t offset) {
  m_lru.push_front(offset);
  Slot& slot = m_slots[offset];
  slot.data.assign(kPageSize, 0);
  slot.dirty = false;
  slot.lru = m_lru.begin();
  return &slot;
}

Status PageCache::Peek(uint32_t offset, const uint8_t** out) {
  auto it = m_slots.find(offset);
  if (it != m_slots.end()) {
    m_lru.splice(m_lru.begin(), m_lru, it->second.lru);
    *out = it->second.data.data();
    return Status::Ok();
  }
  Status s = Evict();
  if (!s.ok()) return s;
  uint8_t buffer[kPageSize];
  s = m_file->ReadAt(offset, buffer, kPageSize);
  if (!s.ok()) return s;
  Slot* slot = Insert(offset);
  std::memcpy(slot->data.data(), buffer, kPageSize);
  *out = slot->data.data();
  return Status::Ok();
}

Status PageCache::Read(uint32_t offset, uint8_t* out) {
  auto it = m_slots.find(offset);
  if (it != m_slots.end()) {
    m_lru.splice(m_lru.begin(), m_lru, it->second.lru);
    std::memcpy(out, it->second.data.data(), kPageSize);
    return Status::Ok();
  }
  Status s = Evict();
  if (!s.ok()) return s;
  uint8_t buffer[kPageSize];
  s = m_file->ReadAt(offset, buffer, kPageSize);
  if (!s.ok()) return s;
  Slot* slot = Insert(offset);
  std::memcpy(slot->data.data(), buffer, kPageSize);
  std::memcpy(out, buffer, kPageSize);
  return Status::Ok();
}

Status PageCache::Write(uint32_t offset, const uint8_t* in) {
  auto it = m_slots.find(offset);
  Slot* slot;
  if (it != m_slots.end()) {
    m_lru.splice(m_lru.begin(), m_lru, it->second.lru);
    slot = &it->second;
  } else {
    Status s = Evict();
    if (!s.ok()) return s;
    slot = Insert(offset);
  }
  std::memcpy(slot->data.data(), in, kPageSize);
  if (!slot->dirty) m_dirty.push_back(offset);
  slot->dirty = true;
  return Status::Ok();
}

Status PageCache::Flush() {
  std::vector<uint32_t> dirty;
  for (uint32_t offset : m_dirty) {
    auto it = m_slots.find(offset);
    if (it != m_slots.end() && it->second.dirty) dirty.push_back(offset);
  }
  m_dirty.clear();
  if (dirty.empty()) return Status::Ok();
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  // Runs of adjacent pages go out in one call, the highest run first: new pages sit at
  // the end of the file and the pages that point to them lower down, so a process
  // killed between two writes never leaves a pointer past the end of the file.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < dirty.size();) {
    size_t j = i + 1;
    while (j < dirty.size() && dirty[j] == dirty[i] + (j - i) * kPageSize) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::vector<uint8_t> run;
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    run.clear();
    for (size_t k = r->first; k < r->second; ++k) {
      const Slot& slot = m_slots[dirty[k]];
      run.insert(run.end(), slot.data.begin(), slot.data.end());
    }
    Status s = m_file->WriteAt(dirty[r->first], run.data(), run.size());
    if (!s.ok()) {
      // Unwritten pages stay changed for the next flush.
      for (size_t k = 0; k < r->second; ++k) m_dirty.push_back(dirty[k]);
      return s;
    }
    for (size_t k = r->first; k < r->second; ++k) m_slots[dirty[k]].dirty = false;
  }
  return Status::Ok();
}

void PageCache::Clear() {
  m_dirty.clear();
  m_slots.clear();
  m_lru.clear();
}

}  // namespace xbase
