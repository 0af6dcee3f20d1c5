// The table: DBF records, the current record, movement in record or tag order, and
// keeping every open index of the table in step with each change.
#include "xbase/DbfTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "xbase/Ascii.h"
#include "xbase/ByteOrder.h"
#include "xbase/ErrorReport.h"
#include "xbase/KeyEncoding.h"
#include "xbase/KeySorter.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

namespace {

// Lock bytes far beyond any real table's end, so locks never cover data a reader wants.
constexpr uint64_t kOpenLockByte = 0x7FFFFFF0ull;   // shared while open; exclusive: the table alone
constexpr uint64_t kWriteLockByte = 0x7FFFFFF1ull;  // exclusive while changing, shared while reading an index
// Exclusive while a handle waits to have the table alone; an opening handle passes it
// shared, so that new readers cannot keep the table from ever being free.
constexpr uint64_t kGateLockByte = 0x7FFFFFF2ull;
// How long a handle waits for the other handles to close the table.
constexpr auto kAloneWait = std::chrono::seconds(5);
// How much a walk in record order reads at a time under a hold.
constexpr uint32_t kReadAheadBytes = 64 * 1024;
// How many reads in record order come before the first read ahead.
constexpr uint32_t kReadAheadAfter = 4;
// How many bytes of changed records a group holds before it writes them out.
constexpr size_t kPendingBytes = size_t{8} << 20;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// basePath + "." + ext, with the letter case of the existing file's name ignored.
std::string FindFile(const std::string& base, const std::string& ext) {
  std::string exact = base + "." + ext;
  if (IsRegularFile(exact)) return exact;
  std::string lower = base + "." + LowerAscii(ext);
  if (IsRegularFile(lower)) return lower;
  size_t slash = base.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : base.substr(0, slash));
  std::string name = (slash == std::string::npos ? base : base.substr(slash + 1)) + "." + ext;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (struct dirent* e = ::readdir(d)) {
    if (EqualsIgnoringCase(e->d_name, name)) {
      std::string candidate =
          (slash == std::string::npos ? std::string() : dir + (dir == "/" ? "" : "/")) + e->d_name;
      if (IsRegularFile(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

std::string StripExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      EqualsIgnoringCase(std::string_view(path).substr(dot), ".dbf"))
    return path.substr(0, dot);
  return path;
}

Status Usage(const std::string& message) { return Status::InvalidArgument(kErrUsage, message); }

// A lock on the folder of a table, held while a table is created there (exclusive) or
// opened (shared): two processes that both find no table never both create one, and an
// open never finds a table half made. Without the lock (a folder that cannot be opened
// or locked) both go on as before.
class FolderLock {
 public:
  FolderLock(const std::string& tablePath, bool exclusive) {
    size_t slash = tablePath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : tablePath.substr(0, slash));
    m_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0)
      while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // and with it the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace

DbfTable::~DbfTable() {
  if (!m_closed) (void)Close();
}

Status DbfTable::OpenTable(const std::string& basePath, bool withIndex, std::unique_ptr<Table>* out) {
  out->reset();
  std::unique_ptr<DbfTable> t(new DbfTable());
  Status s = t->OpenFiles(basePath, withIndex);
  if (!s.ok()) {
    t->m_closed = true;
    return Reported(s);
  }
  s = t->Top();
  if (!s.ok()) {
    t->m_closed = true;
    return s;
  }
  *out = std::move(t);
  return Status::Ok();
}

Status DbfTable::TakeOpenLock() {
  // A pack replaces the file by renaming a new one over it; a handle opened on the old
  // file while the pack ran must follow the name to the new file.
  for (int attempt = 0; attempt < 10; ++attempt) {
    Status s = m_dbf.Lock(kGateLockByte, 1, false);
    if (s.ok()) s = m_dbf.Lock(kOpenLockByte, 1, false);
    m_dbf.Unlock(kGateLockByte, 1);
    if (!s.ok()) return s;
    if (m_dbf.SameFileAs(m_dbfPath)) return Status::Ok();
    s = m_dbf.Open(m_dbfPath);
    if (!s.ok()) return s;
  }
  return Status::IoError(kErrOpen, "cannot open " + m_dbfPath + ": the table keeps being replaced");
}

Status DbfTable::OpenFiles(const std::string& basePath, bool withIndex) {
  m_basePath = StripExtension(basePath);
  Status s;
  {
    FolderLock creating(m_basePath, false);
    m_dbfPath = FindFile(m_basePath, "DBF");
    if (m_dbfPath.empty())
      return Status::IoError(kErrOpen, "cannot open " + m_basePath + ".DBF: no such file");
    s = m_dbf.Open(m_dbfPath);
    if (!s.ok()) return s;
    s = TakeOpenLock();
    if (!s.ok()) return s;
  }
  m_journalPath = Journal::PathFor(m_dbfPath);
  m_journal = std::make_unique<Journal>(m_journalPath);
  // Under the read lock no change is seen half made (a count raised before the file size
  // read, a root beyond the index's size); a group left unfinished is rolled back first.
  s = LockWriteByte(false);
  if (!s.ok()) return s;
  s = LoadHeaderAndIndex(withIndex);
  m_dbf.Unlock(kWriteLockByte, 1);
  if (s.ok() && m_cdx) m_cdx->SetJournal(m_journal.get());
  // A change left unfinished by an index without the journal (written by an older
  // version, or a pack that ended midway) is repaired before anything is read or
  // written through the index. A repair that cannot be written leaves the table to be
  // read only, saying so.
  if (s.ok() && m_cdx && m_cdx->Interrupted()) {
    Status repaired = RepairInterrupted();
    if (!repaired.ok() && repaired.kind() == Status::Kind::kIoError) {
      m_writeRefusal =
          repaired.message() + "; the table can be read but not changed until the index is rebuilt";
      m_repairMessage = m_writeRefusal;
    } else {
      s = repaired;
    }
  }
  // Appends would go over records another program may have written: left for trawl-db.
  if (s.ok() && m_header.beyondCount > 0 && !m_acceptMismatch)
    s = Status::Corruption(m_dbfPath + ": the file holds " + std::to_string(m_header.beyondCount) +
                           (m_header.beyondCount == 1 ? " record" : " records") +
                           " beyond the table's record count " + std::to_string(m_header.recordCount) +
                           "; another program may have written them, so the table is left as it is "
                           "(trawl-db reindex takes them into the table)");
  if (s.ok()) RemoveLeftovers();
  return s;
}

Status DbfTable::UnclaimedIndex(const std::string& cdxPath) const {
  return Status::IoError(kErrOpen, m_dbfPath + ": the table's header names no index, but " + cdxPath +
                                       " is beside it; another program may have written them, so both are "
                                       "left as they are (trawl-db reindex makes it the table's index)");
}

void DbfTable::RemoveLeftovers() {
  // Only with the table alone: then no pack or rebuild is running.
  if (m_dbf.ReadOnly() || !m_dbf.TryLock(kOpenLockByte, 1, true).ok()) return;
  // dir ends with its '/', so dir + name is the entry's path; empty for a table named
  // without a directory, whose entries are listed in and removed from the current one.
  size_t slash = m_dbfPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : m_dbfPath.substr(0, slash + 1);
  std::string dbfName = m_dbfPath.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string cdxName = dbfName.substr(0, dbfName.size() - 3) + "CDX";
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    std::vector<std::string> gone;
    while (struct dirent* e = ::readdir(d)) {
      // NAME.DBF.pack<pid> of a pack, NAME.CDX.new<pid> of an index rebuild.
      std::string_view name = e->d_name;
      size_t dot = name.rfind('.');
      if (dot == std::string_view::npos) continue;
      std::string_view owner = name.substr(0, dot), rest = name.substr(dot + 1), digits;
      if (EqualsIgnoringCase(owner, dbfName) && rest.substr(0, 4) == "pack")
        digits = rest.substr(4);
      else if (EqualsIgnoringCase(owner, cdxName) && rest.substr(0, 3) == "new")
        digits = rest.substr(3);
      else
        continue;
      if (digits.empty() || digits.size() > 9 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return IsAsciiDigit(c); }))
        continue;
      pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
      if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) gone.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& name : gone) ::unlink((dir + name).c_str());
  }
  (void)m_dbf.Lock(kOpenLockByte, 1, false);
}

