// Groups of changes and the table's locks: the write lock (exclusive for a group, shared
// for reading), read holds, the rollback journal, writing a group out at its commit or
// rolling it back, catching up with what other processes changed, and repairing an index
// whose last change was left unfinished.
#include <algorithm>

#include "xbase/DbfInternal.h"
#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

namespace {

// How many bytes of changed records a group holds before it writes them out.
constexpr size_t kPendingBytes = size_t{8} << 20;

}  // namespace

Status DbfTable::WriteCount(uint32_t count) {
  std::string dc = DateAndCount(count);
  Status s = m_dbf.WriteAt(1, dc.data(), dc.size());
  if (s.ok()) m_header.recordCount = count;
  return s;
}

Status DbfTable::Writable() const {
  if (!m_writeRefusal.empty()) return Status::IoError(kErrWrite, m_writeRefusal);
  if (m_dbf.ReadOnly())
    return Status::IoError(kErrWrite, "cannot write " + m_dbfPath + ": the file is read-only");
  return Status::Ok();
}

Status DbfTable::NotHolding() const {
  if (m_readHolds > 0)
    return Usage(m_dbfPath + ": the table cannot be changed while this handle holds it for reading");
  return Status::Ok();
}

Status DbfTable::LockForReading() {
  if (m_readHolds > 0 || m_groupLocked) return Status::Ok();
  return LockWriteByte(false);
}

void DbfTable::UnlockForReading() {
  if (m_readHolds == 0 && !m_groupLocked) m_dbf.Unlock(kWriteLockByte, 1);
}

Status DbfTable::HoldReading() {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    if (m_readHolds == 0) {
      s = LockCurrent(false, nullptr);
      if (!s.ok()) return s;
    }
    ++m_readHolds;
    return Status::Ok();
  }());
}

void DbfTable::ReleaseReading() {
  if (m_readHolds > 0 && --m_readHolds == 0) {
    if (!m_closed && !m_groupLocked) m_dbf.Unlock(kWriteLockByte, 1);
  }
}

Status DbfTable::BeginWrite() {
  // Within a group a change joins it (or fails as the group did); outside one it is a
  // group of its own.
  if (m_groupDepth > 0) return m_groupFailure;
  return OpenGroup(true);
}

Status DbfTable::EndWrite(Status status) {
  if (!status.ok()) return m_groupLocked ? Abandon(status) : status;
  if (m_autoGroup && m_groupDepth == 1) return CloseGroup();
  return status;
}

Status DbfTable::BeginGroup() {
  m_commitSync.Settle();
  return Reported([&]() -> Status {
    if (m_groupDepth > 0) {
      ++m_groupDepth;
      return Status::Ok();
    }
    Status s = WriteChanged();
    if (!s.ok()) return s;
    return OpenGroup(false);
  }());
}

Status DbfTable::CommitGroup() {
  m_commitSync.Settle();
  return Reported([&]() -> Status {
    if (m_groupDepth == 0) return Usage(m_dbfPath + ": no group of changes is open");
    // The current record's pending change belongs to the group.
    Status s = WriteChanged();
    if (m_groupDepth > 1) {
      --m_groupDepth;
      return s;
    }
    if (!s.ok() && !m_groupFailure.ok()) {
      m_groupDepth = 0;
      m_groupFailure = Status::Ok();
      return s;
    }
    m_autoGroup = false;
    return CloseGroup();
  }());
}

Status DbfTable::OpenGroup(bool automatic) {
  Status s = Usable();
  if (s.ok()) s = NotHolding();
  if (s.ok()) s = Writable();
  if (s.ok()) s = LockCurrent(true, nullptr);
  if (!s.ok()) return s;
  uint64_t tableSize = 0, indexSize = 0;
  s = m_dbf.Size(&tableSize);
  if (s.ok() && m_cdx) s = m_cdx->File().Size(&indexSize);
  std::vector<CdxFile*> begun;
  for (CdxFile* index : Indexes()) {
    if (!s.ok()) break;
    s = index->BeginChange();
    if (s.ok()) begun.push_back(index);
  }
  if (!s.ok()) {
    for (CdxFile* index : begun) (void)index->EndChange(false);
    m_dbf.Unlock(kWriteLockByte, 1);
    return s;
  }
  m_journal->Begin(tableSize, indexSize);
  m_groupStartCount = m_header.recordCount;
  const uint64_t records =
      tableSize > m_header.headerLength
          ? (tableSize - m_header.headerLength) / std::max<uint32_t>(1, m_header.recordLength)
          : 0;
  m_fileRecords = static_cast<uint32_t>(std::min<uint64_t>(records, m_header.recordCount));
  m_groupDepth = 1;
  m_autoGroup = automatic;
  m_groupLocked = true;
  m_groupFailure = Status::Ok();
  return Status::Ok();
}

