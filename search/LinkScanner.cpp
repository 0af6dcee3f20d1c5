// The link scanner: a small state machine driven by the bytes of a page, run so that bytes
// which cannot change its state are skipped in bulk, and the reject test of a found link.
#include "search/LinkScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/Recording.h"
#include "search/Log.h"
#include "search/RunContext.h"

namespace {

// Rooms of the address and the title, in bytes.
constexpr size_t kAddressRoom = 255;
constexpr size_t kTitleRoom = 80;
// Bytes collected past a room, so that the cut at the room can tell whether it falls inside
// a UTF-8 sequence (and then drops the whole sequence).
constexpr size_t kLookahead = 3;
constexpr size_t kAddressCap = kAddressRoom + kLookahead;
constexpr size_t kTitleCap = kTitleRoom + kLookahead;

constexpr std::string_view kAddingPrefix = "Adding - ";

// How many bytes of page may pass between two chances for window messages to run.
constexpr size_t kDispatchStride = 64 * 1024;
// And how many links: recording a link can take far longer than scanning its bytes.
constexpr int kLinksPerTurn = 16;

// Match states: 0 nothing matched in this tag, 1 to 5 the letters A H R E F seen in order,
// 6 the "=" after them seen (the address is being collected), 10 a "/" seen in a tag while
// a link is open.
constexpr int kAddressState = 6;
constexpr int kSlashState = 10;

// The byte that advances match state w (0 to 5), in upper case.
constexpr unsigned char kChain[] = {'A', 'H', 'R', 'E', 'F', '='};

inline unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Inside a tag, the bytes that can change the scanner's state depend on the match state,
// on whether a link is open and on whether the address is being collected with room left
// (then the bytes that are not in the set are added to it). One set of at most five bytes
// for each combination. Bytes are compared with bit 5 set, which folds a letter's two
// cases into one; the few control bytes that fold onto a member (0x1E onto ">", ...) are
// then stepped through like any other byte, which is harmless.
constexpr int kSetBytes = 5;
constexpr int kSetCount = 8 * 4;
constexpr unsigned char kFold = 0x20;

constexpr int MatchSlot(int match) { return match == kSlashState ? 7 : match; }
constexpr int SetIndex(int match, bool linkOpen, bool taking) {
  return MatchSlot(match) * 4 + (linkOpen ? 2 : 0) + (taking ? 1 : 0);
}

struct SetTables {
  alignas(16) unsigned char lanes[kSetCount][kSetBytes][16];  // each folded byte sixteen times
  bool member[kSetCount][256];                                // by byte, before folding
};

constexpr SetTables MakeTables() {
  SetTables t{};
  constexpr int kMatches[] = {0, 1, 2, 3, 4, 5, kAddressState, kSlashState};
  for (int match : kMatches)
    for (int open = 0; open < 2; ++open)
      for (int taking = 0; taking < 2; ++taking) {
        unsigned char bytes[kSetBytes] = {};
        int n = 0;
        bytes[n++] = '>';
        if (match <= 5) bytes[n++] = kChain[match] | kFold;
        if (match == kSlashState) bytes[n++] = 'a';
        if (open && match != kSlashState) bytes[n++] = '/';
        if (taking) {
          bytes[n++] = '=';
          bytes[n++] = '"';
        }
        while (n < kSetBytes) bytes[n++] = '>';
        int index = SetIndex(match, open != 0, taking != 0);
        for (int i = 0; i < kSetBytes; ++i)
          for (int lane = 0; lane < 16; ++lane) t.lanes[index][i][lane] = bytes[i];
        for (int b = 0; b < 256; ++b)
          for (unsigned char member : bytes)
            if ((b | kFold) == member) t.member[index][b] = true;
      }
  return t;
}

constexpr SetTables kTables = MakeTables();

// The first byte of [p, end) in set index, or end.
const unsigned char* FindFirstOf(const unsigned char* p, const unsigned char* end, int index) {
  const bool* member = kTables.member[index];
  // Inside tags the next byte that matters is often the very next one.
  if (p < end && member[*p]) return p;
#if defined(__SSE2__)
  const __m128i* lanes = reinterpret_cast<const __m128i*>(kTables.lanes[index]);
  const __m128i b0 = _mm_load_si128(lanes + 0), b1 = _mm_load_si128(lanes + 1),
                b2 = _mm_load_si128(lanes + 2);
  const __m128i b3 = _mm_load_si128(lanes + 3), b4 = _mm_load_si128(lanes + 4);
  const __m128i fold = _mm_set1_epi8(static_cast<char>(kFold));
  while (end - p >= 16) {
    __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fold);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                               _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, b4));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (member[*p]) return p;
  return end;
}

