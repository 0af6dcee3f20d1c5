// Rewriting and checking the table: pack, reindex, creating the production index, the
// check of every tag against the records, and the repair of a header another program left
// disagreeing with its files.
#include <unistd.h>

#include <algorithm>

#include "xbase/DbfInternal.h"
#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"
#include "xbase/KeySorter.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

Status DbfTable::CheckRebuildable() {
  Status s = CheckMaintainable();
  // The rebuild itself refuses definitions that another program wrote but this engine
  // would not write (a tag name it does not allow, say): found out before anything moves.
  for (CdxFile* index : Indexes()) {
    if (!s.ok()) break;
    s = CdxFile::CheckDefinitions(index->Definitions(), m_header.fields, index->Path());
    if (!s.ok())
      s = Status::InvalidArgument(s.code(),
                                  s.message() + "; the index cannot be rebuilt, so nothing is packed");
  }
  return s;
}

Status DbfTable::StartRewrite() {
  if (m_groupDepth > 0)
    return Usage(m_dbfPath + ": the table cannot be rewritten while a group of changes is open");
  Status s = WriteChanged();
  if (!s.ok()) return s;
  s = Usable();
  if (!s.ok()) return s;
  s = NotHolding();
  if (!s.ok()) return s;
  return Writable();
}

Status DbfTable::RebuildAll() {
  Status s;
  if (m_cdx) s = m_cdx->Rebuild(m_cdx->Definitions(), this);
  for (SeparateIndex* i : m_separate) {
    if (!s.ok()) break;
    s = i->Index()->Rebuild(i->Index()->Definitions(), this);
  }
  m_cursor = TagCursor();
  return s;
}

Status DbfTable::Pack() {
  return Reported([&]() -> Status {
    Status s = StartRewrite();
    if (!s.ok()) return s;
    // Every tag must be rebuildable before the records move.
    s = CheckRebuildable();
    if (!s.ok()) return s;
    s = TakeTableAlone("pack");
    if (!s.ok()) return s;
    s = LockCurrent(true, nullptr);
    if (!s.ok()) {
      ShareTable();
      return s;
    }
    // Every index is marked first: a process stopped once the packed table has taken the
    // old one's place, but before the index is rebuilt, leaves the mark, and the next
    // handle rebuilds the index.
    std::vector<CdxFile*> marked;
    for (CdxFile* index : Indexes()) {
      if (!s.ok()) break;
      s = index->SetMark(true);
      if (s.ok()) marked.push_back(index);
    }
    // Until the packed table takes the old one's place nothing has changed: the marks go.
    auto giveUp = [&](Status failed) {
      for (CdxFile* index : marked) (void)index->SetMark(false);
      m_dbf.Unlock(kWriteLockByte, 1);
      ShareTable();
      return failed;
    };
    if (!s.ok()) return giveUp(s);
    // The packed table is written beside the old one and renamed over it, so a crash
    // leaves either the old table or the new one, never a half-moved one.
    std::string tmpPath = m_dbfPath + ".pack" + std::to_string(::getpid());
    ::unlink(tmpPath.c_str());
    PosixFile tmp;
    s = tmp.Create(tmpPath);
    if (s.ok()) tmp.CopyModeFrom(m_dbf);
    std::string header(m_header.headerLength, '\0');
    if (s.ok()) s = m_dbf.ReadAt(0, header.data(), header.size());
    uint32_t live = 0;
    if (s.ok()) {
      std::string buffer;
      uint64_t at = m_header.headerLength;
      s = Scan([&](uint32_t, std::string_view record) {
        if (record[0] == kDeletedFlag) return Status::Ok();
        buffer.append(record);
        ++live;
        if (buffer.size() >= (1u << 20)) {
          Status w = tmp.WriteAt(at, buffer.data(), buffer.size());
          at += buffer.size();
          buffer.clear();
          return w;
        }
        return Status::Ok();
      });
      buffer.push_back(kEndOfFile);
      if (s.ok()) s = tmp.WriteAt(at, buffer.data(), buffer.size());
    }
    if (s.ok()) {
      std::string dc = DateAndCount(live);
      header.replace(1, 7, dc);
      s = tmp.WriteAt(0, header.data(), header.size());
    }
    if (s.ok()) s = tmp.Sync();
    // The new file is locked as the old one is (the gate shut, the table alone, the write
    // lock) before it takes the table's name: a handle that opens it meanwhile waits until
    // its index is rebuilt, rather than reading the packed table with the old index.
    if (s.ok()) s = tmp.Lock(kGateLockByte, 1, true);
    if (s.ok()) s = tmp.Lock(kOpenLockByte, 1, true);
    if (s.ok()) s = tmp.Lock(kWriteLockByte, 1, true);
    if (s.ok()) s = tmp.RenameTo(m_dbfPath);
    if (!s.ok()) {
      tmp.Close();
      ::unlink(tmpPath.c_str());
      return giveUp(s);
    }
    m_dbf.Swap(&tmp);
    tmp.Close();  // the old table, and its locks
    s = ReadDbfHeader(m_dbf, &m_header);
    m_records.SetLayout(m_header.headerLength, m_header.recordLength);
    m_recordsStamped = false;
    if (s.ok()) s = RebuildAll();
    m_dbf.Unlock(kWriteLockByte, 1);
    m_dbf.Unlock(kGateLockByte, 1);
    ShareTable();
    if (!s.ok()) return s;
    SetEof();
    return Status::Ok();
  }());
}