Status DbfTable::PutRecord(uint32_t recno, const std::string& bytes) {
  auto [it, added] = m_pending.try_emplace(recno);
  it->second = bytes;
  if (added) m_pendingBytes += bytes.size();
  if (m_pendingBytes >= kPendingBytes) return WriteOut(false);
  return Status::Ok();
}

Status DbfTable::WriteOut(bool commit) {
  const uint64_t length = m_header.recordLength;
  const bool countChanged = commit && m_header.recordCount != m_groupStartCount;
  // Runs of consecutive records, each written in one call; the run that ends the table
  // carries the end-of-file mark after it.
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // first record, count
  for (const auto& [recno, bytes] : m_pending) {
    if (!runs.empty() && runs.back().first + runs.back().second == recno)
      ++runs.back().second;
    else
      runs.emplace_back(recno, 1);
  }
  auto at = [&](uint32_t recno) { return m_header.headerLength + (recno - 1) * length; };
  Status s;
  for (const auto& [first, count] : runs) {
    s = m_journal->Save(JournalFile::kTable, m_dbf, at(first), count * length + 1);
    if (!s.ok()) return s;
  }
  if (countChanged) s = m_journal->Save(JournalFile::kTable, m_dbf, 0, 8);
  // Other handles keep blocks of records while the production index's counter stays: a
  // group that changes records moves it on even when no key changed.
  if (!runs.empty() && m_cdx) m_cdx->NoteTableChange();
  if (s.ok() && commit && m_cdx) s = m_cdx->PrepareCommit();
  if (s.ok() && (!runs.empty() || countChanged)) s = m_journal->Seal();
  if (!s.ok()) return s;
  std::string buffer;
  for (const auto& [first, count] : runs) {
    buffer.clear();
    for (uint32_t r = first; r < first + count; ++r) buffer += m_pending[r];
    const uint32_t last = first + count - 1;
    if (last == m_header.recordCount && last > m_fileRecords) buffer.push_back(kEndOfFile);
    s = m_dbf.WriteAt(at(first), buffer.data(), buffer.size());
    if (!s.ok()) return s;
    m_fileRecords = std::max(m_fileRecords, last);
  }
  m_pending.clear();
  m_pendingBytes = 0;
  if (!runs.empty()) ForgetRecords();
  if (countChanged) s = WriteCount(m_header.recordCount);
  return s;
}

Status DbfTable::CloseGroup() {
  if (!m_groupFailure.ok()) {
    // Rolled back already, the lock let go: the commit fails as the group did.
    Status failure = m_groupFailure;
    m_groupDepth = 0;
    m_groupFailure = Status::Ok();
    return failure;
  }
  Status s = WriteOut(true);
  if (s.ok() && m_cdx) s = m_cdx->EndChange(true);
  // Durable before the journal goes: the table, and the index the journal guards.
  if (s.ok() && m_journal->Made())
    return m_commitSync.Run(m_dbf, m_cdx ? &m_cdx->File() : nullptr,
                            [this](Status synced) { return FinishCommit(synced); });
  return FinishCommit(s);
}

Status DbfTable::FinishCommit(Status s) {
  if (s.ok()) {
    s = m_journal->Remove();
    // Without its journal the group stands: the failure is told, nothing is undone.
    if (!s.ok() && !Journal::Exists(m_journalPath)) {
      s = Status::IoError(s.code(), m_dbfPath + ": the changes are written, but " + s.message());
      (void)EndSeparateChanges();
      m_groupLocked = false;
      m_groupDepth = 0;
      m_autoGroup = false;
      LetGoOfGroupLock();
      return s;
    }
  }
  if (!s.ok()) {
    m_autoGroup = true;  // nothing more can join it
    s = Abandon(s);
    m_groupDepth = 0;
    m_groupFailure = Status::Ok();
    return s;
  }
  s = EndSeparateChanges();
  m_groupDepth = 0;
  m_groupLocked = false;
  m_autoGroup = false;
  LetGoOfGroupLock();
  return s;
}