inline const unsigned char* FindByte(const unsigned char* p, const unsigned char* end, unsigned char c) {
#if defined(__SSE2__)
  // Runs between tags are often short: look at sixteen bytes before calling memchr.
  if (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const unsigned char*>(found) : end;
}

// text without leading and trailing blanks, tabs, CR and LF: the rule of TrimBlanks, on a
// view, so that ending a link copies no text.
std::string_view TrimmedView(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// view cut to room bytes without splitting a UTF-8 sequence, kept in *cut when it is cut.
std::string_view CutView(std::string_view view, size_t room, std::string* cut) {
  if (view.size() <= room) return view;
  *cut = platform::CutUtf8(view, room);
  return *cut;
}

// The scanner state of one page and the steps over its bytes.
class Scanner {
 public:
  Scanner(RunContext& run, CSearch& search, LinkRecorder recorder, long maxLinks)
      : m_run(run), m_search(search), m_recorder(recorder), m_maxLinks(maxLinks) {}

  // Scans the next block of the page; the state carries over to the next block. False
  // when the scan ended here: a Stop request, or the link limit reached.
  bool Feed(const unsigned char* page, size_t length) {
    if (m_ended) return false;
    if (m_run.StopRequested()) return End();
    const unsigned char* p = page;
    const unsigned char* end = page + length;
    while (p < end) {
      const unsigned char* chunkEnd =
          end - p > static_cast<ptrdiff_t>(kDispatchStride) ? p + kDispatchStride : end;
      while (p < chunkEnd) {
        bool ended;
        if (!m_inTag) {
          OutsideTag(p, chunkEnd);
          if (p == chunkEnd) break;
        }
        // Inside a tag from here on.
        if (!m_collecting)
          ended = InTag(p, chunkEnd);
        else if (!m_linkOpen)
          ended = InAddress(p, chunkEnd);
        else
          ended = InSecondAddress(p, chunkEnd);
        if (ended) {
          if (m_links >= m_maxLinks) {
            m_limitReached = true;
            return End();
          }
          if (++m_linksSinceTurn >= kLinksPerTurn && !LetWindowRun()) return End();
        }
      }
      if (!LetWindowRun()) return End();
    }
    ShowStatus();
    return true;
  }

  long Accepted() const { return m_accepted; }
  bool End() {
    ShowStatus();
    m_ended = true;
    return false;
  }
  bool LimitReached() const { return m_limitReached; }

 private:
  // The window gets its turn when one is due, seeing the latest link's text first. False
  // when a Stop request came meanwhile.
  bool LetWindowRun() {
    m_linksSinceTurn = 0;
    if (platform::DispatchIsDue()) {
      ShowStatus();
      platform::DispatchPendingMessages();
    }
    return !m_run.StopRequested();
  }

  // The text of the latest link reaches the status bar. A page gives links far faster than
  // anyone reads them, so only the text that stands when the window gets its turn (and the
  // last one) is shown; reading the clock for each link would cost more than finding it.
  void ShowStatus() {
    if (!m_statusWaiting) return;
    m_statusWaiting = false;
    SetStatusText(m_status);
  }

  // Each of these takes bytes of [p, end) while the state is the one its name says, up to
  // and with the byte that leaves it (or to end), and moves p past what it took. Each gives
  // exactly what Step gives byte by byte, skipping only bytes that Step would leave without
  // effect; true when a link ended.

  // Outside tags: nothing but "<" matters, except that an open link's title takes every
  // byte but ">" until it is full. A "<" only sets the inside-tag flag (the match state is
  // always 0 outside tags).
  void OutsideTag(const unsigned char*& p, const unsigned char* end) {
    const unsigned char* tag = FindByte(p, end, '<');
    if (m_linkOpen) AppendTitle(p, tag);
    p = tag;
    if (p < end) {
      m_inTag = true;
      ++p;
    }
  }

  // Inside a tag, no address being collected: the letters of HREF= advance the match state,
  // and with a link open a "/" and then an A end it.
  bool InTag(const unsigned char*& p, const unsigned char* end) {
    if (!m_linkOpen && m_match == 0) {
      QuietTags(p, end);
      if (!m_inTag) return false;
    }
    for (;;) {
      const int w = m_match;
      p = FindFirstOf(p, end, SetIndex(w, m_linkOpen, false));
      if (p == end) return false;
      unsigned char ch = *p++;
      if (ch == '>') {
        m_match = 0;
        m_inTag = false;
        return false;
      }
      if (m_linkOpen && ch == '/') {
        m_match = kSlashState;
      } else if (w == kSlashState) {
        if ((ch | kFold) == 'a') {
          EndLink();
          return true;
        }
      } else if (ChainByte(ch, w)) {
        // The letters of HREF= mostly stand together: take the ones that follow at once.
        int next = w + 1;
        while (next <= 5 && p < end && ChainByte(*p, next)) {
          ++p;
          ++next;
        }
        m_match = next;
        if (next == kAddressState) {
          m_collecting = true;
          return false;
        }
      }
    }
  }

  // Inside a tag with no link open and nothing matched yet, most tags hold no A and the texts
  // between them are short: takes sixteen bytes at a time through such tags and texts, and
  // stops at an A (left for InTag to take), at a text that goes on past the sixteen bytes
  // (p then after the ">" before it) or when fewer than sixteen bytes are left.
  void QuietTags(const unsigned char*& p, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      unsigned tagStart = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('<'))));
      unsigned tagEnd = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('>'))));
      unsigned letterA = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(static_cast<char>(kFold))), _mm_set1_epi8('a'))));
      unsigned from = 0;  // the bytes before from are taken; p + from is inside a tag
      for (;;) {
        unsigned stops = (tagEnd | letterA) & (~0u << from);
        if (stops == 0) break;  // the tag goes on into the next sixteen bytes
        unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
        if (letterA & (1u << at)) {
          p += at;
          return;
        }
        m_inTag = false;
        unsigned next = tagStart & (~0u << (at + 1));
        if (next == 0) {
          p += at + 1;
          return;
        }
        m_inTag = true;
        from = static_cast<unsigned>(__builtin_ctz(next)) + 1;
      }
      p += 16;
    }
