// The table: opening, creating and closing it with its index files, sharing it with other
// handles (the open lock, having the table alone) and its schema and tags. The rest of the
// class is in DbfMoves.cpp (reading records, movement, seeks), DbfChanges.cpp (changes to
// the current record), DbfGroups.cpp (groups, locks, the journal, catching up, repairing an
// interrupted index) and DbfMaintenance.cpp (pack, reindex, index creation, checks, header
// repair).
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
#include <thread>

#include "xbase/Ascii.h"
#include "xbase/DbfInternal.h"
#include "xbase/ErrorReport.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

namespace {

// How long a handle waits for the other handles to close the table.
constexpr auto kAloneWait = std::chrono::seconds(5);

// stat follows symbolic links, so a link to a regular file counts. A failed stat of whatever cause
// gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "cust.dbf" becomes "cust", while "cust.old" stays as it is. A dot before the last slash belongs
// to a directory name and is not taken for an extension.
std::string StripExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      EqualsIgnoringCase(std::string_view(path).substr(dot), ".dbf"))
    return path.substr(0, dot);
  return path;
}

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

// basePath + "." + ext, with the letter case of the existing file's name ignored.
std::string FindFile(const std::string& base, const std::string& ext) {
  // For base "data/cust" and extension "DBF" this tries data/cust.DBF, then data/cust.dbf, and
  // only then reads the directory, where an entry such as Cust.dbf also matches. An empty result
  // means no regular file was found.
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
      // A base without a slash gives a candidate without a directory part, so the path stays
      // relative in the form the caller used; for the root directory no second slash is added.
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

// Close can fail while writing a pending change, and here its Status is dropped. A caller that
// wants to know must call Close itself first.
DbfTable::~DbfTable() {
  if (!m_closed) (void)Close();
}

Status DbfTable::OpenTable(const std::string& basePath, bool withIndex, std::unique_ptr<Table>* out) {
  out->reset();
  std::unique_ptr<DbfTable> t(new DbfTable());
  Status s = t->OpenFiles(basePath, withIndex);
  if (!s.ok()) {
    // Marks the half-opened table closed, so its destructor does not try to flush and sync files
    // that may not be open.
    t->m_closed = true;
    return Reported(s);
  }
  s = t->Top();
  // Top has already passed its Status through Reported, so it is returned as it is; the failure of
  // OpenFiles above had not been.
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
    // The gate is only passed through: it is given back at once, and also when one of the two
    // locks failed, or it would hold up a handle waiting to have the table alone.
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
  if (s.ok()) m_records.SetLayout(m_header.headerLength, m_header.recordLength);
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

// Calls nest: inner ones only raise the depth, and the outermost ShareTable gives the table back.
// A call that succeeds needs its ShareTable; one that fails leaves the depth at 0, so nothing is
// to be undone by the caller.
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
  // Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms. Success or an error other than kLocked
  // ends the wait at once. Both bytes share one deadline, so time spent on the gate is taken from
  // the wait for the table.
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
    // The gate can go whether or not the table was obtained: on success the exclusive open lock
    // itself keeps new handles out.
    m_dbf.Unlock(kGateLockByte, 1);
  }
  if (s.kind() == Status::Kind::kLocked)
    return Status::Locked(m_dbfPath + ": cannot " + what + ", the table is in use by another process");
  if (s.ok()) m_aloneDepth = 1;
  return s;
}

// The outermost call takes the open lock shared again rather than dropping it, because this handle
// still has the table open. If the file was closed in between there is nothing to lock.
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
  t->m_records.SetLayout(t->m_header.headerLength, t->m_header.recordLength);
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

// The production index comes first, then the attached ones. The pointers are borrowed, so a list
// must not be kept across a change to the set of indexes.
std::vector<CdxFile*> DbfTable::Indexes() {
  std::vector<CdxFile*> r;
  if (m_cdx) r.push_back(m_cdx.get());
  for (SeparateIndex* i : m_separate) r.push_back(i->Index());
  return r;
}

// Lists the production index's tags only. Tags of separate indexes are not included here or in
// FindTag, though SelectTag accepts them.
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
    // Selected() casts the pointer to CdxTag without a check, so a tag of some other table or
    // engine must be stopped here.
    if (!ours) return Reported(Usage(m_dbfPath + ": the tag does not belong to this table"));
  }
  m_selected = tag;
  // Generations are counted per tag from 1, so an old cursor could match the new tag's number by
  // chance. An empty cursor makes the next Skip look the current record up.
  m_cursor = TagCursor();
  return Status::Ok();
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
  ForgetRecords();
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
