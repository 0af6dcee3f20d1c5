// Output files replaced whole: a new file beside the old one, renamed over it once written.
#include "platform/FileReplacement.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/FileNames.h"
#include "platform/FileReplacementFaults.h"

namespace platform {

namespace {

// The longest part of the file's own name the new file's name repeats, so that the new
// name stays within the system's limit for a name.
constexpr size_t kNameKept = 200;

std::function<bool(ReplacementStep)>& Faults() {
  static std::function<bool(ReplacementStep)> fails;
  return fails;
}

// Makes a rename in dir last across a crash; a failure only loses that promise.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

void SetReplacementFaultForTesting(std::function<bool(ReplacementStep)> fails) {
  Faults() = std::move(fails);
}

// The full disk these faults stand for.
int OutputFileFaults(ReplacementStep step) { return Faults() && Faults()(step) ? ENOSPC : 0; }

FileReplacement::FileReplacement(std::string path, ReplacementFaults faults)
    : m_path(std::move(path)), m_faults(faults) {}

bool FileReplacement::Injected(ReplacementStep step) const {
  const int error = m_faults ? m_faults(step) : 0;
  if (error == 0) return false;
  errno = error;
  return true;
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Open() {
  m_target = FollowLinks(m_path);
  struct stat old;
  const bool exists = ::stat(m_target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    m_inPlace = true;
    m_fd =
        Injected(ReplacementStep::kCreate) ? -1 : ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) Fail(errno);
    return m_fd >= 0;
  }
  const std::string dir = DirectoryPart(m_target);
  const std::string base =
      "." + FileNamePart(m_target).substr(0, kNameKept) + "." + std::to_string(::getpid()) + "-";
  for (unsigned n = 0; n < 1000 && m_fd < 0; ++n) {
    m_newPath = JoinPath(dir, base + std::to_string(n) + ".new");
    if (Injected(ReplacementStep::kCreate)) break;
    m_fd = ::open(m_newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    Fail(errno);
    m_newPath.clear();
    return false;
  }
  if (exists) {
    // The old file's owner stays where that is allowed (a file of another user's becomes
    // ours otherwise, which is no failure), and so do its permission bits.
    if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
    }
    if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
      Fail(errno);
      Abandon();
      return false;
    }
  }
  return true;
}

void FileReplacement::Write(std::string_view bytes) {
  if (m_fd < 0 || !m_error.empty()) return;
  // A piece as large as a chunk (a writer's own full buffer) goes out as it is, uncopied.
  if (m_buffer.empty() && bytes.size() >= kWriteChunk) {
    WriteOut(bytes);
    return;
  }
  m_buffer.append(bytes);
  if (m_buffer.size() >= kWriteChunk) Flush();
}

bool FileReplacement::Commit() {
  if (m_fd < 0) {
    if (m_error.empty()) Fail(EBADF);
    return false;
  }
  Flush();
  // A FIFO or a device cannot be synced, and needs not be.
  if (m_error.empty() && !m_inPlace && (Injected(ReplacementStep::kSync) || ::fsync(m_fd) != 0)) Fail(errno);
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (m_error.empty() && (!closed || Injected(ReplacementStep::kClose))) Fail(errno);
  if (m_inPlace) return m_error.empty();
  if (m_error.empty() &&
      (Injected(ReplacementStep::kRename) || ::rename(m_newPath.c_str(), m_target.c_str()) != 0))
    Fail(errno);
  if (!m_error.empty()) {
    Abandon();
    return false;
  }
  m_newPath.clear();
  SyncDirectory(DirectoryPart(m_target));
  return true;
}

void FileReplacement::Flush() {
  WriteOut(m_buffer);
  m_buffer.clear();
}

void FileReplacement::WriteOut(std::string_view bytes) {
  size_t done = 0;
  while (m_error.empty() && done < bytes.size()) {
    const ssize_t n =
        Injected(ReplacementStep::kWrite) ? -1 : ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
}

void FileReplacement::Fail(int error) {
  if (m_error.empty()) m_error = std::strerror(error != 0 ? error : EIO);
}

void FileReplacement::Abandon() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_newPath.empty()) ::unlink(m_newPath.c_str());
  m_newPath.clear();
}

}  // namespace platform
