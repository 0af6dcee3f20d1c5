// The bounded-memory sort behind bulk index builds.
#include "xbase/KeySorter.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {
// Pairs gathered for one write of a run, and the most pairs each run holds in memory during the
// merge.
constexpr size_t kRunBufferPairs = 4096;

// Copies the bytes because a record number follows a key of any length and may be unaligned. Spill
// writes it in the machine's own byte order, so the two must change together.
uint32_t GetRecord(const char* p) {
  uint32_t r;
  std::memcpy(&r, p, 4);
  return r;
}
}  // namespace

KeySorter::KeySorter(int keyLength, bool unique, size_t budgetBytes)
    : m_keyLength(static_cast<size_t>(keyLength)),
      m_pairSize(static_cast<size_t>(keyLength) + 4),
      m_unique(unique),
      m_budget(std::max<size_t>(budgetBytes, static_cast<size_t>(keyLength) + 4)) {}

KeySorter::~KeySorter() = default;

Status KeySorter::Add(std::string_view key, uint32_t record) {
  if (key.size() != m_keyLength) return Status::InvalidArgument(kErrUsage, "sort key of wrong length");
  if (m_keys.size() + key.size() > m_keys.capacity()) {
    // Grow within the budget: doubling past it would take twice the memory it allows.
    size_t cap = std::max<size_t>(m_keys.capacity() * 2, size_t{1} << 16);
    // Room for the key bytes of all pairs that fit the budget, plus one key for the pair that
    // reaches it. With 10-byte keys and a budget of 1400, that is 1400 / 14 * 10 + 10 = 1010
    // bytes.
    size_t limit = m_budget / m_pairSize * m_keyLength + m_keyLength;
    m_keys.reserve(std::min(cap, std::max(limit, m_keys.size() + key.size())));
  }
  m_keys.append(key);
  m_records.push_back(record);
  m_largest = std::max(m_largest, record);
  if (m_keys.size() + m_records.size() * 4 >= m_budget) return Spill();
  return Status::Ok();
}

// Sorts positions in m_order and leaves keys and records where they are. Equal pairs fall back to
// the order of adding, since std::sort is not stable.
void KeySorter::SortBatch() {
  m_order.resize(m_records.size());
  for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  const char* k = m_keys.data();
  const size_t kl = m_keyLength;
  const std::vector<uint32_t>& r = m_records;
  std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
    int c = std::memcmp(k + a * kl, k + b * kl, kl);
    if (c != 0) return c < 0;
    return r[a] != r[b] ? r[a] < r[b] : a < b;
  });
}

// Writes the batch as one sorted run behind the earlier ones. The run is registered and the batch
// cleared only after every write has succeeded.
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
    // The second condition flushes the last, partly filled buffer.
    if (out.size() >= kRunBufferPairs * m_pairSize || i + 1 == m_order.size()) {
      Status s = m_spill.WriteAt(at, out.data(), out.size());
      if (!s.ok()) return s;
      at += out.size();
      out.clear();
    }
  }
  m_spillEnd = at;
  m_runs.push_back(std::move(run));
  m_keys.clear();
  m_records.clear();
  m_order.clear();
  return Status::Ok();
}

// Loads the next pairs of a run: one of 10000 pairs comes in as 4096, 4096 and 1808. An exhausted
// run is left with held at 0, which is how Finish and Next know to keep it out of the heap.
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
  // Runs are numbered in the order they were spilled, so equal pairs keep the order of adding here
  // too.
  return ra != rb ? ra < rb : a < b;
}

Status KeySorter::Finish() {
  // Nothing was spilled, so Next can walk m_order over the batch in memory and no file is needed.
  if (m_runs.empty()) {
    SortBatch();
    m_next = 0;
    return Status::Ok();
  }
  // The remaining batch becomes a run as well, so that the merge has a single kind of source.
  Status s = Spill();
  if (!s.ok()) return s;
  m_merging = true;
  for (size_t i = 0; i < m_runs.size(); ++i) {
    s = Refill(&m_runs[i]);
    if (!s.ok()) return s;
    if (m_runs[i].held > 0) m_heap.push_back(i);
  }
  // The standard heap functions put the largest element in front; swapping the arguments puts the
  // smallest head there.
  auto greater = [&](size_t a, size_t b) { return Less(b, a); };
  std::make_heap(m_heap.begin(), m_heap.end(), greater);
  return Status::Ok();
}

Status KeySorter::Next(std::string_view* key, uint32_t* record, bool* done) {
  auto greater = [&](size_t a, size_t b) { return Less(b, a); };
  for (;;) {
    if (!m_merging) {
      if (m_next >= m_order.size()) {
        *done = true;
        return Status::Ok();
      }
      uint32_t i = m_order[m_next++];
      // The key is copied because *key views m_current, which stays unchanged until the next call.
      m_current.assign(m_keys.data() + static_cast<size_t>(i) * m_keyLength, m_keyLength);
      *record = m_records[i];
    } else {
      if (m_heap.empty()) {
        *done = true;
        return Status::Ok();
      }
      // The run leaves the heap before its head moves on, because the heap order is computed from
      // the current heads. It goes back in only once its new head is loaded.
      std::pop_heap(m_heap.begin(), m_heap.end(), greater);
      size_t run = m_heap.back();
      m_heap.pop_back();
      Run& r = m_runs[run];
      const char* p = Head(run);
      // Copy the pair out before Refill, which overwrites the buffer p points into.
      m_current.assign(p, m_keyLength);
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
    // Equal keys arrive next to each other with the lowest record first, so comparing with the
    // last key given out is enough, even across runs. m_haveLast keeps the first key from being
    // compared with the initial m_last.
    if (m_unique && m_haveLast && m_current == m_last) continue;
    if (m_unique) {
      m_last = m_current;
      m_haveLast = true;
    }
    *done = false;
    *key = m_current;
    return Status::Ok();
  }
}

}  // namespace xbase
