// The two-level sorted array of the duplicate tests.
#include "app/PrefixIndex.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

constexpr size_t kChunkBytes = 1 << 20;

// Compares a with b from byte `from`, which both are known to share. Returns the length of
// their common beginning in *common and <0, 0 or >0 as a sorts before, with or after b.
int CompareFrom(std::string_view a, std::string_view b, size_t from, size_t* common) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = from;
  while (i + 8 <= n) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
    i += 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  *common = i;
  if (i < n) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

size_t PrefixIndex::LowerBound(const Entry* first, size_t count, std::string_view text) {
  // Every entry strictly between the two bounds shares with text at least the shorter of
  // what the bounds share with it.
  size_t lo = 0, hi = count;  // the answer is in [lo, hi]
  size_t commonLo = 0, commonHi = 0;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    size_t common = 0;
    const int order = CompareFrom(first[mid].View(), text, std::min(commonLo, commonHi), &common);
    if (order < 0) {
      lo = mid + 1;
      commonLo = common;
    } else {
      hi = mid;
      commonHi = common;
    }
  }
  return lo;
}

PrefixIndex::Place PrefixIndex::Find(std::string_view text) const {
  Place place;
  place.block = LowerBound(m_lasts.data(), m_lasts.size(), text);
  if (place.block < m_blocks.size()) {
    const Block& block = m_blocks[place.block];
    place.slot = LowerBound(block.data(), block.size(), text);
  }
  return place;
}

bool PrefixIndex::BeginsAt(const Place& place, std::string_view text) const {
  if (place.block >= m_blocks.size()) return false;
  const Block& block = m_blocks[place.block];
  if (place.slot >= block.size()) return false;
  const std::string_view entry = block[place.slot].View();
  return entry.size() >= text.size() && std::memcmp(entry.data(), text.data(), text.size()) == 0;
}

std::string_view PrefixIndex::Store(std::string_view text) {
  if (m_chunks.empty() || m_chunkSize - m_chunkUsed < text.size()) {
    m_chunkSize = std::max(kChunkBytes, text.size());
    m_chunks.push_back(std::make_unique<char[]>(m_chunkSize));
    m_chunkUsed = 0;
  }
  char* at = m_chunks.back().get() + m_chunkUsed;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  m_chunkUsed += text.size();
  return {at, text.size()};
}

void PrefixIndex::InsertAt(const Place& placeIn, std::string_view text) {
  const std::string_view stored = Store(text);
  const Entry entry{stored.data(), static_cast<uint32_t>(stored.size())};
  Place place = placeIn;
  if (m_blocks.empty()) {
    m_blocks.emplace_back();
    m_blocks.back().reserve(kBlockSize + 1);
    m_lasts.push_back(entry);
    place = {0, 0};
  } else if (place.block == m_blocks.size()) {
    place = {m_blocks.size() - 1, m_blocks.back().size()};  // after every entry: the last block
  }
  Block& block = m_blocks[place.block];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(place.slot), entry);
  m_lasts[place.block] = block.back();
  ++m_size;
  if (block.size() <= kBlockSize) return;
  // A full block splits in two halves.
  Block upper;
  upper.reserve(kBlockSize + 1);  // a block never grows its room again
  upper.assign(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
  block.resize(block.size() / 2);
  m_lasts[place.block] = block.back();
  const Entry upperLast = upper.back();
  m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(upper));
  m_lasts.insert(m_lasts.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, upperLast);
}

bool PrefixIndex::Remove(std::string_view text) {
  const Place place = Find(text);
  if (place.block >= m_blocks.size()) return false;
  Block& block = m_blocks[place.block];
  if (place.slot >= block.size() || block[place.slot].View() != text) return false;
  block.erase(block.begin() + static_cast<std::ptrdiff_t>(place.slot));
  --m_size;
  if (block.empty()) {
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block));
    m_lasts.erase(m_lasts.begin() + static_cast<std::ptrdiff_t>(place.block));
  } else {
    m_lasts[place.block] = block.back();
  }
  if (m_size == 0) Clear();
  return true;
}

void PrefixIndex::Clear() {
  m_blocks.clear();
  m_blocks.shrink_to_fit();
  m_lasts.clear();
  m_lasts.shrink_to_fit();
  m_chunks.clear();
  m_chunkUsed = m_chunkSize = 0;
  m_size = 0;
}

}  // namespace app
