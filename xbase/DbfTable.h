// The engine's table: a DBF file with its production index and any separate index
// files opened over it, driven through the current-record model declared in Table.h.
//
// Locking: the table holds a shared lock on a marker byte beyond the end of the DBF
// while it is open; Pack needs it exclusively. A group of changes takes an exclusive lock
// on a second byte (shared for reads), re-reads the record count and the index pages
// another process changed, holds its changes until its commit writes them through the
// journal, and lets go.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xbase/CdxFile.h"
#include "xbase/CommitSync.h"
#include "xbase/DbfHeader.h"
#include "xbase/Journal.h"
#include "xbase/PosixFile.h"
#include "xbase/RecordCache.h"
#include "xbase/Table.h"

namespace xbase {

class SeparateIndex;

class DbfTable : public Table, public RecordSource {
 public:
  static Status OpenTable(const std::string& basePath, bool withIndex, std::unique_ptr<Table>* out);
  static Status CreateTable(const std::string& basePath, const std::vector<FieldDef>& fields,
                            const std::vector<TagDef>& tags, std::unique_ptr<Table>* out);
  static Status RepairHeader(const std::string& basePath, std::string* done);
  ~DbfTable() override;

  Status Flush() override;
  Status Close() override;
  const std::string& DbfPath() const override { return m_dbfPath; }
  const std::string& CdxPath() const override { return m_cdxPath; }
  int FieldCount() const override { return static_cast<int>(m_header.fields.size()); }
  const FieldDef& FieldInfo(int index) const override { return m_header.fields[static_cast<size_t>(index)]; }
  std::vector<Tag*> Tags() override;
  Tag* FindTag(std::string_view name) override;
  Status CreateIndex(const std::vector<TagDef>& tags) override;
  Status SelectTag(Tag* tag) override;
  Tag* SelectedTag() const override { return m_selected; }
  Status Top() override;
  Status Bottom() override;
  Status Skip(long n, bool* atEnd) override;
  Status Go(uint32_t recordNumber) override;
  Status Seek(std::string_view key, SeekResult* result) override;
  Status SeekNumber(double value, SeekResult* result) override;
  bool Eof() const override { return m_eof; }
  bool Bof() const override { return m_bof; }
  uint32_t RecNo() const override { return m_recno; }
  uint32_t RecCount() override;
  bool Deleted() const override { return !m_record.empty() && m_record[0] == kDeletedFlag; }
  Status AppendStart() override;
  Status Blank() override;
  Status Append() override;
  Status Delete() override;
  Status Recall() override;
  Status Pack() override;
  Status Reindex() override;
  Status Check() override;
  const std::string& RepairMessage() const override { return m_repairMessage; }
  const std::string& RollbackMessage() const override { return m_rollbackMessage; }
  Status HoldReading() override;
  void ReleaseReading() override;
  Status KeyRecords(Tag* tag, std::string_view from, std::string_view to,
                    std::vector<uint32_t>* records) override;
  Status Writable() const override;
  Status BeginGroup() override;
  Status CommitGroup() override;
  // A commit waiting on its syncs has no open group any more (every other call completes
  // it first).
  bool InGroup() const override { return m_groupDepth > 0 && !m_commitSync.Waiting(); }

  Status Scan(const std::function<Status(uint32_t recno, std::string_view record)>& visit) override;
  uint32_t ScanCount() const override { return m_header.recordCount; }
  // Scan over only the listed records (ascending, none twice, each within the table), read
  // a block at a time where they lie close together.
  Status ScanRecords(const std::vector<uint32_t>& records,
                     const std::function<Status(uint32_t recno, std::string_view record)>& visit);

  const std::vector<FieldDef>& Fields() const { return m_header.fields; }
  // Separate index files kept up to date with the table while they are open.
  void Attach(SeparateIndex* index);
  void Detach(SeparateIndex* index);

 private:
  // Marks the current record deleted (flag "*") or live (" ") and writes it; what names the
  // operation in the message when there is no current record.
  Status SetDeleteFlag(char flag, const char* what);
  // The start of pack, reindex and index creation: the pending record written, the table
  // usable and writable.
  Status StartRewrite();
  // Top (last false) or Bottom (last true) in the selected order.
  Status MoveToEdge(bool last);
  DbfTable() = default;
  const FieldDef& FieldDefAt(int index) const override { return FieldInfo(index); }
  std::string_view FieldBytes(int index) const override;
  Status SetFieldBytes(int index, std::string_view bytes) override;