Status DbfTable::LoadHeaderAndIndex(bool withIndex) {
  Status s = ReadDbfHeader(m_dbf, &m_header);
  if (!s.ok() || !withIndex) return s;
  if (!(m_header.flags & kFlagProductionIndex)) {
    std::string cdx = FindFile(m_basePath, "CDX");
    return cdx.empty() ? Status::Ok() : UnclaimedIndex(cdx);
  }
  // An index renamed over the one found before it was read is read again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string cdx = FindFile(m_basePath, "CDX");
    if (cdx.empty())
      return Status::IoError(kErrOpen, "cannot open " + m_basePath + ".CDX: the production index of " +
                                           m_dbfPath + " is missing");
    s = CdxFile::Open(cdx, m_header.fields, &m_cdx);
    if (s.ok() && !m_cdx->File().SameFileAs(cdx)) continue;
    if (s.ok()) m_cdxPath = cdx;
    return s;
  }
  return Status::IoError(kErrOpen, "cannot open " + m_basePath + ".CDX: the index keeps being replaced");
}

Status DbfTable::TakeTableAlone(const std::string& what) {
  if (m_aloneDepth > 0) {
    ++m_aloneDepth;
    return Status::Ok();
  }
  Status s = Writable();
  if (!s.ok()) return s;
  // The gate first, so no handle opens meanwhile; then the table, once the handles that
  // have it open have closed it.
  auto deadline = std::chrono::steady_clock::now() + kAloneWait;
  auto waitFor = [&](uint64_t byte) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      Status got = m_dbf.TryLock(byte, 1, true);
      if (got.kind() != Status::Kind::kLocked || std::chrono::steady_clock::now() >= deadline) return got;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  };
  s = waitFor(kGateLockByte);
  if (s.ok()) {
    s = waitFor(kOpenLockByte);
    m_dbf.Unlock(kGateLockByte, 1);
  }
  if (s.kind() == Status::Kind::kLocked)
    return Status::Locked(m_dbfPath + ": cannot " + what + ", the table is in use by another process");
  if (s.ok()) m_aloneDepth = 1;
  return s;
}