#else
    (void)p;
    (void)end;
#endif
  }

  // Whether ch advances match state w (0 to 5).
  static bool ChainByte(unsigned char ch, int w) {
    return w < 5 ? (ch | kFold) == (kChain[w] | kFold) : ch == '=';
  }

  // Collecting an address with no link open: every byte up to the ">" of the tag but "="
  // and double quotes, while there is room. The match state has no effect here (it only
  // acts with a link open) and the ">" resets it.
  bool InAddress(const unsigned char*& p, const unsigned char* end) {
    for (;;) {
      if (m_addressLength < kAddressCap) {
        const unsigned char* next = FindFirstOf(p, end, SetIndex(kAddressState, false, true));
        size_t run = std::min(static_cast<size_t>(next - p), kAddressCap - m_addressLength);
        std::memcpy(m_address + m_addressLength, p, run);
        m_addressLength += run;
        p = next;
      } else {
        p = FindByte(p, end, '>');
      }
      if (p == end) return false;
      unsigned char ch = *p++;
      if (ch == '>') {
        m_addressEnd = m_addressLength;
        m_addressLength = 0;
        m_collecting = false;
        m_linkOpen = true;
        m_match = 0;
        m_inTag = false;
        return false;
      }
      if (ch != '=' && ch != '"' && m_addressLength < kAddressCap)
        m_address[m_addressLength++] = ch;  // a control byte that only looked like one of them
    }
  }

  // A second link tag while a link is open: rare, so byte by byte through Step from each
  // byte that can matter.
  bool InSecondAddress(const unsigned char*& p, const unsigned char* end) {
    p = SkipQuiet(p, end);
    if (p == end) return false;
    return Step(*p++);
  }

  // The whole state machine for one byte. True when a link ended (and was handed on) at it.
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
    if (m_collecting && ch != '=' && ch != '"' && m_addressLength < kAddressCap)
      m_address[m_addressLength++] = ch;
    if (!m_inTag && m_linkOpen && ch != '>' && m_titleLength < kTitleCap)
      m_title[m_titleLength++] = TitleByte(ch);
    if (m_linkOpen && m_inTag && ch == '/') w = kSlashState;
    m_match = w;
    if (m_linkOpen && w == kSlashState && m_inTag && upper == 'A') {
      EndLink();
      return true;
    }
    return false;
  }

  // Adds the text [p, end) outside tags to the title while it has room: every byte but
  // ">", CR and LF as blanks.
  void AppendTitle(const unsigned char* p, const unsigned char* end) {
    while (p < end && m_titleLength < kTitleCap) {
#if defined(__SSE2__)
      if (end - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('>'))) == 0) {
          __m128i lineEnd =
              _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
          x = _mm_or_si128(_mm_andnot_si128(lineEnd, x), _mm_and_si128(lineEnd, _mm_set1_epi8(' ')));
          // The title has sixteen bytes of slack; what lands past its room is not counted.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(m_title + m_titleLength), x);
          m_titleLength = std::min(m_titleLength + 16, kTitleCap);
          p += 16;
          continue;
        }
      }
