// Positioned file I/O and locks over POSIX calls.
#include "xbase/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "xbase/FileFaults.h"

namespace xbase {

namespace {

// Call count and trigger for one kind of file call. The fields are atomic because a DetachedSync
// may run, and so be counted, on another thread than the handle's.
struct FaultPlan {
  std::atomic<uint64_t> made{0};
  std::atomic<uint64_t> failAt{0};  // 0: no fault
  std::atomic<bool> persistent{false};
};
// Indexed by the integer value of FileCall, so each kind must map to 0, 1 or 2; another kind needs
// a larger array.
FaultPlan g_faults[3];

// Counts a call of that kind; true when it is to fail.
bool Faulted(FileCall call) {
  FaultPlan& plan = g_faults[static_cast<int>(call)];
  uint64_t failAt = plan.failAt.load(std::memory_order_relaxed);
  // fetch_add returns the old count, so adding one gives this call its own number, counted from 1,
  // even when threads race. With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 onwards
  // fails only when the plan is persistent.
  uint64_t n = plan.made.fetch_add(1, std::memory_order_relaxed) + 1;
  if (failAt == 0 || n < failAt) return false;
  return n == failAt || plan.persistent.load(std::memory_order_relaxed);
}

}  // namespace

void InjectFileFault(FileCall call, uint64_t nth, bool persistent) {
  FaultPlan& plan = g_faults[static_cast<int>(call)];
  // Counting restarts here, so nth 1 fails the next call of that kind, and nth 0 leaves no fault
  // set. The trigger is cleared first and set last, once the other fields hold their new values.
  plan.failAt = 0;
  plan.made = 0;
  plan.persistent = persistent;
  plan.failAt = nth;
}

void ClearFileFaults() {
  for (FaultPlan& plan : g_faults) {
    plan.failAt = 0;
    plan.made = 0;
    plan.persistent = false;
  }
}

uint64_t FileCallsMade(FileCall call) { return g_faults[static_cast<int>(call)].made; }

PosixFile::~PosixFile() { Close(); }

// err is handed in by the caller because building the message may itself change errno. Code
// kErrLocked becomes a Locked status; other codes become I/O errors.
Status PosixFile::Error(int code, const char* what, int err) const {
  std::string message = std::string(what) + " " + m_path + ": " + std::strerror(err);
  if (code == kErrOpen) return Status::IoError(kErrOpen, message);
  if (code == kErrLocked) return Status::Locked(message);
  return Status::IoError(code, message);
}

Status PosixFile::Open(const std::string& path) {
  Close();
  m_path = path;
  m_readOnly = false;
  m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a refusal of write access leads to a second, read-only attempt; other failures, such as a
  // missing file, are reported from the first.
  if (m_fd < 0 && (errno == EACCES || errno == EROFS)) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    m_readOnly = true;
  }
  if (m_fd < 0) return Error(kErrOpen, "cannot open", errno);
  struct stat st;
  if (::fstat(m_fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    Close();
    return Status::IoError(kErrOpen, "cannot open " + path + ": not a regular file");
  }
  return Status::Ok();
}

Status PosixFile::Create(const std::string& path) {
  Close();
  m_path = path;
  m_readOnly = false;
  // O_EXCL makes the test for an existing file and the creation one step, so two processes cannot
  // both create path.
  m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (m_fd < 0) return Error(kErrOpen, "cannot create", errno);
  return Status::Ok();
}

Status PosixFile::CreateEmpty(const std::string& path) {
  Close();
  m_path = path;
  m_readOnly = false;
  m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_fd < 0) return Error(kErrOpen, "cannot create", errno);
  return Status::Ok();
}

Status PosixFile::SyncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", the current directory.
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (Faulted(FileCall::kSync))
    return Status::IoError(kErrWrite, "cannot sync the folder " + dir + ": " + std::strerror(EIO));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Status::IoError(kErrWrite, "cannot open the folder " + dir + ": " + std::strerror(errno));
  int rc = ::fsync(fd);
  // Saved before close, which may overwrite errno.
  int err = errno;
  ::close(fd);
  // A file system that cannot sync a directory (EINVAL) keeps its entries as it can.
  if (rc != 0 && err != EINVAL)
    return Status::IoError(kErrWrite, "cannot sync the folder " + dir + ": " + std::strerror(err));
  return Status::Ok();
}

Status PosixFile::OpenTemporary(const std::string& description) {
  Close();
  m_path = description;
  m_readOnly = false;
  const char* env = std::getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  m_fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    // A file system without unnamed files: a named one, removed at once.
    std::string name = dir + "/xbase-XXXXXX";
    // mkostemp replaces the X characters in place, so name then holds the real path for unlink.
    // The file's data lives on until the descriptor is closed.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd >= 0) ::unlink(name.c_str());
  }
  if (m_fd < 0) return Error(kErrOpen, "cannot create", errno);
  return Status::Ok();
}

void PosixFile::CopyModeFrom(const PosixFile& other) {
  struct stat st;
  // Best effort: a failed fstat or fchmod is not reported. The mask drops the file type bits from
  // st_mode.
  if (m_fd >= 0 && other.m_fd >= 0 && ::fstat(other.m_fd, &st) == 0) (void)::fchmod(m_fd, st.st_mode & 07777);
}

// Nothing is closed or reopened; locks belong to the open file description, so they move with the
// descriptor.
void PosixFile::Swap(PosixFile* other) {
  std::swap(m_fd, other->m_fd);
  std::swap(m_readOnly, other->m_readOnly);
  std::swap(m_path, other->m_path);
}

