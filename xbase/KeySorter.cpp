// The bounded-memory sort behind bulk index builds.
#include "xbase/KeySorter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "xbase/ByteOrder.h"
#include "xbase/CacheBudget.h"

namespace xbase {

namespace {
// Sorts fixed-length keys with their record numbers in bounded memory and hands them back one at a
// time. Add collects pairs into a batch; when MakeRoom finds no more room, Spill sorts the batch
// and writes it to a temporary file as one run. Finish, called once after the last Add and before
// the first Next, sorts a lone batch in memory, or spills the rest and builds a heap over the
// runs. Next then walks the batch or merges the runs. Both ways give one order: key bytes, then
// record number, then order of arrival.
constexpr size_t kRunBufferPairs = 4096;
// How far ahead a pass over keys in sorted order fetches the key it will want.
constexpr ptrdiff_t kAhead = 8;

uint32_t GetRecord(const char* p) {
  uint32_t r;
  std::memcpy(&r, p, 4);
  return r;
}
}  // namespace

// A budgetBytes of 0 makes the sort draw on the shared cache budget. The cost of a pair counts its
// key, record number, m_order slot and Item, because SortBatch holds all four at once.
KeySorter::KeySorter(int keyLength, bool unique, size_t budgetBytes)
    : m_keyLength(static_cast<size_t>(keyLength)),
      m_pairSize(static_cast<size_t>(keyLength) + 4),
      m_unique(unique),
      m_budget(budgetBytes),
      m_pairCost(static_cast<size_t>(keyLength) + 4 + 4 + sizeof(Item)) {}

KeySorter::~KeySorter() { budget::Give(m_taken); }

// Returns false when the batch may not grow, which makes Add spill. With a limit of 10000 pairs
// and no larger m_expected, the room goes 4096, 8192, 10000, then false.
bool KeySorter::MakeRoom() {
  // Doubling, within the budget: growing past it would take twice the memory it allows.
  size_t grow = std::max<size_t>({m_room, 4096, m_expected > m_room ? m_expected - m_room : 0});
  if (m_budget != 0) {
    const size_t limit = std::max<size_t>(m_budget / m_pairCost, 1);
    grow = std::min(grow, limit > m_room ? limit - m_room : 0);
  } else {
    const uint64_t left = CacheBudget() > budget::InUse() ? CacheBudget() - budget::InUse() : 0;
    // Even with the shared budget used up, a sort may take up to kFloor bytes, so that it does not
    // spill tiny runs.
    const size_t floorLeft = m_taken < kFloor ? kFloor - m_taken : 0;
    grow = std::min<uint64_t>(grow, std::max<uint64_t>(left, floorLeft) / m_pairCost);
    if (grow > 0) {
      const size_t bytes = grow * m_pairCost;
      budget::Take(bytes, true);
      m_taken += bytes;
    }
  }
  if (grow == 0) return false;
  m_room += grow;
  m_keys.reserve(m_room * m_keyLength);
  m_records.reserve(m_room);
  return true;
}

// Assigns new objects because clear() would keep the capacity. Zeroing m_taken keeps the
// destructor from giving the same bytes back twice.
void KeySorter::ReleaseBatch() {
  m_keys = std::string();
  m_records = std::vector<uint32_t>();
  m_order = std::vector<uint32_t>();
  m_items = std::vector<Item>();
  m_room = 0;
  budget::Give(m_taken);
  m_taken = 0;
}

Status KeySorter::Add(std::string_view key, uint32_t record) {
  if (key.size() != m_keyLength) return Status::InvalidArgument(kErrUsage, "sort key of wrong length");
  if (m_records.size() >= m_room && !MakeRoom()) {
    // The memory of the batch is used again for the next one.
    Status s = Spill();
    if (!s.ok()) return s;
  }
  m_keys.append(key);
  m_records.push_back(record);
  m_largest = std::max(m_largest, record);
  return Status::Ok();
}

// Only the small Items move during the sort; keys and records stay where Add put them, and m_order
// lists their positions in sorted order.
void KeySorter::SortBatch() {
  const size_t n = m_records.size();
  m_items.resize(n);
  for (uint32_t i = 0; i < n; ++i) m_items[i].pair = i;
  SortFrom(m_items.data(), m_items.data() + n, 0);
  m_order.resize(n);
  for (size_t i = 0; i < n; ++i) m_order[i] = m_items[i].pair;
  m_items = std::vector<Item>();
}

// Sorts Items whose keys agree in their first depth bytes, eight bytes at a time. A 10-byte key is
// compared on bytes 0-7, then 8-9, and at depth 16 only the record number is left.
void KeySorter::SortFrom(Item* first, Item* last, size_t depth) {
  const char* keys = m_keys.data();
  const size_t kl = m_keyLength;
  while (last - first > 1) {
    if (depth >= kl) {
      // Equal keys: by record number, then in the order they came.
      const std::vector<uint32_t>& r = m_records;
      std::sort(first, last, [&](const Item& a, const Item& b) {
        return r[a.pair] != r[b.pair] ? r[a.pair] < r[b.pair] : a.pair < b.pair;
      });
      return;
    }
    const size_t n = std::min<size_t>(8, kl - depth);
    bool same = true;
    for (Item* it = first; it != last; ++it) {
      if (last - it > kAhead) __builtin_prefetch(keys + static_cast<size_t>(it[kAhead].pair) * kl + depth);
      const char* p = keys + static_cast<size_t>(it->pair) * kl + depth;
      uint8_t bytes[8] = {};
      std::memcpy(bytes, p, n);
      // Read big-endian, the word compares as an integer just as its bytes do in memcmp. The zero
      // padding of a short tail cannot mislead, since all keys have one length.
      it->word = (static_cast<uint64_t>(GetBe32(bytes)) << 32) | GetBe32(bytes + 4);
      same = same && it->word == first->word;
    }
    depth += 8;
    if (same) continue;  // a common start: on to the next eight bytes
    std::sort(first, last, [](const Item& a, const Item& b) { return a.word < b.word; });
    for (Item* run = first; run != last;) {
      Item* end = run + 1;
      while (end != last && end->word == run->word) ++end;
      // Keys alike in this word are still unordered among themselves; the next eight bytes decide.
      if (end - run > 1) SortFrom(run, end, depth);
      run = end;
    }
    return;
  }
}

Status KeySorter::Spill() {
  if (m_records.empty()) return Status::Ok();
  if (!m_spill.IsOpen()) {
    Status s = m_spill.OpenTemporary("the temporary sort file of an index build");
    if (!s.ok()) return s;
  }
  SortBatch();
  Run run;
  run.start = m_spillEnd;
  run.count = m_order.size();
  std::vector<char> out;
  out.reserve(std::min<size_t>(m_order.size(), kRunBufferPairs) * m_pairSize);
  uint64_t at = m_spillEnd;
  for (size_t i = 0; i < m_order.size(); ++i) {
    out.insert(out.end(), m_keys.data() + m_order[i] * m_keyLength,
               m_keys.data() + (m_order[i] + 1) * m_keyLength);
    uint32_t rec = m_records[m_order[i]];
    const char* rp = reinterpret_cast<const char*>(&rec);
    out.insert(out.end(), rp, rp + 4);
    if (out.size() >= kRunBufferPairs * m_pairSize || i + 1 == m_order.size()) {
      Status s = m_spill.WriteAt(at, out.data(), out.size());
      if (!s.ok()) return s;
      at += out.size();
      out.clear();
    }
  }
  // Moved on only after every write succeeded, so the next run starts right behind a complete one.
  m_spillEnd = at;
  m_runs.push_back(std::move(run));
  m_keys.clear();
  m_records.clear();
  m_order.clear();
  return Status::Ok();
}

// Loads the next buffer of a run; held stays 0 once the run is used up. A run of 10000 pairs comes
// in as 4096, 4096 and 1808.
Status KeySorter::Refill(Run* run) {
  run->at = 0;
  run->held = 0;
  uint64_t left = run->count - run->taken;
  if (left == 0) return Status::Ok();
  size_t want = static_cast<size_t>(std::min<uint64_t>(left, kRunBufferPairs));
  run->buffer.resize(want * m_pairSize);
  Status s = m_spill.ReadAt(run->start + run->taken * m_pairSize, run->buffer.data(), run->buffer.size());
  if (!s.ok()) return s;
  run->held = want;
  run->taken += want;
  return Status::Ok();
}

const char* KeySorter::Head(size_t run) const {
  const Run& r = m_runs[run];
  return r.buffer.data() + r.at * m_pairSize;
}

bool KeySorter::Less(size_t a, size_t b) const {
  const char* pa = Head(a);
  const char* pb = Head(b);
  int c = std::memcmp(pa, pb, m_keyLength);
  if (c != 0) return c < 0;
  uint32_t ra = GetRecord(pa + m_keyLength), rb = GetRecord(pb + m_keyLength);
  // Runs are numbered in the order they were spilled, so the lower index holds the pair added
  // earlier.
  return ra != rb ? ra < rb : a < b;
}

Status KeySorter::Finish() {
  if (m_runs.empty()) {
    SortBatch();
    m_next = 0;
    return Status::Ok();
  }
  Status s = Spill();
  if (!s.ok()) return s;
  ReleaseBatch();  // the merge reads the runs a buffer at a time
  m_merging = true;
  for (size_t i = 0; i < m_runs.size(); ++i) {
    s = Refill(&m_runs[i]);
    if (!s.ok()) return s;
    if (m_runs[i].held > 0) m_heap.push_back(i);
  }
  // The standard heap keeps its largest element in front; the reversed comparison puts the
  // smallest pair there.
  auto greater = [&](size_t a, size_t b) { return Less(b, a); };
  std::make_heap(m_heap.begin(), m_heap.end(), greater);
  return Status::Ok();
}

// The key points into the sorter's own memory; when merging, the next call overwrites it.
Status KeySorter::Next(std::string_view* key, uint32_t* record, bool* done) {
  auto greater = [&](size_t a, size_t b) { return Less(b, a); };
  for (;;) {
    std::string_view current;
    if (!m_merging) {
      if (m_next >= m_order.size()) {
        *done = true;
        return Status::Ok();
      }
      // The keys lie in the order they came: the one wanted a few calls on is fetched now.
      if (m_next + static_cast<size_t>(kAhead) < m_order.size())
        __builtin_prefetch(m_keys.data() +
                           static_cast<size_t>(m_order[m_next + static_cast<size_t>(kAhead)]) * m_keyLength);
      uint32_t i = m_order[m_next++];
      current = std::string_view(m_keys.data() + static_cast<size_t>(i) * m_keyLength, m_keyLength);
      *record = m_records[i];
    } else {
      if (m_heap.empty()) {
        *done = true;
        return Status::Ok();
      }
      // The run leaves the heap before its position moves, because the heap compares runs by their
      // current heads.
      std::pop_heap(m_heap.begin(), m_heap.end(), greater);
      size_t run = m_heap.back();
      m_heap.pop_back();
      Run& r = m_runs[run];
      const char* p = Head(run);
      // Copied out because Refill below may overwrite the buffer p points into.
      m_current.assign(p, m_keyLength);
      current = m_current;
      *record = GetRecord(p + m_keyLength);
      if (++r.at >= r.held) {
        Status s = Refill(&r);
        if (!s.ok()) return s;
      }
      if (r.held > 0) {
        m_heap.push_back(run);
        std::push_heap(m_heap.begin(), m_heap.end(), greater);
      }
    }
    // Equal keys arrive by rising record number, so a unique sort keeps the lowest one.
    if (m_unique && m_haveLast && current == m_last) continue;
    if (m_unique) {
      m_last.assign(current);
      m_haveLast = true;
    }
    *done = false;
    *key = current;
    return Status::Ok();
  }
}

}  // namespace xbase