  Status OpenFiles(const std::string& basePath, bool withIndex);
  Status LoadHeaderAndIndex(bool withIndex);
  // With the table alone at once (else nothing), removes the files an interrupted pack
  // (NAME.DBF.pack<pid>) or index rebuild (NAME.CDX.new<pid>) left beside the table, when
  // the process that wrote them has ended.
  void RemoveLeftovers();
  // The refusal to open or replace an index cdxPath beside a table whose header names none.
  Status UnclaimedIndex(const std::string& cdxPath) const;
  // Sets or clears the production-index flag in the header.
  Status SetIndexFlag(bool on);
  // Under the write lock with the table alone: the header takes in the records beyond the
  // count and names an index beside it; *done gets a line per change.
  Status SettleHeader(std::string* done);
  Status TakeOpenLock();
  // The open lock exclusively, so that no other handle has the table open: waits a few
  // seconds for the others to close it (while no new one may open it), then gives kLocked
  // saying the table could not be had to what. ShareTable goes back to sharing it; the
  // calls nest.
  Status TakeTableAlone(const std::string& what);
  void ShareTable();
  // Whether the handle can be used (not closed), once a commit waiting on its syncs has
  // been completed (CommitSync.h).
  Status Usable();
  std::vector<CdxFile*> Indexes();
  Status CheckMaintainable();
  // CheckMaintainable, and every index's definitions accepted for a rebuild (Pack).
  Status CheckRebuildable();
  Status ReadCount(uint32_t* count);
  Status WriteCount(uint32_t count);
  Status ReadRecord(uint32_t recno, std::string* out);
  Status LoadRecord(uint32_t recno);
  // Whether the record blocks can be read through now (see m_records).
  bool RecordsSettled() const { return m_readHolds > 0 || m_groupLocked || m_recordsChecked; }
  // Under a lock, after catching up with the production index (caughtUp: else not): the
  // record blocks kept when that index says nothing changed since they were read,
  // forgotten otherwise.
  void CheckRecords(bool caughtUp);
  void ForgetRecords();
  // Before m_record first changes: m_saved keeps the record as the disk has it.
  void KeepOnDisk() {
    if (!m_changed && !m_appending) m_saved = m_record;
  }
  // An append given up (a move or seek instead): the current record is again the one on
  // disk.
  void GiveUpAppend() {
    if (m_appending) m_record = m_saved;
    m_appending = false;
  }
  // The current record as the disk has it.
  const std::string& OnDisk() const { return m_changed || m_appending ? m_saved : m_record; }
  void SetEof();
  Status WriteChanged();
  Status UpdateKeys(CdxTag* tag, const std::string& before, const std::string& after, uint32_t recno,
                    bool* disagree);
  Status RefillUnique(CdxTag* tag, const std::string& key, uint32_t without);
  // Opens a group (automatic: for one change made outside any group): the write lock
  // taken exclusively and held, every index told, the journal started.
  Status OpenGroup(bool automatic);
  // Writes the group out and commits it: the journal sealed, the records and the index
  // written, both files synced, the journal removed, the lock let go. A failure rolls the
  // group back (Abandon).
  Status CloseGroup();
  // The rest of the commit once both files are synced (synced: how that went).
  Status FinishCommit(Status synced);
  // Rolls the open group back: what it wrote is undone from the journal, what it had not
  // written yet is forgotten, and the lock goes. Gives cause, with what the rollback met.
  Status Abandon(Status cause);
  // Sets the bytes of record recno (changed or appended) within the open group; written
  // at the commit, or before when the group holds much.
  Status PutRecord(uint32_t recno, const std::string& bytes);
  // Writes the records the group holds (commit: also the record count), after the journal
  // has saved and sealed what they overwrite.
  Status WriteOut(bool commit);
  // Takes the write lock (exclusive, or shared for reading) with no journal beside the
  // table: one found then was left by a group nobody finished, and is rolled back first.
  Status LockWriteByte(bool exclusive);
  Status RollBackJournal();
  // Once a group stands: the separate index files end their change (their marks cleared).
  Status EndSeparateChanges();
  // The group's lock goes (or, under a hold taken within the group, turns shared).
  void LetGoOfGroupLock();
  Status BeginWrite();
  // Under a lock: the record count and every index as other processes left them (only:
  // just that index file).
  Status CatchUp(CdxFile* only);
  // Takes the write lock (exclusive for a change, else for reading) with CatchUp done; an
  // index found interrupted is repaired first (RepairInterrupted).
  Status LockCurrent(bool change, CdxFile* only);
  // The first index whose last change was left unfinished, or nullptr.
  CdxFile* InterruptedIndex();
  // With the table alone: cuts off the record of an append that did not finish and
  // rebuilds every index, saying so in RepairMessage. Without the table: a Corruption.
  Status RepairInterrupted();
  Status CutUnfinishedAppend();
  Status EndWrite(Status status);
  Status BeginRead();
  void EndRead();
  // The shared write lock for reading, unless a hold keeps it already.
  Status LockForReading();
  void UnlockForReading();
  // Usage error while this handle holds the table for reading.
  Status NotHolding() const;
  CdxTag* Selected() const;
  Status EnsureCursor(bool* exact);
  Status StepCursor(bool forward);
  Status PresentEdge(bool last);
  Status LoadFromCursor();
  Status SeekKey(std::string_view key, SeekResult* result);
  // Checks tag against the table; its nodes go into pages (CdxFile::CheckPages).
  Status CheckTag(CdxTag* tag, std::unordered_set<uint32_t>* pages);
  // The same for a tag of a subset index: every entry's key its record's, no record twice.
  Status CheckPartialTag(CdxTag* tag, std::unordered_set<uint32_t>* pages);
  Status RebuildAll();