#endif
      unsigned char c = *p++;
      m_title[m_titleLength] = TitleByte(c);
      m_titleLength += c != '>';
    }
  }

  static unsigned char TitleByte(unsigned char ch) { return ch == '\r' || ch == '\n' ? ' ' : ch; }

  // Inside a tag: the first byte of [p, end) that can change the state, or end; the bytes
  // before it that only add to the address are added here.
  const unsigned char* SkipQuiet(const unsigned char* p, const unsigned char* end) {
    bool taking = m_collecting && m_addressLength < kAddressCap;
    const unsigned char* next = FindFirstOf(p, end, SetIndex(m_match, m_linkOpen, taking));
    if (taking) {
      size_t room = kAddressCap - m_addressLength;
      size_t run = static_cast<size_t>(next - p);
      if (run > room) run = room;
      std::memcpy(m_address + m_addressLength, p, run);
      m_addressLength += run;
    }
    return next;
  }

  // The link ends; its result is handed on.
  void EndLink() {
    m_linkOpen = false;
    m_match = 0;
    std::string_view title =
        TrimmedView(CutView(std::string_view(m_title, m_titleLength), kTitleRoom, &m_cutTitle));
    m_titleLength = 0;
    m_status.assign(kAddingPrefix);
    m_status.append(title);
    m_statusWaiting = true;
    // Ending inside a second link tag, the address is the part of it collected so far.
    size_t addressLength = m_collecting ? m_addressLength : m_addressEnd;
    std::string_view url = CutView(std::string_view(m_address, addressLength), kAddressRoom, &m_cutUrl);
    m_urlText.assign(url);
    if (title.empty()) {
      size_t slash = url.find('/');
      m_titleText.assign(slash == std::string_view::npos ? std::string_view("<none>") : url.substr(slash));
    } else {
      m_titleText.assign(title);
    }
    bool rejected = IsRejected(m_urlText, m_titleText, m_search);
    std::string_view trimmedUrl = TrimmedView(url);
    if (trimmedUrl.size() != m_urlText.size()) m_urlText.assign(trimmedUrl);
    m_recorder(m_run, m_search, m_titleText, m_urlText, rejected);
    ++m_links;
    if (!rejected) ++m_accepted;
  }

  RunContext& m_run;
  CSearch& m_search;
  LinkRecorder m_recorder;
  bool m_inTag = false;
  int m_match = 0;
  bool m_collecting = false;
  bool m_linkOpen = false;
  char m_address[kAddressCap];
  size_t m_addressLength = 0;  // bytes collected into m_address
  size_t m_addressEnd = 0;     // length of the address of the open link
  char m_title[kTitleCap + 16];
  size_t m_titleLength = 0;
  long m_accepted = 0;
  long m_links = 0;  // links handed on, rejected ones too
  long m_maxLinks;
  bool m_limitReached = false;
  bool m_ended = false;
  // Texts of the link being handed on, kept so that their room is reused.
  std::string m_status, m_titleText, m_urlText, m_cutTitle, m_cutUrl;
  bool m_statusWaiting = false;  // m_status is newer than the status bar's text
  int m_linksSinceTurn = 0;      // links since the window last had a chance of a turn
};

