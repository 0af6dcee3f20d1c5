// The table's reads and movement: the record count, records read (under a hold, a block at
// a time), the record-order scan that builds tags, and top, bottom, skip, go and seek in
// record or tag order.
#include <algorithm>

#include "xbase/ByteOrder.h"
#include "xbase/DbfInternal.h"
#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"
#include "xbase/KeyEncoding.h"

namespace xbase {

namespace {

// How much a walk in record order reads at a time under a hold.
constexpr uint32_t kReadAheadBytes = 64 * 1024;
// How many reads in record order come before the first read ahead.
constexpr uint32_t kReadAheadAfter = 4;

}  // namespace

Status DbfTable::ReadCount(uint32_t* count) {
  // The group holds the table: the count is its own. Under a hold nobody can change it,
  // and taking the hold read it.
  if (m_groupLocked || m_readHolds > 0) {
    *count = m_header.recordCount;
    return Status::Ok();
  }
  uint8_t b[4];
  Status s = m_dbf.ReadAt(4, b, 4);
  if (!s.ok()) return s;
  uint32_t n = GetLe32(b);
  if (n != m_header.recordCount) {
    uint64_t size = 0;
    s = m_dbf.Size(&size);
    if (!s.ok()) return s;
    if (m_header.headerLength + static_cast<uint64_t>(n) * m_header.recordLength > size)
      return Status::Corruption(m_dbfPath + ": table is truncated (header says " + std::to_string(n) +
                                " records)");
  }
  m_header.recordCount = n;
  *count = n;
  return Status::Ok();
}

Status DbfTable::ReadRecord(uint32_t recno, std::string* out) {
  const uint32_t length = m_header.recordLength;
  // A walk going forward over records close together (the report's, in record order with
  // gaps) reads a block for the record, which holds the next ones it meets.
  const bool near = recno > m_lastRead + 1 && recno - m_lastRead < m_records.PerBlock();
  m_sequentialReads = recno == m_lastRead + 1 ? m_sequentialReads + 1 : 0;
  m_lastRead = recno;
  if (!m_pending.empty()) {
    auto it = m_pending.find(recno);
    if (it != m_pending.end()) {
      out->assign(it->second);
      return Status::Ok();
    }
  }
  // Within a group the records it appended are only in what it holds.
  const uint32_t count = m_groupLocked ? std::min(m_header.recordCount, m_fileRecords) : m_header.recordCount;
  if (RecordsSettled() && recno >= 1 && recno <= count) {
    const char* bytes = m_records.Find(recno);
    // A walk in record order: the blocks that follow are read with this one, as many as
    // the walk has gone in order so far (up to a limit), so that a walk that only now and
    // then meets two records in a row reads no more than it uses. Another walk reads one
    // block when it goes forward over records close together, or when a good part of the
    // table fits in the cache.
    const bool sequential = m_sequentialReads >= kReadAheadAfter;
    if (!bytes && (sequential || near || m_records.WorthFilling(count))) {
      const uint32_t most = std::max<uint32_t>(1, kReadAheadBytes / (length * m_records.PerBlock()));
      const uint32_t blocks = sequential ? std::min(most, m_sequentialReads / m_records.PerBlock() + 1) : 1;
      Status s = m_records.Fill(m_dbf, recno, count, blocks, &bytes);
      if (!s.ok()) return s;
    }
    if (bytes) {
      out->assign(bytes, length);
      return Status::Ok();
    }
  }
  out->resize(length);
  return m_dbf.ReadAt(m_header.headerLength + static_cast<uint64_t>(recno - 1) * length, out->data(),
                      out->size());
}

Status DbfTable::LoadRecord(uint32_t recno) {
  Status s = ReadRecord(recno, &m_record);
  if (!s.ok()) return s;
  m_recno = recno;
  m_eof = m_bof = false;
  m_changed = m_appending = false;
  return Status::Ok();
}

void DbfTable::SetEof() {
  m_recno = m_header.recordCount + 1;
  m_record.assign(m_header.recordLength, ' ');
  m_eof = true;
  m_bof = false;
  m_changed = m_appending = false;
}

Status DbfTable::Scan(const std::function<Status(uint32_t recno, std::string_view record)>& visit) {
  const uint32_t length = m_header.recordLength;
  const uint32_t count = m_header.recordCount;
  // Outside a group every counted record is in the file; within one, the group's own
  // records come from what it holds.
  const uint32_t inFile = m_groupLocked ? std::min(count, m_fileRecords) : count;
  uint32_t perChunk = std::max<uint32_t>(1, (1u << 20) / length);
  std::string chunk;
  for (uint32_t first = 1; first <= inFile; first += perChunk) {
    uint32_t n = std::min(perChunk, inFile - first + 1);
    chunk.resize(static_cast<size_t>(n) * length);
    Status s = m_dbf.ReadAt(m_header.headerLength + static_cast<uint64_t>(first - 1) * length, chunk.data(),
                            chunk.size());
    if (!s.ok()) return s;
    for (auto it = m_pending.lower_bound(first); it != m_pending.end() && it->first < first + n; ++it)
      chunk.replace(static_cast<size_t>(it->first - first) * length, length, it->second);
    for (uint32_t i = 0; i < n; ++i) {
      s = visit(first + i, std::string_view(chunk).substr(static_cast<size_t>(i) * length, length));
      if (!s.ok()) return s;
    }
    if (inFile - first + 1 <= perChunk) break;
  }
  for (uint32_t recno = inFile + 1; recno <= count; ++recno) {
    auto it = m_pending.find(recno);
    if (it == m_pending.end())
      return Status::Corruption(m_dbfPath + ": record " + std::to_string(recno) +
                                " of the open group is missing");
    Status s = visit(recno, it->second);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Only tags of this table's own index files are ever selected (SelectTag checks).
CdxTag* DbfTable::Selected() const { return static_cast<CdxTag*>(m_selected); }

Status DbfTable::EnsureCursor(bool* exact) {
  CdxTag* tag = Selected();
  *exact = false;
  if (m_cursor.generation == tag->Generation() && m_cursor.Valid() && m_cursor.Entry().record == m_recno) {
    *exact = true;
    return Status::Ok();
  }
  Status s;
  if (tag->Evaluable()) {
    std::string key = tag->KeyOf(OnDisk(), m_recno);
    s = tag->SeekGe(key, m_recno, true, &m_cursor);
    if (!s.ok()) return s;
    *exact = m_cursor.Valid() && m_cursor.Entry().record == m_recno && m_cursor.Entry().key == key;
    return Status::Ok();
  }
  // Keys cannot be computed here: look for the record itself.
  s = tag->First(&m_cursor);
  uint64_t guard = 0;
  while (s.ok() && m_cursor.Valid() && m_cursor.Entry().record != m_recno) {
    if (++guard > 0xFFFFFFFFull) break;
    s = tag->Next(&m_cursor);
  }
  if (!s.ok()) return s;
  if (m_cursor.Valid()) {
    *exact = true;
    return Status::Ok();
  }
  return tag->First(&m_cursor);
}

Status DbfTable::StepCursor(bool storageForward) {
  CdxTag* tag = Selected();
  return storageForward ? tag->Next(&m_cursor) : tag->Prev(&m_cursor);
}

Status DbfTable::PresentEdge(bool last) {
  CdxTag* tag = Selected();
  return last != tag->IsDescending() ? tag->Last(&m_cursor) : tag->First(&m_cursor);
}

Status DbfTable::LoadFromCursor() {
  uint32_t recno = m_cursor.Entry().record;
  if (recno > m_header.recordCount) {
    uint32_t count = 0;
    Status s = ReadCount(&count);  // another process may have appended it
    if (!s.ok()) return s;
  }
  if (recno < 1 || recno > m_header.recordCount)
    return Status::Corruption(Selected()->Where(m_cursor.leaf) + ": names record " + std::to_string(recno) +
                              ", beyond the table's " + std::to_string(m_header.recordCount));
  return LoadRecord(recno);
}

Status DbfTable::Top() { return MoveToEdge(false); }

Status DbfTable::Bottom() { return MoveToEdge(true); }

Status DbfTable::MoveToEdge(bool last) {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    if (!Selected()) {
      uint32_t count = 0;
      s = ReadCount(&count);
      if (!s.ok()) return s;
      if (count == 0) {
        SetEof();
        m_bof = true;
        return Status::Ok();
      }
      return LoadRecord(last ? count : 1);
    }
    s = BeginRead();
    if (!s.ok()) return s;
    s = PresentEdge(last);
    if (s.ok()) {
      if (m_cursor.Valid()) {
        s = LoadFromCursor();
      } else {
        SetEof();
        m_bof = true;
      }
    }
    EndRead();
    return s;
  }());
}

Status DbfTable::Skip(long n, bool* atEndOut) {
  bool ignored = false;
  bool* atEnd = atEndOut ? atEndOut : &ignored;
  *atEnd = false;
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    GiveUpAppend();
    if (!Selected()) {
      uint32_t count = 0;
      s = ReadCount(&count);
      if (!s.ok()) return s;
      int64_t target = static_cast<int64_t>(m_eof ? count + 1 : m_recno) + n;
      if (target > static_cast<int64_t>(count)) {
        SetEof();
        *atEnd = n != 0;
        return Status::Ok();
      }
      if (target < 1) {
        if (count == 0) {
          SetEof();
          m_bof = true;
        } else {
          s = LoadRecord(1);
          m_bof = true;
        }
        *atEnd = true;
        return s;
      }
      return LoadRecord(static_cast<uint32_t>(target));
    }
    if (n == 0) return m_eof ? Status::Ok() : LoadRecord(m_recno);
    s = BeginRead();
    if (!s.ok()) return s;
    s = [&]() -> Status {
      CdxTag* tag = Selected();
      bool forward = n > 0;
      bool storageForward = forward != tag->IsDescending();
      uint64_t steps = static_cast<uint64_t>(n > 0 ? n : -n);
      Status st;
      if (m_eof) {
        if (forward) {
          *atEnd = true;
          return Status::Ok();
        }
        st = PresentEdge(true);
        if (!st.ok()) return st;
        --steps;
      } else {
        bool exact = false;
        st = EnsureCursor(&exact);
        if (!st.ok()) return st;
        if (!exact) {
          // The cursor sits on the first entry after the current record's place.
          if (storageForward) {
            if (m_cursor.Valid()) --steps;
          } else {
            st = m_cursor.Valid() ? tag->Prev(&m_cursor) : tag->Last(&m_cursor);
            if (!st.ok()) return st;
            --steps;
          }
        }
      }
      while (steps > 0 && m_cursor.Valid()) {
        st = StepCursor(storageForward);
        if (!st.ok()) return st;
        --steps;
      }
      if (m_cursor.Valid()) return LoadFromCursor();
      *atEnd = true;
      if (forward) {
        SetEof();
        return Status::Ok();
      }
      st = PresentEdge(false);
      if (!st.ok()) return st;
      if (m_cursor.Valid()) {
        st = LoadFromCursor();
        m_bof = true;
        return st;
      }
      SetEof();
      m_bof = true;
      return Status::Ok();
    }();
    EndRead();
    return s;
  }());
}