  std::string m_basePath;
  std::string m_dbfPath;
  std::string m_cdxPath;
  PosixFile m_dbf;
  DbfHeader m_header;
  std::unique_ptr<CdxFile> m_cdx;
  std::vector<SeparateIndex*> m_separate;
  bool m_closed = false;
  int m_readHolds = 0;            // HoldReading calls not yet released
  bool m_acceptMismatch = false;  // opened by RepairHeader: records beyond the count allowed
  int m_aloneDepth = 0;           // TakeTableAlone calls not yet matched by ShareTable
  std::string m_repairMessage;    // what RepairInterrupted did
  std::string m_rollbackMessage;  // what LockWriteByte rolled back
  // Why the table may not be changed through this handle (a repair that could not be
  // written); empty when it may.
  std::string m_writeRefusal;

  // The open group.
  CommitSync m_commitSync;  // a commit's syncs, run while the window's messages run
  std::string m_journalPath;
  std::unique_ptr<Journal> m_journal;
  int m_groupDepth = 0;                       // BeginGroup calls not yet committed
  bool m_autoGroup = false;                   // the group is one change made outside a group
  bool m_groupLocked = false;                 // the group holds the write lock
  Status m_groupFailure;                      // what rolled the open group back
  uint32_t m_groupStartCount = 0;             // the record count when the group began
  uint32_t m_fileRecords = 0;                 // records the file holds (counted or not)
  std::map<uint32_t, std::string> m_pending;  // records changed or appended, not yet written
  size_t m_pendingBytes = 0;
  // Blocks of records read from the file. Used while nobody else can change the records:
  // under a hold, within a group, and within a read call outside them once the production
  // index's change counter said that nothing changed since the blocks were read (every
  // group that changes records moves it on).
  RecordCache m_records;
  bool m_recordsChecked = false;   // a read call outside a hold found the blocks current
  bool m_recordsStamped = false;   // m_recordsStamp says what the blocks were read from
  uint32_t m_recordsStamp = 0;     // the production index's change counter then
  uint32_t m_lastRead = 0;         // the record read last, to tell a walk in record order
  uint32_t m_sequentialReads = 0;  // reads in a row, each of the record after the one before

  // The current record.
  uint32_t m_recno = 0;
  std::string m_record;  // as it stands, with the caller's assignments
  // As it is on disk (for the keys to replace) once m_record differs from it (changed, or
  // an append's buffer); until then m_record is what the disk holds.
  std::string m_saved;
  std::string m_stored;  // WriteChanged's buffer for the record as the table has it
  bool m_changed = false;
  bool m_appending = false;
  bool m_eof = true;
  bool m_bof = true;

  // The order of movement and the position in it.
  Tag* m_selected = nullptr;
  TagCursor m_cursor;
};

}  // namespace xbase
