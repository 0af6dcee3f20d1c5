// The texts one report has written, for leaving out a line whose title or address was
// written before: every text in one arena of bytes, found through an open-addressing
// table of offsets into it, so that remembering a text allocates nothing of its own (the
// arena and the table grow by doubling). Texts are compared whole, byte for byte: two
// texts are the same only when they are equal, whatever their hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WrittenTexts {
 public:
  WrittenTexts() = default;
  // Room for about expected texts from the start, so that the table is not rebuilt as it fills.
  explicit WrittenTexts(size_t expected);
  // Whether text was written before; the first time it is remembered.
  bool Seen(std::string_view text);
  // Starts fetching the memory Seen(text) will read first: a caller that knows its next
  // texts a few lines ahead hides the wait for the table's slot behind the lines between.
  void Prefetch(std::string_view text) const;

 private:
  std::string_view TextAt(uint64_t slot) const;
  void Grow();

  std::string m_arena;            // per text: its length (4 bytes, native order), then its bytes
  std::vector<uint64_t> m_slots;  // 0: empty; else the hash's top bits over the arena offset + 1
  size_t m_count = 0;
};