Status DbfTable::Go(uint32_t recordNumber) {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    uint32_t count = 0;
    s = ReadCount(&count);
    if (!s.ok()) return s;
    if (recordNumber < 1 || recordNumber > count)
      return Usage(m_dbfPath + ": record " + std::to_string(recordNumber) + " is not in the table (" +
                   std::to_string(count) + " records)");
    return LoadRecord(recordNumber);
  }());
}

Status DbfTable::SeekKey(std::string_view keyIn, SeekResult* result) {
  *result = SeekResult::kEof;
  Status s = WriteChanged();
  if (!s.ok()) return s;
  s = Usable();
  if (!s.ok()) return s;
  CdxTag* tag = Selected();
  if (!tag) return Usage(m_dbfPath + ": seek needs a selected tag");
  GiveUpAppend();
  const std::string_view key = keyIn.substr(0, static_cast<size_t>(tag->KeyLength()));
  s = BeginRead();
  if (!s.ok()) return s;
  s = [&]() -> Status {
    auto matches = [&](const TagCursor& c) {
      return c.Valid() && c.Entry().key.compare(0, key.size(), key) == 0;
    };
    Status st = tag->SeekGe(key, 0, false, &m_cursor);
    if (!st.ok()) return st;
    if (!tag->IsDescending()) {
      if (!m_cursor.Valid()) {
        SetEof();
        *result = SeekResult::kEof;
        return Status::Ok();
      }
      *result = matches(m_cursor) ? SeekResult::kFound : SeekResult::kAfter;
      return LoadFromCursor();
    }
    // Descending: the first match in presented order is the last one stored.
    if (matches(m_cursor)) {
      for (;;) {
        TagCursor probe = m_cursor;
        st = tag->Next(&probe);
        if (!st.ok()) return st;
        if (!matches(probe)) break;
        m_cursor = std::move(probe);
      }
      *result = SeekResult::kFound;
      return LoadFromCursor();
    }
    st = m_cursor.Valid() ? tag->Prev(&m_cursor) : tag->Last(&m_cursor);
    if (!st.ok()) return st;
    if (!m_cursor.Valid()) {
      SetEof();
      *result = SeekResult::kEof;
      return Status::Ok();
    }
    *result = SeekResult::kAfter;
    return LoadFromCursor();
  }();
  EndRead();
  return s;
}

Status DbfTable::Seek(std::string_view key, SeekResult* result) { return Reported(SeekKey(key, result)); }

Status DbfTable::SeekNumber(double value, SeekResult* result) {
  CdxTag* tag = Selected();
  if (tag && (!tag->IsNumeric() || tag->KeyLength() != kNumericKeyLength)) {
    *result = SeekResult::kEof;
    return Reported(Usage(m_dbfPath + ": tag " + tag->Name() + " does not hold numeric keys"));
  }
  return Reported(SeekKey(EncodeNumericKey(value), result));
}

uint32_t DbfTable::RecCount() {
  m_commitSync.Settle();
  if (m_closed) return 0;
  uint32_t count = m_header.recordCount;
  Status s = ReadCount(&count);
  if (!s.ok()) (void)Reported(s);
  return m_header.recordCount;
}

}  // namespace xbase
