// A fixed number of 512-byte index pages kept in memory over one file, least recently
// used first out. Changed pages are written at Flush (or when pushed out), so the
// memory an open index takes does not grow with the index.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

class PageCache {
 public:
  PageCache(PosixFile* file, size_t capacityPages);

  // Copies the page at offset (a multiple of 512) into out.
  Status Read(uint32_t offset, uint8_t* out);
  // Points *out at the cached page at offset; valid until the next call on the cache.
  Status Peek(uint32_t offset, const uint8_t** out);
  // Replaces the page at offset; written to the file at Flush at the latest.
  Status Write(uint32_t offset, const uint8_t* in);
  // Writes every changed page, adjacent pages in one call.
  Status Flush();
  // Forgets every page (changed ones too): used when another process changed the file.
  void Clear();

 private:
  struct Slot {
    std::vector<uint8_t> data;
    bool dirty = false;
    std::list<uint32_t>::iterator lru;
  };
  Status Evict();
  Slot* Insert(uint32_t offset);

  PosixFile* m_file;
  size_t m_capacity;
  std::unordered_map<uint32_t, Slot> m_slots;
  std::list<uint32_t> m_lru;  // most recently used first
  std::vector<uint32_t> m_dirty;  // offsets of changed pages, in no order
};

}  // namespace xbase