Status DbfTable::Reindex() {
  return Reported([&]() -> Status {
    Status s = StartRewrite();
    if (!s.ok()) return s;
    s = CheckMaintainable();
    if (!s.ok()) return s;
    // Another handle would go on changing the file this one replaces: the table alone.
    s = TakeTableAlone("rebuild the index");
    if (!s.ok()) return s;
    // A damaged index cannot be read again first: lock and rebuild it from the records.
    s = LockWriteByte(true);
    if (s.ok()) {
      uint32_t count = 0;
      s = ReadCount(&count);
      // An append this handle could not finish is cut off, as an open would.
      if (s.ok() && InterruptedIndex()) s = CutUnfinishedAppend();
      if (s.ok()) s = RebuildAll();
      m_dbf.Unlock(kWriteLockByte, 1);
    }
    ShareTable();
    return s;
  }());
}

Status DbfTable::CreateIndex(const std::vector<TagDef>& tags) {
  return Reported([&]() -> Status {
    Status s = StartRewrite();
    if (!s.ok()) return s;
    std::string cdxPath = m_cdxPath.empty() ? m_basePath + ".CDX" : m_cdxPath;
    if (!tags.empty()) {
      s = CdxFile::CheckDefinitions(tags, m_header.fields, cdxPath);
      if (!s.ok()) return s;
    }
    // An index the table does not name may be another program's: it is not replaced.
    std::string stale = m_cdx ? std::string() : FindFile(m_basePath, "CDX");
    if (!stale.empty() && !(m_header.flags & kFlagProductionIndex)) return UnclaimedIndex(stale);
    // Another handle would go on changing the file this one replaces: the table alone.
    s = TakeTableAlone("rebuild the index");
    if (!s.ok()) return s;
    s = LockWriteByte(true);
    if (!s.ok()) {
      ShareTable();
      return s;
    }
    uint32_t count = 0;
    s = ReadCount(&count);
    if (s.ok() && InterruptedIndex()) s = CutUnfinishedAppend();
    std::string selectedName;
    bool selectedHere = false;
    if (m_cdx && m_selected)
      for (CdxTag* t : m_cdx->Tags())
        if (t == m_selected) {
          selectedHere = true;
          selectedName = t->Name();
        }
    if (s.ok()) {
      if (tags.empty()) {
        if (m_cdx) {
          m_cdx.reset();
          ::unlink(cdxPath.c_str());
          m_cdxPath.clear();
        }
      } else if (m_cdx) {
        s = m_cdx->Rebuild(tags, this);
      } else {
        // The flag first: a process stopped before the index is complete leaves a table
        // whose index is missing or damaged, which is rebuilt, never one whose header
        // denies the index beside it.
        const bool had = (m_header.flags & kFlagProductionIndex) != 0;
        s = SetIndexFlag(true);
        if (s.ok() && !stale.empty()) {
          ::unlink(stale.c_str());
          cdxPath = m_basePath + ".CDX";
        }
        if (s.ok()) s = CdxFile::Create(cdxPath, m_header.fields, tags, this, &m_cdx);
        if (s.ok()) {
          m_cdxPath = cdxPath;
          m_cdx->SetJournal(m_journal.get());
        } else if (!had)
          (void)SetIndexFlag(false);
      }
    }
    if (s.ok()) s = SetIndexFlag(!tags.empty());
    if (selectedHere) m_selected = m_cdx ? m_cdx->Find(selectedName) : nullptr;
    m_cursor = TagCursor();
    m_dbf.Unlock(kWriteLockByte, 1);
    ShareTable();
    return s;
  }());
}