// Bytes of the page file read and scanned at a time: the page is never in memory whole.
constexpr size_t kReadBlock = 1 << 20;

void RecordInTable(RunContext& run, CSearch& search, const std::string& title, const std::string& url,
                   bool rejected) {
  if (run.results && results::RecordFoundLink(*run.results, search, title, url, rejected))
    ++run.summary.newResults;
}

// The most links one page may give ([Network] MaxPageLinks), read once per page.
long PageLinkLimit() {
  const long limit = ReadSettingNumber(platform::settings::kMaxPageLinks);
  return limit > 0 ? limit : std::strtol(platform::settings::kMaxPageLinks.defaultValue, nullptr, 10);
}

void LogLinkLimit(RunContext& run, const CSearch& search) {
  WriteLog(run.log,
           "Only the first " + std::to_string(PageLinkLimit()) + " links of the page were taken.  Subject: " +
               (search.m_pSubject ? search.m_pSubject->m_szTitle : std::string()) +
               "  Search: " + search.m_szTitle,
           kLogError);
}

bool Contains(const std::string& text, std::string_view pattern) {
  return text.find(pattern) != std::string::npos;
}

}  // namespace

long ParseResultPage(RunContext& run, const std::string& pagePath, CSearch& search) {
  // Non-blocking, so that a FIFO at the path cannot hang the open.
  const int fd = ::open(pagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kReadBlock]);
  if (!block) {
    ::close(fd);
    return -1;
  }
  Scanner scanner(run, search, RecordInTable, PageLinkLimit());
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, block.get(), kReadBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0 || !scanner.Feed(block.get(), static_cast<size_t>(n))) break;
  }
  ::close(fd);
  if (scanner.LimitReached()) LogLinkLimit(run, search);
  return failed ? -1 : scanner.Accepted();
}

long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search) {
  Scanner scanner(run, search, RecordInTable, PageLinkLimit());
  scanner.Feed(reinterpret_cast<const unsigned char*>(page), length);
  if (scanner.LimitReached()) LogLinkLimit(run, search);
  return scanner.Accepted();
}

long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search, LinkRecorder recorder,
               long maxLinks) {
  Scanner scanner(run, search, recorder, maxLinks);
  scanner.Feed(reinterpret_cast<const unsigned char*>(page), length);
  return scanner.Accepted();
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