Status PosixFile::RenameTo(const std::string& path) {
  if (::rename(m_path.c_str(), path.c_str()) != 0)
    return Error(kErrWrite, ("cannot replace " + path + " with").c_str(), errno);
  // The descriptor still refers to the same file, so only the recorded name changes, and only
  // after rename has succeeded.
  m_path = path;
  return Status::Ok();
}

void PosixFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

Status PosixFile::ReadSome(uint64_t offset, void* buffer, size_t size, size_t* got) const {
  size_t done = 0;
  char* p = static_cast<char*>(buffer);
  // pread may return less than asked, so the loop goes on until size bytes or the end of the file.
  // Asking for 512 bytes at 1024 in a file of 1200 reads 176, then 0, and *got is 176. On an error
  // *got is left as it was.
  while (done < size) {
    ssize_t n = -1;
    if (Faulted(FileCall::kRead))
      errno = EIO;
    else
      n = ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      // An interrupted call is tried again from the same position; the fault seam counts the retry
      // as a further call.
      if (errno == EINTR) continue;
      return Error(kErrRead, "cannot read", errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return Status::Ok();
}

Status PosixFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  size_t got = 0;
  Status s = ReadSome(offset, buffer, size, &got);
  if (!s.ok()) return s;
  if (got != size)
    return Status::Corruption(m_path + ": file is truncated (wanted " + std::to_string(size) +
                              " bytes at offset " + std::to_string(offset) + ")");
  return Status::Ok();
}

Status PosixFile::WriteAt(uint64_t offset, const void* buffer, size_t size) {
  if (m_readOnly) return Status::IoError(kErrWrite, "cannot write " + m_path + ": the file is read-only");
  size_t done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = -1;
    if (Faulted(FileCall::kWrite))
      errno = EIO;
    else
      n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(kErrWrite, "cannot write", errno);
    }
    // A short write continues with the remainder. When a later pass fails, the bytes already
    // written stay in the file.
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status PosixFile::Size(uint64_t* size) const {
  struct stat st;
  if (::fstat(m_fd, &st) != 0) return Error(kErrRead, "cannot stat", errno);
  *size = static_cast<uint64_t>(st.st_size);
  return Status::Ok();
}

Status PosixFile::Truncate(uint64_t size) {
  // A size beyond the present end lengthens the file with zero bytes.
  if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) return Error(kErrWrite, "cannot truncate", errno);
  return Status::Ok();
}

Status PosixFile::Sync() {
  // Runs the detached form on the calling thread, so both ways of syncing share one fault count
  // and one error message.
  DetachedSync sync = PrepareSync();
  sync.Run();
  return sync.Result();
}

PosixFile::DetachedSync PosixFile::PrepareSync() const {
  DetachedSync sync;
  sync.m_file = this;
  sync.m_fd = m_fd;
  sync.m_needed = !m_readOnly;
  return sync;
}

void PosixFile::DetachedSync::Run() {
  if (!m_needed) return;
  // Only the error number is kept here; the message needs the handle's path, which Result reads
  // later on the handle's thread.
  if (Faulted(FileCall::kSync))
    m_error = EIO;
  else if (::fdatasync(m_fd) != 0)
    m_error = errno;
}

Status PosixFile::DetachedSync::Result() const {
  return m_error == 0 ? Status::Ok() : m_file->Error(kErrWrite, "cannot sync", m_error);
}

bool PosixFile::SameFileAs(const std::string& path) const {
  struct stat a, b;
  if (::stat(path.c_str(), &a) != 0 || ::fstat(m_fd, &b) != 0) return false;
  // Device and inode together identify a file whatever its name, so a file renamed over path
  // compares as different. A path that cannot be examined also gives false.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {
struct flock MakeLock(short type, uint64_t offset, uint64_t length) {
  struct flock fl;
  // Open-file-description locks require l_pid to be zero, which the clearing ensures. A length of
  // 0 would cover everything from offset onwards.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  return fl;
}
}  // namespace

Status PosixFile::Lock(uint64_t offset, uint64_t length, bool exclusive) {
  // A read-only handle cannot take a write lock; a shared one still excludes writers.
  short type = (exclusive && !m_readOnly) ? F_WRLCK : F_RDLCK;
  struct flock fl = MakeLock(type, offset, length);
  // F_OFD_SETLKW blocks until the range is free; a signal can end the wait early, so EINTR waits
  // again.
  while (::fcntl(m_fd, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    return Error(kErrLocked, "cannot lock", errno);
  }
  return Status::Ok();
}

Status PosixFile::TryLock(uint64_t offset, uint64_t length, bool exclusive) {
  short type = (exclusive && !m_readOnly) ? F_WRLCK : F_RDLCK;
  struct flock fl = MakeLock(type, offset, length);
  if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0) {
    // POSIX lets a conflicting lock be reported by either value. Other failures also come back as
    // Locked, but with the system's own error text.
    if (errno == EAGAIN || errno == EACCES)
      return Status::Locked(m_path + ": the table is in use by another process");
    return Error(kErrLocked, "cannot lock", errno);
  }
  return Status::Ok();
}

void PosixFile::Unlock(uint64_t offset, uint64_t length) {
  // Releases just this range; locks the handle holds on other bytes remain.
  struct flock fl = MakeLock(F_UNLCK, offset, length);
  ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

}  // namespace xbase
