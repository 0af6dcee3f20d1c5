// The link scanner: a small state machine driven by the bytes of a page, run so that bytes
// which cannot change its state are skipped in bulk, and the reject test of a found link.
#include "search/LinkScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/StatusBar.h"
#include "platform/Interaction.h"
#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "results/Recording.h"
#include "search/LinkText.h"
#include "search/RunState.h"

namespace {

// Rooms of the address and the title, in bytes.
constexpr size_t kAddressRoom = 255;
constexpr size_t kTitleRoom = 80;
// Bytes collected past a room, so that the cut at the room can tell whether it falls inside
// a UTF-8 sequence (and then drops the whole sequence).
constexpr size_t kLookahead = 3;
constexpr size_t kAddressCap = kAddressRoom + kLookahead;
constexpr size_t kTitleCap = kTitleRoom + kLookahead;

// How many bytes of page may pass between two chances for window messages to run.
constexpr size_t kDispatchStride = 64 * 1024;

// Match states: 0 nothing matched in this tag, 1 to 5 the letters A H R E F seen in order,
// 6 the "=" after them seen (the address is being collected), 10 a "/" seen in a tag while
// a link is open.
constexpr int kAddressState = 6;
constexpr int kSlashState = 10;

// The byte that advances match state w (0 to 5), in upper case.
constexpr unsigned char kChain[] = {'A', 'H', 'R', 'E', 'F', '='};

inline unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Up to six bytes to look for; unused places repeat the first byte.
struct ByteSet {
  unsigned char bytes[6];
};

// The first byte of [p, end) that is in set, or end.
const unsigned char* FindFirstOf(const unsigned char* p, const unsigned char* end, const ByteSet& set) {
#if defined(__SSE2__)
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(set.bytes[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(set.bytes[1]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(set.bytes[2]));
  const __m128i b3 = _mm_set1_epi8(static_cast<char>(set.bytes[3]));
  const __m128i b4 = _mm_set1_epi8(static_cast<char>(set.bytes[4]));
  const __m128i b5 = _mm_set1_epi8(static_cast<char>(set.bytes[5]));
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                               _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(x, b4), _mm_cmpeq_epi8(x, b5)));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    unsigned char c = *p;
    if (c == set.bytes[0] || c == set.bytes[1] || c == set.bytes[2] || c == set.bytes[3] || c == set.bytes[4] ||
        c == set.bytes[5])
      return p;
  }
  return end;
}

inline const unsigned char* FindByte(const unsigned char* p, const unsigned char* end, unsigned char c) {
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const unsigned char*>(found) : end;
}

// The scanner state of one page and the steps over its bytes.
class Scanner {
 public:
  Scanner(CSearch& search, LinkRecorder recorder) : m_search(search), m_recorder(recorder) {}

  long Run(const unsigned char* page, size_t length) {
    if (IsStopRequested()) return 0;
    const unsigned char* p = page;
    const unsigned char* end = page + length;
    while (p < end) {
      const unsigned char* chunkEnd = end - p > static_cast<ptrdiff_t>(kDispatchStride) ? p + kDispatchStride : end;
      while (p < chunkEnd) {
        p = SkipQuiet(p, chunkEnd);
        if (p == chunkEnd) break;
        if (Step(*p++)) {
          platform::DispatchPendingMessagesIfDue();
          if (IsStopRequested()) return m_accepted;
        }
      }
      platform::DispatchPendingMessagesIfDue();
      if (IsStopRequested()) return m_accepted;
    }
    return m_accepted;
  }

 private:
  // Steps 1 to 9 for one byte. True when a link ended (and was handed on) at it.
  bool Step(unsigned char ch) {
    if (ch == '<') m_inTag = true;
    int w = m_match;
    if (ch == '>') {
      w = 0;
      m_inTag = false;
    }
    unsigned char upper = Upper(ch);
    if (m_inTag) {
      if (w == 0 && upper == 'A') w = 1;
      if (w == 1 && upper == 'H') w = 2;
      if (w == 2 && upper == 'R') w = 3;
      if (w == 3 && upper == 'E') w = 4;
      if (w == 4 && upper == 'F') w = 5;
      if (w == 5 && ch == '=') {
        m_collecting = true;
        w = kAddressState;
      }
    }
    if (m_collecting && ch == '>') {
      m_addressEnd = m_addressLength;
      m_linkOpen = true;
      m_collecting = false;
      m_addressLength = 0;
    }
    if (m_collecting && ch != '=' && ch != '"' && m_addressLength < kAddressCap) m_address[m_addressLength++] = ch;
    if (!m_inTag && m_linkOpen && ch != '>' && m_titleLength < kTitleCap) m_title[m_titleLength++] = TitleByte(ch);
    if (m_linkOpen && m_inTag && ch == '/') w = kSlashState;
    m_match = w;
    if (m_linkOpen && w == kSlashState && m_inTag && upper == 'A') {
      EndLink();
      return true;
    }
    return false;
  }

  static unsigned char TitleByte(unsigned char ch) { return ch == '\r' || ch == '\n' ? ' ' : ch; }