Status DbfTable::EndSeparateChanges() {
  // Separate index files have no journal: each clears its change mark only once the group
  // stands, so that a group undone (or a process ended before its commit) leaves them
  // marked, to be rebuilt. One that fails keeps its mark, with nothing to undo.
  Status s;
  for (SeparateIndex* separate : m_separate) {
    Status ended = separate->Index()->EndChange(true);
    if (s.ok()) s = ended;
  }
  return s;
}

void DbfTable::LetGoOfGroupLock() {
  // A hold taken within the group goes on: the lock turns shared in place (letting go of
  // an exclusive lock for a shared one never waits).
  if (m_readHolds > 0)
    (void)m_dbf.Lock(kWriteLockByte, 1, false);
  else
    m_dbf.Unlock(kWriteLockByte, 1);
}

Status DbfTable::Abandon(Status cause) {
  // A failure of the journal or of its folder names the table it was for.
  if (cause.message().find(m_basePath) == std::string::npos)
    cause = Status::IoError(cause.code(), m_dbfPath + ": " + cause.message());
  for (CdxFile* index : Indexes())
    if (index != m_cdx.get()) (void)index->EndChange(false);
  if (m_cdx) m_cdx->Discard();
  m_pending.clear();
  m_pendingBytes = 0;
  ForgetRecords();
  const bool made = m_journal->Made();
  m_journal->Forget();
  if (made) {
    Status undone = RollBackJournal();
    if (!undone.ok())
      cause = Status::IoError(cause.code(), cause.message() + "; undoing the changes failed too (" +
                                                undone.message() +
                                                "), they are undone when the table is next used");
  }
  m_header.recordCount = m_groupStartCount;
  // The current record as the table now has it.
  if (!m_appending && !m_eof) {
    if (m_recno > m_header.recordCount || !ReadRecord(m_recno, &m_record).ok()) SetEof();
    m_changed = false;
  }
  m_groupLocked = false;
  LetGoOfGroupLock();
  if (m_autoGroup)
    m_groupDepth = 0;
  else
    m_groupFailure = cause.AlreadyReported();
  return cause;
}

Status DbfTable::LockWriteByte(bool exclusive) {
  for (;;) {
    Status s = m_dbf.Lock(kWriteLockByte, 1, exclusive);
    if (!s.ok()) return s;
    if (!Journal::Exists(m_journalPath)) return s;
    // Only the holder of the exclusive lock may roll back; a reader lets go to take it
    // (changing one lock into the other in place could wait for ever on another reader
    // doing the same).
    if (!exclusive) {
      m_dbf.Unlock(kWriteLockByte, 1);
      s = m_dbf.Lock(kWriteLockByte, 1, true);
      if (!s.ok()) return s;
    }
    s = Status::Ok();
    if (Journal::Exists(m_journalPath)) {
      s = RollBackJournal();
      if (s.ok())
        m_rollbackMessage = m_journalPath +
                            ": a change that was not finished (its process ended, or its "
                            "writes failed) has been rolled back";
    }
    if (!s.ok() || !exclusive) m_dbf.Unlock(kWriteLockByte, 1);
    if (!s.ok() || exclusive) return s;
  }
}

Status DbfTable::RollBackJournal() {
  // The index by its name: this handle may not have opened it yet.
  PosixFile index;
  std::string cdx = m_cdx ? m_cdx->Path() : FindFile(m_basePath, "CDX");
  bool withIndex = !cdx.empty() && index.Open(cdx).ok();
  bool undone = false;
  Status s = Journal::RollBack(m_journalPath, m_dbf, withIndex ? &index : nullptr, &undone);
  if (!s.ok()) return Status::IoError(kErrWrite, m_dbfPath + ": " + s.message());
  if (m_cdx) m_cdx->Discard();
  ForgetRecords();
  return s;
}

Status DbfTable::CatchUp(CdxFile* only) {
  if (only) return only->Refresh();
  uint32_t count = 0;
  Status s = ReadCount(&count);
  for (CdxFile* index : Indexes()) {
    if (!s.ok()) break;
    s = index->Refresh();
  }
  return s;
}