Status DbfTable::CheckTag(CdxTag* tag, std::unordered_set<uint32_t>* pages) {
  std::string where = tag->File()->Path() + ": tag " + tag->Name();
  // The expected entries: every record that passes the filter, in key order (sorted in
  // bounded memory, as a rebuild sorts them).
  const size_t kl = static_cast<size_t>(tag->KeyLength());
  KeySorter expected(tag->KeyLength(), tag->IsUnique());
  if (tag->Evaluable()) {
    Status s = Scan([&](uint32_t recno, std::string_view record) {
      if (tag->Passes(record, recno)) return expected.Add(tag->KeyOf(record, recno), recno);
      return Status::Ok();
    });
    if (s.ok()) s = expected.Finish();
    if (!s.ok()) return s;
  }
  // The walk compares each entry with the expectation as it goes.
  uint64_t i = 0;
  Status s = tag->CheckStructure(
      [&](const NodeEntry& e) -> Status {
        if (e.record < 1 || e.record > m_header.recordCount)
          return Status::Corruption(where + " names record " + std::to_string(e.record) +
                                    ", beyond the table's " + std::to_string(m_header.recordCount));
        if (!tag->Evaluable()) return Status::Ok();
        std::string_view key;
        uint32_t want = 0;
        bool done = false;
        Status st = expected.Next(&key, &want, &done);
        if (!st.ok()) return st;
        if (done)
          return Status::Corruption(where + " holds record " + std::to_string(e.record) +
                                    " that the table does not give it");
        if (want != e.record || e.key.size() != kl || key != e.key) {
          uint32_t r = std::min(want, e.record);
          return Status::Corruption(where + " disagrees with the table at record " + std::to_string(r) +
                                    " (entry " + std::to_string(i + 1) + ")");
        }
        ++i;
        return Status::Ok();
      },
      pages);
  if (!s.ok()) return s;
  // A tag whose keys cannot be computed had only its structure checked: saying it agrees
  // with the table would claim more than was verified.
  if (!tag->Evaluable())
    return Status::InvalidArgument(
        kErrExpression, where + " could not be checked against the table: " + tag->WhyNotEvaluable());
  if (tag->Evaluable()) {
    std::string_view key;
    uint32_t want = 0;
    bool done = false;
    s = expected.Next(&key, &want, &done);
    if (!s.ok()) return s;
    if (!done)
      return Status::Corruption(where + " lacks record " + std::to_string(want) + " (it holds " +
                                std::to_string(i) + " keys)");
  }
  return Status::Ok();
}

Status DbfTable::SetIndexFlag(bool on) {
  uint8_t flags = on ? static_cast<uint8_t>(m_header.flags | kFlagProductionIndex)
                     : static_cast<uint8_t>(m_header.flags & ~kFlagProductionIndex);
  if (flags == m_header.flags) return Status::Ok();
  Status s = m_dbf.WriteAt(kFlagsAt, &flags, 1);
  if (s.ok()) m_header.flags = flags;
  return s;
}

Status DbfTable::RepairHeader(const std::string& basePath, std::string* done) {
  done->clear();
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->m_acceptMismatch = true;
  Status s = t->OpenFiles(basePath, false);
  if (s.ok()) s = t->TakeTableAlone("repair its header");
  if (s.ok()) {
    s = t->LockWriteByte(true);
    if (s.ok()) {
      s = t->SettleHeader(done);
      t->m_dbf.Unlock(kWriteLockByte, 1);
    }
    t->ShareTable();
  }
  if (t->m_dbf.IsOpen()) {
    Status closed = t->Close();
    if (s.ok()) s = closed;
  }
  t->m_closed = true;
  return Reported(s);
}

Status DbfTable::SettleHeader(std::string* done) {
  DbfHeader h;
  Status s = ReadDbfHeader(m_dbf, &h);
  if (!s.ok()) return s;
  m_header.recordCount = h.recordCount;
  m_header.flags = h.flags;
  if (h.beyondCount > 0) {
    // The whole records that follow the counted ones, each beginning with a delete flag.
    const uint64_t length = h.recordLength;
    uint64_t end = h.headerLength + static_cast<uint64_t>(h.recordCount) * length;
    uint32_t taken = 0;
    for (; taken < h.beyondCount; ++taken, end += length) {
      char flag = 0;
      s = m_dbf.ReadAt(end, &flag, 1);
      if (!s.ok()) return s;
      if (flag != ' ' && flag != kDeletedFlag) break;
    }
    s = m_dbf.WriteAt(end, &kEndOfFile, 1);
    if (s.ok()) s = WriteCount(h.recordCount + taken);
    if (!s.ok()) return s;
    *done += m_dbfPath + ": the record count was raised from " + std::to_string(h.recordCount) + " to " +
             std::to_string(h.recordCount + taken) + " to take in the records beyond it\n";
  }
  std::string cdx = FindFile(m_basePath, "CDX");
  if (!(h.flags & kFlagProductionIndex) && !cdx.empty()) {
    s = SetIndexFlag(true);
    if (!s.ok()) return s;
    *done += m_dbfPath + ": the header now names " + cdx + " as the table's index\n";
  }
  return Status::Ok();
}

Status DbfTable::Check() {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    s = LockCurrent(false, nullptr);
    if (!s.ok()) return s;
    for (CdxFile* index : Indexes()) {
      std::unordered_set<uint32_t> pages;
      for (CdxTag* tag : index->Tags()) {
        if (!s.ok()) break;
        s = index->Partial() ? CheckPartialTag(tag, &pages) : CheckTag(tag, &pages);
      }
      if (s.ok()) s = index->CheckPages(&pages);
    }
    UnlockForReading();
    return s;
  }());
}

}  // namespace xbase
