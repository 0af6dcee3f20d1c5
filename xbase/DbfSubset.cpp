// Reads of a chosen part of the table: the record numbers of a key range of one tag,
// found from the tag's entries alone; the listed records read in record order, a block at
// a time, for building an index over only those; and the check of such an index.
#include <algorithm>
#include <unordered_set>

#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"

namespace xbase {

namespace {

// A block read spans at most this many bytes; two listed records further apart than the
// gap are read apart, since reading what lies between would cost more than a second read.
constexpr uint32_t kSubsetBlockBytes = 1u << 20;
constexpr uint32_t kSubsetGapBytes = 64u * 1024;

}  // namespace

Status DbfTable::KeyRecords(Tag* wanted, std::string_view from, std::string_view to,
                            std::vector<uint32_t>* records) {
  return Reported([&]() -> Status {
    // A changed current record goes into the tags first, so its keys are found where they
    // now belong.
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    CdxTag* tag = nullptr;
    for (CdxFile* index : Indexes())
      for (CdxTag* t : index->Tags())
        if (t == wanted) tag = t;
    if (!tag)
      return Status::InvalidArgument(kErrUsage, m_dbfPath + ": the tag does not belong to this table");
    // Under a hold the lock is held and everything caught up already.
    if (m_readHolds == 0) {
      s = LockCurrent(false, nullptr);
      if (!s.ok()) return s;
    }
    s = [&]() -> Status {
      const uint32_t count = m_header.recordCount;
      uint64_t found = 0;
      TagCursor cursor;
      Status st = tag->SeekGe(from, 0, false, &cursor);
      for (; st.ok() && cursor.Valid(); st = tag->Next(&cursor)) {
        const NodeEntry& entry = cursor.Entry();
        if (!to.empty() && std::string_view(entry.key).substr(0, to.size()) >= to) break;
        if (entry.record < 1 || entry.record > count)
          return Status::Corruption(tag->Where(cursor.leaf) + ": names record " +
                                    std::to_string(entry.record) + ", beyond the table's " +
                                    std::to_string(count));
        // More entries than records can only come from leaves linked in a loop.
        if (++found > count)
          return Status::Corruption(tag->Where(cursor.leaf) +
                                    ": the tag holds more entries than the table's " + std::to_string(count) +
                                    " records");
        records->push_back(entry.record);
      }
      return st;
    }();
    UnlockForReading();
    return s;
  }());
}

Status DbfTable::ScanRecords(const std::vector<uint32_t>& records,
                             const std::function<Status(uint32_t recno, std::string_view record)>& visit) {
  const uint32_t length = m_header.recordLength;
  // Outside a group every counted record is in the file; within one, the group's own
  // records come from what it holds.
  const uint32_t inFile =
      m_groupLocked ? std::min(m_header.recordCount, m_fileRecords) : m_header.recordCount;
  const uint32_t perBlock = std::max<uint32_t>(1, kSubsetBlockBytes / length);
  const uint32_t gap = std::max<uint32_t>(1, kSubsetGapBytes / length);
  auto held = [&](uint32_t recno, std::string_view* record) {
    if (m_pending.empty()) return false;
    auto it = m_pending.find(recno);
    if (it == m_pending.end()) return false;
    *record = it->second;
    return true;
  };
  std::string block;
  size_t next = 0;
  while (next < records.size() && records[next] <= inFile) {
    const uint32_t first = records[next];
    size_t end = next + 1;
    while (end < records.size() && records[end] <= inFile && records[end] - first < perBlock &&
           records[end] - records[end - 1] <= gap)
      ++end;
    block.resize(static_cast<size_t>(records[end - 1] - first + 1) * length);
    Status s = m_dbf.ReadAt(m_header.headerLength + static_cast<uint64_t>(first - 1) * length, block.data(),
                            block.size());
    if (!s.ok()) return s;
    for (; next < end; ++next) {
      std::string_view record =
          std::string_view(block).substr(static_cast<size_t>(records[next] - first) * length, length);
      held(records[next], &record);
      s = visit(records[next], record);
      if (!s.ok()) return s;
    }
  }
  for (; next < records.size(); ++next) {
    std::string_view record;
    if (!held(records[next], &record))
      return Status::Corruption(m_dbfPath + ": record " + std::to_string(records[next]) +
                                " of the open group is missing");
    Status s = visit(records[next], record);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status DbfTable::CheckPartialTag(CdxTag* tag, std::unordered_set<uint32_t>* pages) {
  const std::string where = tag->File()->Path() + ": tag " + tag->Name();
  std::unordered_set<uint32_t> seen;
  std::string record;
  Status s = tag->CheckStructure(
      [&](const NodeEntry& e) -> Status {
        if (e.record < 1 || e.record > m_header.recordCount)
          return Status::Corruption(where + " names record " + std::to_string(e.record) +
                                    ", beyond the table's " + std::to_string(m_header.recordCount));
        if (!seen.insert(e.record).second)
          return Status::Corruption(where + " holds record " + std::to_string(e.record) + " twice");
        if (!tag->Evaluable()) return Status::Ok();
        Status st = ReadRecord(e.record, &record);
        if (!st.ok()) return st;
        if (!tag->Passes(record, e.record) || tag->KeyOf(record, e.record) != e.key)
          return Status::Corruption(where + " disagrees with the table at record " +
                                    std::to_string(e.record));
        return Status::Ok();
      },
      pages);
  if (s.ok() && !tag->Evaluable())
    return Status::InvalidArgument(
        kErrExpression, where + " could not be checked against the table: " + tag->WhyNotEvaluable());
  return s;
}

}  // namespace xbase