  // The first byte of [p, end) that can change the state, or end; the bytes before it that
  // only add to the title or the address are added here.
  const unsigned char* SkipQuiet(const unsigned char* p, const unsigned char* end) {
    if (!m_inTag) {
      // Outside tags nothing but "<" matters, except that an open link's title takes
      // every byte but ">" until it is full.
      const unsigned char* tag = FindByte(p, end, '<');
      if (m_linkOpen)
        for (; p < tag && m_titleLength < kTitleCap; ++p)
          if (*p != '>') m_title[m_titleLength++] = TitleByte(*p);
      return tag;
    }
    bool taking = m_collecting && m_addressLength < kAddressCap;
    const unsigned char* next = FindFirstOf(p, end, SetOf(taking));
    if (taking) {
      size_t room = kAddressCap - m_addressLength;
      size_t run = static_cast<size_t>(next - p);
      if (run > room) run = room;
      std::memcpy(m_address + m_addressLength, p, run);
      m_addressLength += run;
    }
    return next;
  }

  // The bytes that can change the state inside a tag. Others only go to the address while
  // it is being collected (taking) and has room.
  ByteSet SetOf(bool taking) const {
    ByteSet set;
    int n = 0;
    set.bytes[n++] = '>';
    if (m_match < 5) {
      set.bytes[n++] = kChain[m_match];
      set.bytes[n++] = static_cast<unsigned char>(kChain[m_match] + 32);
    } else if (m_match == 5) {
      set.bytes[n++] = '=';
    } else if (m_match == kSlashState) {
      set.bytes[n++] = 'A';
      set.bytes[n++] = 'a';
    }
    if (m_linkOpen && m_match != kSlashState) set.bytes[n++] = '/';
    if (taking) {
      set.bytes[n++] = '=';
      set.bytes[n++] = '"';
    }
    while (n < 6) set.bytes[n++] = '>';
    return set;
  }

  // Step 9: the link ends; its result is handed on.
  void EndLink() {
    m_linkOpen = false;
    m_match = 0;
    std::string title = TrimBlanks(platform::CutUtf8(std::string_view(m_title, m_titleLength), kTitleRoom));
    m_titleLength = 0;
    SetStatusText("Adding - " + title);
    // Ending inside a second link tag, the address is the part of it collected so far.
    size_t addressLength = m_collecting ? m_addressLength : m_addressEnd;
    std::string url = platform::CutUtf8(std::string_view(m_address, addressLength), kAddressRoom);
    if (title.empty()) {
      size_t slash = url.find('/');
      title = slash == std::string::npos ? "<none>" : url.substr(slash);
    }
    bool rejected = IsRejected(url, title, m_search);
    m_recorder(m_search, title, TrimBlanks(url), rejected);
    if (!rejected) ++m_accepted;
  }

  CSearch& m_search;
  LinkRecorder m_recorder;
  bool m_inTag = false;
  int m_match = 0;
  bool m_collecting = false;
  bool m_linkOpen = false;
  char m_address[kAddressCap];
  size_t m_addressLength = 0;  // bytes collected into m_address
  size_t m_addressEnd = 0;     // length of the address of the open link
  char m_title[kTitleCap];
  size_t m_titleLength = 0;
  long m_accepted = 0;
};

// The whole of a regular file into *content (malloc'd, caller frees). False when it cannot
// be opened or read, or memory for it cannot be had.
bool ReadPage(const std::string& path, char** content, size_t* length) {
  // Non-blocking, so that a FIFO at the path cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // One byte more than the file's size, so that a file that grew meanwhile is noticed.
  size_t capacity = static_cast<size_t>(st.st_size) + 1;
  char* block = static_cast<char*>(std::malloc(capacity));
  size_t used = 0;
  for (;;) {
    if (!block) {
      ::close(fd);
      return false;
    }
    if (used == capacity) {
      char* grown = static_cast<char*>(std::realloc(block, capacity * 2));
      if (!grown) std::free(block);
      block = grown;
      capacity *= 2;
      continue;
    }
    ssize_t n = ::read(fd, block + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::free(block);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  *content = block;
  *length = used;
  return true;
}

bool Contains(const std::string& text, std::string_view pattern) { return text.find(pattern) != std::string::npos; }

}  // namespace

long ParseResultPage(const std::string& pagePath, CSearch& search) {
  char* page = nullptr;
  size_t length = 0;
  if (!ReadPage(pagePath, &page, &length)) return -1;
  long accepted = ScanLinks(page, length, search);
  std::free(page);
  return accepted;
}

long ScanLinks(const char* page, size_t length, CSearch& search) {
  return ScanLinks(page, length, search, results::RecordFoundLink);
}

long ScanLinks(const char* page, size_t length, CSearch& search, LinkRecorder recorder) {
  Scanner scanner(search, recorder);
  return scanner.Run(reinterpret_cast<const unsigned char*>(page), length);
}

bool IsRejected(const std::string& url, const std::string& title, const CSearch& search) {
  for (const std::string& entry : search.m_rejects) {
    if (entry.empty()) continue;
    std::string_view pattern = std::string_view(entry).substr(1);
    switch (entry[0]) {
      case 'S':
        if (Contains(url, pattern)) return true;
        break;
      case 'M':
        if (url == pattern) return true;
        break;
      case 'T':
        if (Contains(title, pattern)) return true;
        break;
      case 'P':
        if (title == pattern) return true;
        break;
      default:
        break;
    }
  }
  return !url.empty() && url[0] == '/';
}
