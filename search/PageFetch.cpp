// The bounds of a fetch and the buffered writes of its page file.
#include "search/PageFetch.h"

#include <unistd.h>

#include <cerrno>

#include "platform/SettingsFile.h"

namespace {

// One write per this many received bytes instead of one per chunk.
constexpr size_t kPendingBytes = 64 * 1024;

// Writes all of the bytes to the page file. False on a failed write.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void PageFetch::Begin(int pageFile) {
  m_bounded = pageFile;
  m_deadline =
      Clock::now() + std::chrono::seconds(ReadPositiveSettingNumber(platform::settings::kMaxFetchSeconds));
  m_bytes = 0;
  m_maxBytes = ReadPositiveSettingNumber(platform::settings::kMaxPageBytes);
}

bool PageFetch::Flush() {
  bool ok = m_pending.empty() || WriteAll(m_buffered, m_pending.data(), m_pending.size());
  m_unwritten = ok ? 0 : m_pending.size();
  m_pending.clear();
  return ok;
}

bool PageFetch::Append(int pageFile, const char* data, size_t size) {
  if (m_buffered != pageFile) {
    if (!Flush()) return false;
    m_buffered = pageFile;
    m_pending.reserve(kPendingBytes);
  }
  if (m_pending.size() + size > kPendingBytes && !Flush()) return false;
  m_pending.insert(m_pending.end(), data, data + size);
  return m_pending.size() < kPendingBytes || Flush();
}

bool PageFetch::Close(int& pageFile) {
  bool ok = m_buffered != pageFile || Flush();
  if (m_buffered == pageFile) m_buffered = 0;
  if (m_bounded == pageFile) m_bounded = 0;
  close(pageFile);
  pageFile = 0;
  return ok;
}