void DbfTable::ShareTable() {
  if (m_aloneDepth > 0 && --m_aloneDepth == 0 && m_dbf.IsOpen()) (void)m_dbf.Lock(kOpenLockByte, 1, false);
}

Status DbfTable::CreateTable(const std::string& basePath, const std::vector<FieldDef>& fieldsIn,
                             const std::vector<TagDef>& tags, std::unique_ptr<Table>* out) {
  out->reset();
  std::string base = StripExtension(basePath);
  std::string dbfPath = base + ".DBF";
  std::vector<FieldDef> fields;
  Status s = CheckFields(fieldsIn, &fields, dbfPath);
  if (!s.ok()) return Reported(s);
  if (!tags.empty()) {
    s = CdxFile::CheckDefinitions(tags, fields, base + ".CDX");
    if (!s.ok()) return Reported(s);
  }
  FolderLock creating(base, true);
  if (!FindFile(base, "DBF").empty())
    return Reported(Status::IoError(kErrOpen, "cannot create " + dbfPath + ": the table already exists"));
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->m_basePath = base;
  t->m_dbfPath = dbfPath;
  t->m_journalPath = Journal::PathFor(dbfPath);
  t->m_journal = std::make_unique<Journal>(t->m_journalPath);
  s = t->m_dbf.Create(dbfPath);
  if (!s.ok()) {
    t->m_closed = true;
    return Reported(s);
  }
  auto fail = [&](Status st) {
    t->m_cdx.reset();
    t->m_dbf.Close();
    t->m_closed = true;
    ::unlink(dbfPath.c_str());
    if (!t->m_cdxPath.empty()) ::unlink(t->m_cdxPath.c_str());
    return Reported(st);
  };
  std::string image = DbfHeaderImage(fields, 0, tags.empty() ? 0 : kFlagProductionIndex);
  image.push_back(kEndOfFile);
  s = t->m_dbf.WriteAt(0, image.data(), image.size());
  if (!s.ok()) return fail(s);
  s = ReadDbfHeader(t->m_dbf, &t->m_header);
  if (!s.ok()) return fail(s);
  s = t->TakeOpenLock();
  if (!s.ok()) return fail(s);
  if (!tags.empty()) {
    std::string cdx = FindFile(base, "CDX");
    if (!cdx.empty()) ::unlink(cdx.c_str());  // a stale index of a table that is gone
    t->m_cdxPath = base + ".CDX";
    s = CdxFile::Create(t->m_cdxPath, fields, tags, t.get(), &t->m_cdx);
    if (!s.ok()) return fail(s);
    t->m_cdx->SetJournal(t->m_journal.get());
  }
  // A journal of a table of that name that is gone has nothing to roll back.
  ::unlink(t->m_journalPath.c_str());
  t->SetEof();
  t->m_bof = true;
  *out = std::move(t);
  return Status::Ok();
}

