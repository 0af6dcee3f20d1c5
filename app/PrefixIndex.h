// Texts kept in byte order for one question asked of every line a load adds: does some
// kept text begin with this one? A two-level sorted array: blocks of at most kBlockSize
// entries, found by their last entries, each entry a view of bytes held in large chunks.
// A lookup compares bytes from where the closer of its two bounds stopped agreeing with
// the text sought, so texts that share a long beginning (addresses of one site) are not
// compared from their first byte over and over; an insert moves at most one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace app {

class PrefixIndex {
 public:
  static constexpr size_t kBlockSize = 512;

  // Where a text goes: before the first entry not below it.
  struct Place {
    size_t block = 0;
    size_t slot = 0;
  };

  // The place of text.
  Place Find(std::string_view text) const;
  // Whether the entry at place (found for text) begins with text.
  bool BeginsAt(const Place& place, std::string_view text) const;
  // Inserts text at place, which Find gave for it with no change to the index since.
  void InsertAt(const Place& place, std::string_view text);

  void Insert(std::string_view text) { InsertAt(Find(text), text); }
  bool AnyBeginsWith(std::string_view text) const { return BeginsAt(Find(text), text); }
  // Removes one entry equal to text; false when there is none. Its bytes stay until Clear.
  bool Remove(std::string_view text);

  void Clear();
  size_t Size() const { return m_size; }

 private:
  struct Entry {
    const char* data;
    uint32_t size;
    std::string_view View() const { return {data, size}; }
  };
  using Block = std::vector<Entry>;

  std::string_view Store(std::string_view text);
  // The first entry of [first, first + count) not below text.
  static size_t LowerBound(const Entry* first, size_t count, std::string_view text);

  std::vector<Block> m_blocks;
  std::vector<Entry> m_lasts;  // each block's last entry
  std::vector<std::unique_ptr<char[]>> m_chunks;
  size_t m_chunkUsed = 0;
  size_t m_chunkSize = 0;
  size_t m_size = 0;
};

}  // namespace app