CdxFile* DbfTable::InterruptedIndex() {
  for (CdxFile* index : Indexes())
    if (index->Interrupted()) return index;
  return nullptr;
}

Status DbfTable::LockCurrent(bool change, CdxFile* only) {
  // The group holds the table, and caught up with it when it began.
  if (m_groupLocked) return Status::Ok();
  for (int round = 0;; ++round) {
    Status s = change ? LockWriteByte(true) : LockForReading();
    if (!s.ok()) return s;
    s = CatchUp(only);
    CdxFile* interrupted = only ? (only->Interrupted() ? only : nullptr) : InterruptedIndex();
    if (s.ok() && !interrupted) {
      CheckRecords(only == nullptr || only == m_cdx.get());
      return s;
    }
    if (change)
      m_dbf.Unlock(kWriteLockByte, 1);
    else
      UnlockForReading();
    if (!s.ok()) return s;
    // A table whose repair could not be written is read as it is.
    if (!change && !m_writeRefusal.empty()) {
      CheckRecords(false);
      return LockForReading();
    }
    if (round > 0) return interrupted->InterruptedError();
    s = RepairInterrupted();
    if (!s.ok()) return s;
  }
}

Status DbfTable::RepairInterrupted() {
  CdxFile* interrupted = InterruptedIndex();
  if (!interrupted) return Status::Ok();
  Status cause = interrupted->InterruptedError();
  // A hold keeps the read lock, which a rebuild cannot wait for.
  if (m_readHolds > 0) return cause;
  Status s = TakeTableAlone("repair its index");
  if (!s.ok())
    return Status::Corruption(cause.message() + "; it is rebuilt once no other program has the table open (" +
                              s.message() + ")");
  s = LockWriteByte(true);
  if (s.ok()) {
    s = CatchUp(nullptr);
    interrupted = InterruptedIndex();
    if (s.ok() && interrupted) {
      std::string path = interrupted->Path();
      s = CutUnfinishedAppend();
      if (s.ok()) s = RebuildAll();
      if (s.ok()) {
        m_repairMessage = path +
                          ": a change that was not finished (its process ended, or a write failed) was "
                          "missing from the index; the index has been rebuilt from the table";
        // The record as it now is on disk is what its keys were rebuilt from.
        if (!m_eof && m_recno >= 1 && m_recno <= m_header.recordCount)
          s = ReadRecord(m_recno, m_changed || m_appending ? &m_saved : &m_record);
      }
    }
    m_dbf.Unlock(kWriteLockByte, 1);
  }
  ShareTable();
  return s;
}

Status DbfTable::CutUnfinishedAppend() {
  // An append writes its record beyond the count and raises the count after it: one whole
  // record there is the append that did not finish (more are not this engine's doing).
  uint64_t size = 0;
  Status s = m_dbf.Size(&size);
  if (s.ok()) s = CountRecordsBeyond(m_dbf, &m_header, size);
  if (!s.ok() || m_header.beyondCount != 1) return s;
  const uint64_t end =
      m_header.headerLength + static_cast<uint64_t>(m_header.recordCount) * m_header.recordLength;
  s = m_dbf.WriteAt(end, &kEndOfFile, 1);
  if (s.ok()) s = m_dbf.Truncate(end + 1);
  if (s.ok()) m_header.beyondCount = 0;
  ForgetRecords();
  return s;
}

Status DbfTable::BeginRead() {
  Status s = Usable();
  if (!s.ok()) return s;
  // Under a hold nobody can change the files, and taking it caught up with all of them.
  if (m_readHolds > 0) return Status::Ok();
  // The record count is read again only when an entry names a record beyond it.
  CdxTag* tag = Selected();
  if (!tag) return LockForReading();
  s = LockCurrent(false, tag->File());
  m_recordsChecked = s.ok() && m_recordsStamped;
  return s;
}

void DbfTable::EndRead() {
  m_recordsChecked = false;
  UnlockForReading();
}

void DbfTable::CheckRecords(bool caughtUp) {
  if (caughtUp && m_cdx && m_recordsStamped && m_cdx->Counter() == m_recordsStamp) return;
  m_records.Clear();
  m_recordsStamped = caughtUp && m_cdx;
  if (m_recordsStamped) m_recordsStamp = m_cdx->Counter();
}

void DbfTable::ForgetRecords() {
  m_records.Clear();
  m_recordsStamped = false;
}

}  // namespace xbase