Status DbfTable::Usable() {
  m_commitSync.Settle();
  if (m_closed) return Usage("the table is closed");
  return Status::Ok();
}

std::vector<CdxFile*> DbfTable::Indexes() {
  std::vector<CdxFile*> r;
  if (m_cdx) r.push_back(m_cdx.get());
  for (SeparateIndex* i : m_separate) r.push_back(i->Index());
  return r;
}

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

Status DbfTable::CheckMaintainable() {
  for (CdxFile* index : Indexes())
    for (CdxTag* tag : index->Tags())
      if (!tag->Evaluable())
        return Status::InvalidArgument(
            kErrExpression, index->Path() + ": tag " + tag->Name() + " cannot be kept up to date (" +
                                tag->WhyNotEvaluable() + "); the table is read-only here");
  return Status::Ok();
}

Status DbfTable::ReadCount(uint32_t* count) {
  // The group holds the table: the count is its own.
  if (m_groupLocked) {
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

Status DbfTable::WriteCount(uint32_t count) {
  std::string dc = DateAndCount(count);
  Status s = m_dbf.WriteAt(1, dc.data(), dc.size());
  if (s.ok()) m_header.recordCount = count;
  return s;
}

Status DbfTable::ReadRecord(uint32_t recno, std::string* out) {
  const uint32_t length = m_header.recordLength;
  m_sequentialReads = recno == m_lastRead + 1 ? m_sequentialReads + 1 : 0;
  m_lastRead = recno;
  if (!m_pending.empty()) {
    auto it = m_pending.find(recno);
    if (it != m_pending.end()) {
      *out = it->second;
      return Status::Ok();
    }
  }
  if (m_readHolds > 0 && m_pending.empty()) {
    if (m_readAheadFirst != 0 && recno >= m_readAheadFirst && recno - m_readAheadFirst < m_readAheadCount) {
      out->assign(m_readAhead, static_cast<size_t>(recno - m_readAheadFirst) * length, length);
      return Status::Ok();
    }
    // A walk in record order: the records that follow are read with this one, as many as
    // the walk has gone in order so far (up to a block), so that a walk that only now and
    // then meets two records in a row reads no more than it uses.
    if (m_sequentialReads >= kReadAheadAfter && recno <= m_header.recordCount) {
      const uint32_t most = std::max<uint32_t>(1, kReadAheadBytes / length);
      const uint32_t count = std::min({most, m_sequentialReads, m_header.recordCount - recno + 1});
      m_readAhead.resize(static_cast<size_t>(count) * length);
      m_readAheadFirst = 0;
      Status s = m_dbf.ReadAt(m_header.headerLength + static_cast<uint64_t>(recno - 1) * length,
                              m_readAhead.data(), m_readAhead.size());
      if (!s.ok()) return s;
      m_readAheadFirst = recno;
      m_readAheadCount = count;
      out->assign(m_readAhead, 0, length);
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
  m_saved = m_record;
  m_recno = recno;
  m_eof = m_bof = false;
  m_changed = m_appending = false;
  return Status::Ok();
}

void DbfTable::SetEof() {
  m_recno = m_header.recordCount + 1;
  m_record.assign(m_header.recordLength, ' ');
  m_saved = m_record;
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

Status DbfTable::Writable() const {
  if (!m_writeRefusal.empty()) return Status::IoError(kErrWrite, m_writeRefusal);
  if (m_dbf.ReadOnly())
    return Status::IoError(kErrWrite, "cannot write " + m_dbfPath + ": the file is read-only");
  return Status::Ok();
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
    // Others may change the records as soon as the lock goes.
    m_readAheadFirst = 0;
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
  m_readAheadFirst = 0;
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
  m_readAheadFirst = 0;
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
    if (m_recno > m_header.recordCount || !ReadRecord(m_recno, &m_record).ok())
      SetEof();
    else
      m_saved = m_record;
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
  m_readAheadFirst = 0;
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
    if (s.ok() && !interrupted) return s;
    if (change)
      m_dbf.Unlock(kWriteLockByte, 1);
    else
      UnlockForReading();
    if (!s.ok()) return s;
    // A table whose repair could not be written is read as it is.
    if (!change && !m_writeRefusal.empty()) return LockForReading();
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
        if (!m_eof && !m_appending && m_recno >= 1 && m_recno <= m_header.recordCount)
          s = ReadRecord(m_recno, &m_saved);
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
  return s;
}

Status DbfTable::BeginRead() {
  Status s = Usable();
  if (!s.ok()) return s;
  // Under a hold nobody can change the files, and taking it caught up with all of them.
  if (m_readHolds > 0) return Status::Ok();
  // The record count is read again only when an entry names a record beyond it.
  CdxTag* tag = Selected();
  if (tag) return LockCurrent(false, tag->File());
  return LockForReading();
}

void DbfTable::EndRead() { UnlockForReading(); }

Status DbfTable::UpdateKeys(CdxTag* tag, const std::string& before, const std::string& after, uint32_t recno,
                            bool* disagree) {
  bool wasIn = tag->Passes(before, recno);
  bool isIn = tag->Passes(after, recno);
  std::string oldKey = wasIn ? tag->KeyOf(before, recno) : std::string();
  std::string newKey = isIn ? tag->KeyOf(after, recno) : std::string();
  if (wasIn && isIn && oldKey == newKey) return Status::Ok();
  Status s;
  if (wasIn) {
    bool missing = false;
    s = tag->Remove(oldKey, recno, &missing);
    if (!s.ok()) return s;
    if (missing && !tag->IsUnique()) *disagree = true;
    if (!missing && tag->IsUnique()) {
      s = RefillUnique(tag, oldKey, recno);
      if (!s.ok()) return s;
    }
  }
  if (isIn) s = tag->Insert(newKey, recno);
  return s;
}

Status DbfTable::RefillUnique(CdxTag* tag, const std::string& key, uint32_t without) {
  // Another record with the same key now takes the place of the one that left.
  uint32_t found = 0;
  Status s = Scan([&](uint32_t recno, std::string_view record) {
    if (found == 0 && recno != without && tag->Passes(record, recno) && tag->KeyOf(record, recno) == key)
      found = recno;
    return Status::Ok();
  });
  if (!s.ok() || found == 0) return s;
  return tag->Insert(key, found);
}

Status DbfTable::WriteChanged() {
  if (!m_changed || m_appending || m_eof) return Status::Ok();
  Status s = CheckMaintainable();
  if (!s.ok()) return s;
  s = BeginWrite();
  if (!s.ok()) return s;
  // The keys to replace are those of the record as the table has it now, under the lock:
  // another process may have changed it since this handle read it.
  std::string stored;
  s = ReadRecord(m_recno, &stored);
  if (s.ok()) s = PutRecord(m_recno, m_record);
  bool disagree = false;
  std::string where;
  for (CdxFile* index : Indexes()) {
    for (CdxTag* tag : index->Tags()) {
      if (!s.ok()) break;
      bool before = disagree;
      s = UpdateKeys(tag, stored, m_record, m_recno, &disagree);
      if (disagree && !before) where = index->Path() + ": tag " + tag->Name();
    }
  }
  if (s.ok()) {
    m_saved = m_record;
    m_changed = false;
  }
  s = EndWrite(s);
  if (s.ok() && disagree)
    return Status::Corruption(where + " did not hold record " + std::to_string(m_recno) +
                              " as the table has it; reindex repairs the index");
  return s;
}

std::string_view DbfTable::FieldBytes(int index) const {
  if (index < 0 || index >= FieldCount() || m_record.size() != m_header.recordLength)
    return std::string_view();
  return std::string_view(m_record).substr(
      m_header.offsets[static_cast<size_t>(index)],
      static_cast<size_t>(m_header.fields[static_cast<size_t>(index)].length));
}

Status DbfTable::SetFieldBytes(int index, std::string_view bytes) {
  Status s = Usable();
  if (!s.ok()) return Reported(s);
  if (index < 0 || index >= FieldCount()) return Reported(Usage(m_dbfPath + ": no such field"));
  if (m_eof && !m_appending) return Reported(Usage(m_dbfPath + ": no current record to assign to"));
  if (!m_appending) {
    // A change that could never be written (or not while this handle holds the table for
    // reading) is refused before it touches the record.
    s = NotHolding();
    if (!s.ok()) return Reported(s);
    s = CheckMaintainable();
    if (!s.ok()) return Reported(s);
  }
  const FieldDef& f = m_header.fields[static_cast<size_t>(index)];
  std::string value(bytes.substr(0, static_cast<size_t>(f.length)));
  value.resize(static_cast<size_t>(f.length), ' ');
  m_record.replace(m_header.offsets[static_cast<size_t>(index)], value.size(), value);
  if (!m_appending) m_changed = true;
  return Status::Ok();
}

// Only tags of this table's own index files are ever selected (SelectTag checks).
CdxTag* DbfTable::Selected() const { return static_cast<CdxTag*>(m_selected); }

std::vector<Tag*> DbfTable::Tags() {
  std::vector<Tag*> r;
  if (m_cdx && !m_closed)
    for (CdxTag* t : m_cdx->Tags()) r.push_back(t);
  return r;
}

Tag* DbfTable::FindTag(std::string_view name) {
  if (!m_cdx || m_closed) return nullptr;
  return m_cdx->Find(name);
}

Status DbfTable::SelectTag(Tag* tag) {
  Status s = Usable();
  if (!s.ok()) return Reported(s);
  if (tag != nullptr) {
    bool ours = false;
    for (CdxFile* index : Indexes())
      for (CdxTag* t : index->Tags()) ours = ours || t == tag;
    if (!ours) return Reported(Usage(m_dbfPath + ": the tag does not belong to this table"));
  }
  m_selected = tag;
  m_cursor = TagCursor();
  return Status::Ok();
}

Status DbfTable::EnsureCursor(bool* exact) {
  CdxTag* tag = Selected();
  *exact = false;
  if (m_cursor.generation == tag->Generation() && m_cursor.Valid() && m_cursor.Entry().record == m_recno) {
    *exact = true;
    return Status::Ok();
  }
  Status s;
  if (tag->Evaluable()) {
    std::string key = tag->KeyOf(m_saved, m_recno);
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
    m_appending = false;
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

Status DbfTable::SeekKey(const std::string& keyIn, SeekResult* result) {
  *result = SeekResult::kEof;
  Status s = WriteChanged();
  if (!s.ok()) return s;
  s = Usable();
  if (!s.ok()) return s;
  CdxTag* tag = Selected();
  if (!tag) return Usage(m_dbfPath + ": seek needs a selected tag");
  m_appending = false;
  std::string key = keyIn.substr(0, static_cast<size_t>(tag->KeyLength()));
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

Status DbfTable::Seek(std::string_view key, SeekResult* result) {
  return Reported(SeekKey(std::string(key), result));
}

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

Status DbfTable::AppendStart() {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    m_record.assign(m_header.recordLength, ' ');
    m_appending = true;
    m_changed = false;
    return Status::Ok();
  }());
}

Status DbfTable::Blank() {
  Status s = Usable();
  if (!s.ok()) return Reported(s);
  if (m_eof && !m_appending) return Reported(Usage(m_dbfPath + ": no current record to blank"));
  char flag = m_record.empty() ? ' ' : m_record[0];
  m_record.assign(m_header.recordLength, ' ');
  m_record[0] = flag;
  if (!m_appending) m_changed = true;
  return Status::Ok();
}

Status DbfTable::Append() {
  return Reported([&]() -> Status {
    Status s = Usable();
    if (!s.ok()) return s;
    if (!m_appending) return Usage(m_dbfPath + ": append without append start");
    s = CheckMaintainable();
    if (!s.ok()) return s;
    s = BeginWrite();
    if (!s.ok()) return s;
    uint32_t recno = m_header.recordCount + 1;
    if (recno == 0) {
      Status full = Usage(m_dbfPath + ": the table is full");
      if (m_autoGroup) (void)CloseGroup();
      return full;
    }
    // The record goes over the end-of-file mark, a new mark after it, then the count.
    s = PutRecord(recno, m_record);
    if (s.ok()) m_header.recordCount = recno;
    for (CdxFile* index : Indexes()) {
      for (CdxTag* tag : index->Tags()) {
        if (!s.ok()) break;
        if (tag->Passes(m_record, recno)) s = tag->Insert(tag->KeyOf(m_record, recno), recno);
      }
    }
    s = EndWrite(s);
    if (m_header.recordCount == recno) {
      m_recno = recno;
      m_saved = m_record;
      m_appending = m_changed = false;
      m_eof = m_bof = false;
    }
    return s;
  }());
}

Status DbfTable::Delete() { return SetDeleteFlag(kDeletedFlag, "delete"); }

Status DbfTable::Recall() { return SetDeleteFlag(' ', "recall"); }

Status DbfTable::SetDeleteFlag(char flag, const char* what) {
  return Reported([&]() -> Status {
    Status s = Usable();
    if (!s.ok()) return s;
    if (m_eof || m_appending) return Usage(m_dbfPath + ": no current record to " + what);
    // Refused before the record is touched: a mark left pending would be written later,
    // over what others changed meanwhile.
    s = NotHolding();
    if (!s.ok()) return s;
    s = CheckMaintainable();
    if (!s.ok()) return s;
    m_record[0] = flag;
    m_changed = true;
    return WriteChanged();
  }());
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
        s = CheckTag(tag, &pages);
      }
      if (s.ok()) s = index->CheckPages(&pages);
    }
    UnlockForReading();
    return s;
  }());
}

Status DbfTable::Flush() {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    // An open group's commit writes and syncs all of it.
    if (m_groupDepth > 0) return Status::Ok();
    s = m_dbf.Sync();
    for (CdxFile* index : Indexes()) {
      Status i = index->Sync();
      if (s.ok()) s = i;
    }
    return s;
  }());
}

Status DbfTable::Close() {
  m_commitSync.Settle();
  if (m_closed) return Status::Ok();
  Status s = WriteChanged();
  // A group still open is committed: closing the table ends it.
  if (m_groupDepth > 0) {
    m_groupDepth = 1;
    Status committed = CloseGroup();
    if (s.ok()) s = committed;
  }
  Status flushed = Flush();
  if (s.ok()) s = flushed;
  for (SeparateIndex* i : m_separate) i->TableGone();
  m_separate.clear();
  m_selected = nullptr;
  m_cdx.reset();
  m_dbf.Close();  // and with it every lock
  m_closed = true;
  m_readHolds = 0;
  m_readAheadFirst = 0;
  return s;
}

void DbfTable::Attach(SeparateIndex* index) {
  m_commitSync.Settle();
  m_separate.push_back(index);
}

void DbfTable::Detach(SeparateIndex* index) {
  m_commitSync.Settle();
  m_separate.erase(std::remove(m_separate.begin(), m_separate.end(), index), m_separate.end());
  if (m_selected && index->Index())
    for (CdxTag* t : index->Index()->Tags())
      if (t == m_selected) m_selected = nullptr;
}

}  // namespace xbase
