// The report's written texts: an arena and an open-addressing table over it.
#include "output/WrittenTexts.h"

#include <cstring>

namespace {

// A slot: the top kTagBits of the text's hash above the offset (plus one) of its length in
// the arena, so that most texts that differ are told apart without reading the arena.
constexpr int kOffsetBits = 40;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
constexpr size_t kFirstSlots = 1024;

// Eight bytes at a time, each word mixed in by a multiply and a shift (the texts are
// addresses and titles of tens of bytes: the byte-wise hash of the library costs more
// than the table's look-up), then the whole finished so that every bit reaches the top
// bits the slots keep and the bottom bits that place them.
uint64_t HashOf(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t h = text.size() * kMultiplier;
  const char* p = text.data();
  size_t left = text.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  if (left > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ word) * kMultiplier;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}
uint64_t TagOf(uint64_t hash) { return hash >> kOffsetBits; }

}  // namespace

WrittenTexts::WrittenTexts(size_t expected) {
  size_t slots = kFirstSlots;
  while (slots < expected * 2) slots *= 2;
  m_slots.assign(slots, 0);
}

std::string_view WrittenTexts::TextAt(uint64_t slot) const {
  const size_t at = static_cast<size_t>((slot & kOffsetMask) - 1);
  uint32_t length = 0;
  std::memcpy(&length, m_arena.data() + at, sizeof length);
  return std::string_view(m_arena).substr(at + sizeof length, length);
}

bool WrittenTexts::Seen(std::string_view text) {
  if ((m_count + 1) * 2 > m_slots.size()) Grow();
  const uint64_t hash = HashOf(text);
  const size_t mask = m_slots.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  for (; m_slots[i] != 0; i = (i + 1) & mask)
    if (TagOf(m_slots[i]) == TagOf(hash) && TextAt(m_slots[i]) == text) return true;
  const uint64_t offset = m_arena.size();
  const auto length = static_cast<uint32_t>(text.size());
  m_arena.append(reinterpret_cast<const char*>(&length), sizeof length);
  m_arena.append(text);
  m_slots[i] = (TagOf(hash) << kOffsetBits) | (offset + 1);
  ++m_count;
  return false;
}

void WrittenTexts::Prefetch(std::string_view text) const {
  if (m_slots.empty()) return;
  __builtin_prefetch(m_slots.data() + (static_cast<size_t>(HashOf(text)) & (m_slots.size() - 1)));
}

void WrittenTexts::Grow() {
  std::vector<uint64_t> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, 0);
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t i = static_cast<size_t>(HashOf(TextAt(slot))) & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}
