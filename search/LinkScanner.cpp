// The link scanner: a small state machine driven by the bytes of a page, run so that bytes
// which cannot change its state are skipped in bulk and a tag that lies whole in the bytes
// at hand is read at once, and the reject test of a found link.
#include "search/LinkScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/ChangeGroup.h"
#include "results/Recording.h"
#include "results/ResultsSchema.h"
#include "search/Log.h"
#include "search/RunContext.h"
#include "search/TableFailure.h"

namespace {

// Room of the title in bytes, and bytes collected past it, so that the cut at the room can
// tell whether it falls inside a UTF-8 sequence (and then drops the whole sequence).
constexpr size_t kTitleRoom = 80;
constexpr size_t kLookahead = 3;
constexpr size_t kTitleCap = kTitleRoom + kLookahead;
// The URL field's width: a longer address is left out, never recorded cut.
constexpr size_t kUrlRoom = results::kUrlWidth;
// The most bytes of an address as the page writes it, before its references are decoded.
// No address of the URL field's width is written longer, unless its numeric references are
// padded with zeros; a longer one counts as too long.
constexpr size_t kValueRoom = 4096;

constexpr std::string_view kAddingPrefix = "Adding - ";

// How many bytes of page may pass between two chances for window messages to run.
constexpr size_t kDispatchStride = 64 * 1024;
// And how many links: recording a link can take far longer than scanning its bytes.
constexpr int kLinksPerTurn = 16;

// Where the scanner stands inside a tag while it looks for the address. A link tag is one
// that holds an A and after it an attribute named HREF (as a whole word, any letter case),
// so the A of the tag's name, or of AREA or BASE, comes first. The attributes are followed
// with their values, so that "href=" inside another attribute's quoted value is not taken.
enum Match : uint8_t {
  kNone,           // no A in this tag yet
  kSeenA,          // inside a word (a name or an unquoted value's text), after an A
  kWordStart,      // after a blank, "/" or a quote: the next byte may begin HREF
  kH,              // H, HR, HRE, HREF read from a word's start
  kHR,             //
  kHRE,            //
  kHREF,           //
  kBeforeEquals,   // HREF and blanks: "=" gives its value
  kOtherValue,     // after the "=" of another attribute, blanks before its value
  kOtherQuoted,    // in another attribute's quoted value (m_quote)
  kOtherUnquoted,  // in another attribute's unquoted value
  kSlash,          // a "/" seen inside a tag while a link is open: an A next ends the link
};

// How far the HREF value of the tag is read.
enum class Value : uint8_t {
  kLeading,   // blanks after the "="
  kQuoted,    // up to the quote that matches m_quote
  kUnquoted,  // up to a blank
  kDone,      // read; the rest of the tag does not join it
};

// HTML's white space, and the bytes that end an attribute's name (and may begin the next),
// as bits of the bytes below 64: one test for a byte, whichever it is.
constexpr uint64_t kBlankBits = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << '\f';
constexpr uint64_t kBoundaryBits = kBlankBits | 1ull << '/' | 1ull << '"' | 1ull << '\'';
inline bool IsBlank(unsigned char c) { return c < 64 && (kBlankBits >> c & 1) != 0; }
inline bool IsBoundary(unsigned char c) { return c < 64 && (kBoundaryBits >> c & 1) != 0; }
// Letters compared in either case: bit 5 folds exactly the two cases of a letter together.
inline bool IsLetter(unsigned char c, char lower) { return (c | 0x20) == lower; }

// The sets of bytes that can change the state inside a tag (everything else is skipped, and
// added to the address when one is being read). Each set is named by what it holds; the
// three forms of the last ones add nothing, "/" (a link is open) or A (after such a "/").
enum SetId : uint8_t {
  kSetA,                        // a A >
  kSetASlash,                   // a A > /
  kSetAttr,                     // h H = >
  kSetAttrSlash,                // h H = > /
  kSetH,                        // h H >
  kSetHSlash,                   // h H > /
  kSetDouble,                   // " >, then with / or with a A
  kSetSingle = kSetDouble + 3,  // ' >, ...
  kSetBlank = kSetSingle + 3,   // the blanks >, ...
  kSetTagEnd = kSetBlank + 3,   // >, ...
  kSetCount = kSetTagEnd + 3,
  kSetNone = kSetCount,  // every byte counts
};

constexpr int kMaxSetBytes = 8;

struct ByteSet {
  alignas(16) unsigned char lanes[kMaxSetBytes][16] = {};  // each byte sixteen times
  int count = 0;
  bool member[256] = {};
};

struct SetTables {
  ByteSet sets[kSetCount];
};

constexpr void Add(ByteSet& set, std::string_view bytes) {
  for (char c : bytes) {
    for (unsigned char& lane : set.lanes[set.count]) lane = static_cast<unsigned char>(c);
    ++set.count;
    set.member[static_cast<unsigned char>(c)] = true;
  }
  // The lanes past the set's bytes repeat its first one.
  for (int i = set.count; i < kMaxSetBytes; ++i)
    for (int lane = 0; lane < 16; ++lane) set.lanes[i][lane] = set.lanes[0][lane];
}

constexpr SetTables MakeTables() {
  SetTables t{};
  Add(t.sets[kSetA], "aA>");
  Add(t.sets[kSetASlash], "aA>/");
  Add(t.sets[kSetAttr], "hH=>");
  Add(t.sets[kSetAttrSlash], "hH=>/");
  Add(t.sets[kSetH], "hH>");
  Add(t.sets[kSetHSlash], "hH>/");
  constexpr std::pair<int, std::string_view> kBases[] = {
      {kSetDouble, "\">"}, {kSetSingle, "'>"}, {kSetBlank, " \t\n\r\f>"}, {kSetTagEnd, ">"}};
  for (const auto& [base, bytes] : kBases) {
    Add(t.sets[base], bytes);
    Add(t.sets[base + 1], bytes);
    Add(t.sets[base + 1], "/");
    Add(t.sets[base + 2], bytes);
    Add(t.sets[base + 2], "aA");
  }
  return t;
}

constexpr SetTables kTables = MakeTables();

#if defined(__SSE2__)
// Sixteen bytes at p compared with every byte of set: a bit for each that is in it.
template <int kLanes>
inline unsigned MatchMask(const unsigned char* p, const __m128i* lanes) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hit = _mm_cmpeq_epi8(x, _mm_load_si128(lanes));
  for (int i = 1; i < kLanes; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_load_si128(lanes + i)));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

template <int kLanes>
const unsigned char* FindFirstOfLanes(const unsigned char* p, const unsigned char* end, const ByteSet& set) {
  const __m128i* lanes = reinterpret_cast<const __m128i*>(set.lanes);
  while (end - p >= 16) {
    const unsigned mask = MatchMask<kLanes>(p, lanes);
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
  return p;
}
#endif

// The first byte of [p, end) in set, or end.
const unsigned char* FindFirstOf(const unsigned char* p, const unsigned char* end, SetId id) {
  const ByteSet& set = kTables.sets[id];
  // Inside tags the next byte that matters is often the very next one.
  if (p < end && set.member[*p]) return p;
#if defined(__SSE2__)
  if (set.count <= 3)
    p = FindFirstOfLanes<3>(p, end, set);
  else if (set.count <= 5)
    p = FindFirstOfLanes<5>(p, end, set);
  else
    p = FindFirstOfLanes<kMaxSetBytes>(p, end, set);
#endif
  for (; p < end; ++p)
    if (set.member[*p]) return p;
  return end;
}

// The first c in [p, end), or end. The bytes up to limit (at or after end) may be read.
inline const unsigned char* FindByte(const unsigned char* p, const unsigned char* end, unsigned char c,
                                     const unsigned char* limit) {
#if defined(__SSE2__)
  // Runs inside and between tags are often short: sixteen bytes at a time for the first
  // 128 before calling memchr, the last sixteen perhaps reaching past end.
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  for (int block = 0; block < 8 && p < end && limit - p >= 16; ++block, p += 16) {
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
    if (end - p < 16) mask &= (1u << (end - p)) - 1;
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  if (p >= end) return end;
#endif
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const unsigned char*>(found) : end;
}
inline const unsigned char* FindByte(const unsigned char* p, const unsigned char* end, unsigned char c) {
  return FindByte(p, end, c, end);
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

// Writes code point c (valid) as UTF-8 at out; returns the bytes written.
size_t PutUtf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The character reference at text (which begins with "&"): its length and what it stands
// for, written to out (at most four bytes); 0 when it is none that an address decodes.
size_t ReadReference(std::string_view text, char* out, size_t* written) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : kNamed) {
    if (text.substr(0, name.size()) == name) {
      out[0] = c;
      *written = 1;
      return name.size();
    }
  }
  if (text.size() < 4 || text[1] != '#') return 0;
  const bool hex = text[2] == 'x' || text[2] == 'X';
  size_t at = hex ? 3 : 2;
  const size_t first = at;
  uint32_t code = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      digit = (c | 0x20) - 'a' + 10;
    else
      break;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (code > 0x10FFFF) return 0;
  }
  if (at == first || at == text.size() || text[at] != ';') return 0;
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *written = PutUtf8(code, out);
  return at + 1;
}

// Decodes the character references of text[0, length) in place (what a reference stands
// for is never longer than the reference); returns the new length.
size_t DecodeReferences(char* text, size_t length) {
  char* amp = static_cast<char*>(std::memchr(text, '&', length));
  if (!amp) return length;
  size_t in = static_cast<size_t>(amp - text), out = in;
  while (in < length) {
    if (text[in] == '&') {
      char decoded[4];
      size_t written = 0;
      const size_t used = ReadReference(std::string_view(text + in, length - in), decoded, &written);
      if (used > 0) {
        std::memcpy(text + out, decoded, written);
        out += written;
        in += used;
        continue;
      }
    }
    text[out++] = text[in++];
  }
  return out;
}

// Where the HREF value of a tag lies: the bytes [from, to) of the page; from is null when
// the tag names none.
struct ValueSpan {
  const unsigned char* from = nullptr;
  const unsigned char* to = nullptr;
};

// The set that ends a quoted value: its quote, or the tag's ">".
inline SetId QuotedSet(unsigned char quote) { return quote == '"' ? kSetDouble : kSetSingle; }

// Reads a tag, with no link open, from just after its first A at p: the steps of the
// byte-at-a-time machine, taken over the tag at once. Returns its ">" (end when the tag
// goes on past end), with *value the HREF value it names ("HREF=" with nothing after it
// names one, empty).
const unsigned char* ReadTag(const unsigned char* p, const unsigned char* end, ValueSpan* value) {
  bool wordStart = false;  // p begins a word: an H there may begin HREF
  while (p < end) {
    unsigned char ch = *p;
    if (ch == '>') return p;
    if (wordStart && IsLetter(ch, 'h')) {
      // As many of R, E, F as follow; the byte that breaks the word off is a name's byte.
      ++p;
      int matched = 0;
      while (matched < 3 && p < end && IsLetter(*p, "ref"[matched])) {
        ++p;
        ++matched;
      }
      if (p == end) return end;
      if (matched == 3) {
        const unsigned char* at = p;
        while (at < end && IsBlank(*at)) ++at;
        if (at == end) return end;
        if (*at == '=') {
          // The value: blanks, then quoted up to its quote or unquoted up to a blank, either
          // way up to the ">" at the latest; the rest of the tag does not join it.
          for (++at; at < end && IsBlank(*at); ++at) {
          }
          if (at == end) return end;
          const bool quoted = *at == '"' || *at == '\'';
          const unsigned char* from = quoted ? at + 1 : at;
          const unsigned char* to = FindFirstOf(from, end, quoted ? QuotedSet(*at) : kSetBlank);
          if (to == end) return end;
          *value = {from, to};
          return *to == '>' ? to : FindByte(to + 1, end, '>');
        }
        if (at != p) {
          // HREF without a value: a new word begins at the byte after the blanks.
          p = at;
          wordStart = true;
          continue;
        }
      }
      ch = *p;
      if (ch == '>') return p;
    }
    // A byte of a name (or of the tag's name).
    ++p;
    wordStart = IsBoundary(ch);
    if (ch != '=') continue;
    // Another attribute's value: blanks, then quoted or unquoted; a word begins after it.
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return end;
    if (*p == '"' || *p == '\'') {
      p = FindFirstOf(p + 1, end, QuotedSet(*p));
    } else {
      if (*p == '>') return p;
      // Its first byte, whatever else it is, then up to a blank.
      p = FindFirstOf(p + 1, end, kSetBlank);
    }
    if (p == end || *p == '>') return p;
    ++p;
    wordStart = true;
  }
  return end;
}

// The scanner state of one page and the steps over its bytes.
class Scanner {
 public:
  Scanner(RunContext& run, CSearch& search, LinkRecorder recorder, long maxLinks)
      : m_run(run), m_search(search), m_recorder(recorder), m_maxLinks(maxLinks) {}
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Scans the next block of the page; the state carries over to the next block. False
  // when the scan ended here: a Stop request, or a link past the link limit.
  bool Feed(const unsigned char* page, size_t length) {
    if (m_ended) return false;
    if (m_run.Halted()) return End();
    m_lookAhead = nullptr;  // it points into the block before
    const unsigned char* p = page;
    const unsigned char* end = page + length;
    while (p < end) {
      const unsigned char* chunkEnd =
          end - p > static_cast<ptrdiff_t>(kDispatchStride) ? p + kDispatchStride : end;
      while (p < chunkEnd) {
        if (!m_inTag) {
          OutsideTag(p, chunkEnd);
          continue;
        }
        if (!m_linkOpen && !m_hasValue && m_match == kNone) {
          QuietTags(p, chunkEnd);
          if (!m_inTag) continue;
          // The A it stopped at: the whole tag at once when it ends in this chunk, or else as
          // Step would take it, and the blank that most often follows.
          if (p < chunkEnd && IsLetter(*p, 'a')) {
            if (TakeTag(p, chunkEnd)) continue;
            m_match = kSeenA;
            if (++p < chunkEnd && IsBlank(*p)) {
              m_match = kWordStart;
              ++p;
            }
          }
        }
        bool ended;
        if (m_match == kWordStart && TakeHref(p, chunkEnd)) continue;
        if (m_linkOpen && m_match == kNone && !m_hasValue && chunkEnd - p >= 2 && p[0] == '/' &&
            IsLetter(p[1], 'a')) {
          // The end tag of the link, as Step takes it byte by byte.
          p += 2;
          ended = EndLink();
        } else {
          p = Skip(p, chunkEnd);
          if (p == chunkEnd) break;
          ended = Step(*p++);
        }
        if (!ended) continue;
        // A link ended.
        if (m_limitReached || m_run.summary.tableFailed) return End();
        if (++m_linksSinceTurn >= kLinksPerTurn && !LetWindowRun()) return End();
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
  // True when a link was left because the page had given its most.
  bool LimitReached() const { return m_limitReached; }
  // The links left out because their address does not fit the URL field.
  long TooLong() const { return m_tooLong; }

 private:
  // The window gets its turn when one is due, seeing the latest link's text first. False
  // when a Stop request came meanwhile.
  bool LetWindowRun() {
    m_linksSinceTurn = 0;
    if (platform::DispatchIsDue()) {
      ShowStatus();
      platform::DispatchPendingMessages();
    }
    return !m_run.Halted();
  }

  // The text of the latest link reaches the status bar. A page gives links far faster than
  // anyone reads them, so only the text that stands when the window gets its turn (and the
  // last one) is shown; reading the clock for each link would cost more than finding it.
  void ShowStatus() {
    if (!m_statusWaiting) return;
    m_statusWaiting = false;
    m_status.assign(kAddingPrefix);
    if (m_statusTitled) m_status.append(m_titleText);
    SetStatusText(m_status);
  }

  // Outside tags: nothing but "<" matters, except that an open link's title takes every
  // byte but ">" until it is full. Moves p past the "<" (then inside a tag) or to end.
  void OutsideTag(const unsigned char*& p, const unsigned char* end) {
    const unsigned char* tag = FindByte(p, end, '<');
    if (m_linkOpen) AppendTitle(p, tag, end);
    p = tag;
    if (p < end) {
      m_inTag = true;
      ++p;
    }
  }

  // Inside a tag with no link open and no A in it yet, most tags hold no A (or no H after
  // their A) and the texts between them are short: takes sixteen bytes at a time through
  // such tags and texts, and stops at an A whose tag may name an address (left for the
  // caller to take), at a text that goes on past the sixteen bytes (p then after the ">"
  // before it, outside the tag) or when fewer than sixteen are left.
  void QuietTags(const unsigned char*& p, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      unsigned tagStart = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('<'))));
      unsigned tagEnd = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('>'))));
      const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
      unsigned letterA = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('a'))));
      unsigned letterH = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('h'))));
      unsigned from = 0;  // the bytes before from are taken; p + from is inside a tag
      for (;;) {
        unsigned stops = (tagEnd | letterA) & (~0u << from);
        if (stops == 0) break;  // the tag goes on into the next sixteen bytes
        unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
        if (letterA & (1u << at)) {
          // The tag's ">" among these bytes, with no H between: the tag names nothing.
          const unsigned close = tagEnd & (~0u << at);
          const unsigned between = close ? (1u << __builtin_ctz(close)) - (1u << at) : 0;
          if (close == 0 || (letterH & between) != 0) {
            p += at;
            return;
          }
          at = static_cast<unsigned>(__builtin_ctz(close));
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

  // The set of bytes that can change the state inside the tag now.
  SetId SetNow() const {
    // What a link adds: a "/" may begin its end, and after one an A ends it.
    const int extra = !m_linkOpen ? 0 : m_match == kSlash ? 2 : 1;
    if (m_hasValue) {
      switch (m_value) {
        case Value::kLeading:
          return kSetNone;
        case Value::kQuoted:
          return static_cast<SetId>((m_quote == '"' ? kSetDouble : kSetSingle) + extra);
        case Value::kUnquoted:
          return static_cast<SetId>(kSetBlank + extra);
        case Value::kDone:
          return static_cast<SetId>(kSetTagEnd + extra);
      }
    }
    switch (m_match) {
      case kNone:
        return m_linkOpen ? kSetASlash : kSetA;
      case kSlash:
        return kSetA;
      case kSeenA:
      case kWordStart:
        // Blanks and quotes only tell whether a word begins after them, which the byte
        // before the next H tells as well.
        return m_linkOpen ? kSetAttrSlash : kSetAttr;
      case kOtherQuoted:
        return static_cast<SetId>((m_quote == '"' ? kSetDouble : kSetSingle) + (m_linkOpen ? 1 : 0));
      case kOtherUnquoted:
        return static_cast<SetId>(kSetBlank + (m_linkOpen ? 1 : 0));
      default:
        return kSetNone;
    }
  }

  // Inside a tag: the first byte of [p, end) that can change the state, or end; the bytes
  // before it that belong to the address being read are added to it.
  const unsigned char* Skip(const unsigned char* p, const unsigned char* end) {
    if (!m_hasValue && IsBetweenAttributes(m_match)) {
      // Without an H before the tag's ">" (nor a "/" that could end an open link) nothing
      // the tag holds can matter: on to its ">" at once. The look ahead is kept for the
      // further steps up to where it stopped.
      if (!m_lookAhead || m_lookAhead < p) m_lookAhead = FindFirstOf(p, end, m_linkOpen ? kSetHSlash : kSetH);
      if (m_lookAhead < end && *m_lookAhead == '>') return m_lookAhead;
    }
    const SetId set = SetNow();
    if (set == kSetNone) return p;
    const unsigned char* next = FindFirstOf(p, end, set);
    if (next == p) return p;
    if (m_hasValue) {
      if (m_value == Value::kQuoted || m_value == Value::kUnquoted) AppendValue(p, next);
    } else if (m_match == kSeenA || m_match == kWordStart) {
      m_match = IsBoundary(next[-1]) ? kWordStart : kSeenA;
    }
    return next;
  }

  // The states between a tag's A and its HREF, where only an H can begin anything.
  static bool IsBetweenAttributes(Match match) {
    return match == kSeenA || match == kWordStart || match == kOtherValue || match == kOtherQuoted ||
           match == kOtherUnquoted;
  }

  void AppendValue(const unsigned char* p, const unsigned char* end) {
    const size_t run = static_cast<size_t>(end - p);
    if (run > kValueRoom - m_valueLength) {
      m_valueOverflow = true;
      return;
    }
    std::memcpy(m_valueText + m_valueLength, p, run);
    m_valueLength += run;
  }

  // The whole state machine for one byte inside a tag. True when a link ended at it (handed
  // on, or left at the link limit).
  bool Step(unsigned char ch) {
    if (ch == '>') {
      EndTag();
      return false;
    }
    if (m_hasValue)
      ValueByte(ch);
    else if (m_match != kSlash)
      AttributeByte(ch);
    if (!m_linkOpen) return false;
    if (m_match != kSlash) {
      if (ch == '/') m_match = kSlash;
      return false;
    }
    if (!IsLetter(ch, 'a')) return false;
    m_match = kNone;
    return EndLink();
  }

  // After a byte of a word that is not HREF's start.
  static Match NameByte(unsigned char ch) {
    if (IsBoundary(ch)) return kWordStart;
    return ch == '=' ? kOtherValue : kSeenA;
  }
  static Match WordStartByte(unsigned char ch) { return IsLetter(ch, 'h') ? kH : NameByte(ch); }

  // A byte of the tag's attributes while no address is read.
  void AttributeByte(unsigned char ch) {
    switch (m_match) {
      case kNone:
        if (IsLetter(ch, 'a')) m_match = kSeenA;
        break;
      case kSeenA:
        m_match = NameByte(ch);
        break;
      case kWordStart:
        m_match = WordStartByte(ch);
        break;
      case kH:
        m_match = IsLetter(ch, 'r') ? kHR : NameByte(ch);
        break;
      case kHR:
        m_match = IsLetter(ch, 'e') ? kHRE : NameByte(ch);
        break;
      case kHRE:
        m_match = IsLetter(ch, 'f') ? kHREF : NameByte(ch);
        break;
      case kHREF:
        if (ch == '=')
          BeginValue();
        else
          m_match = IsBlank(ch) ? kBeforeEquals : NameByte(ch);
        break;
      case kBeforeEquals:
        if (ch == '=')
          BeginValue();
        else if (!IsBlank(ch))
          m_match = WordStartByte(ch);  // HREF without a value; a new name begins
        break;
      case kOtherValue:
        if (ch == '"' || ch == '\'') {
          m_quote = ch;
          m_match = kOtherQuoted;
        } else if (!IsBlank(ch)) {
          m_match = kOtherUnquoted;
        }
        break;
      case kOtherQuoted:
        if (ch == m_quote) m_match = kWordStart;
        break;
      case kOtherUnquoted:
        if (IsBlank(ch)) m_match = kWordStart;
        break;
      case kSlash:
        break;
    }
  }

  // A tag from its first A (at p) to its ">", with no link open, taken at once when the ">"
  // lies before end: its address, if it names one, read as Step would read it. p is then
  // past the ">"; false, with nothing taken, when the tag goes on past end.
  bool TakeTag(const unsigned char*& p, const unsigned char* end) {
    ValueSpan value;
    const unsigned char* tagEnd = ReadTag(p + 1, end, &value);
    if (tagEnd == end) return false;
    p = tagEnd + 1;
    EndTag();
    if (value.from)
      OpenLink(value.from, static_cast<size_t>(value.to - value.from), false,
               FindByte(value.from, value.to, '&', end) < value.to);
    return true;
  }

  // At a word's start: HREF= and a quote, as most link tags write it, taken at once (as Step
  // would take them one by one). False, with nothing taken, for anything else.
  bool TakeHref(const unsigned char*& p, const unsigned char* end) {
    if (end - p < 6) return false;
    uint32_t word;
    std::memcpy(&word, p, 4);
    uint32_t href;
    std::memcpy(&href, "href", 4);
    if ((word | 0x20202020u) != href || p[4] != '=') return false;
    BeginValue();
    p += 5;
    if (*p == '"' || *p == '\'') {
      m_quote = *p++;
      m_value = Value::kQuoted;
    }
    return true;
  }

  void BeginValue() {
    m_hasValue = true;
    m_value = Value::kLeading;
    m_valueLength = 0;
    m_valueOverflow = false;
    m_match = kNone;
  }

  // A byte of the HREF value's part of the tag.
  void ValueByte(unsigned char ch) {
    switch (m_value) {
      case Value::kLeading:
        if (IsBlank(ch)) break;
        if (ch == '"' || ch == '\'') {
          m_quote = ch;
          m_value = Value::kQuoted;
          break;
        }
        m_value = Value::kUnquoted;
        AppendValue(&ch, &ch + 1);
        break;
      case Value::kQuoted:
        if (ch == m_quote)
          m_value = Value::kDone;
        else
          AppendValue(&ch, &ch + 1);
        break;
      case Value::kUnquoted:
        if (IsBlank(ch))
          m_value = Value::kDone;
        else
          AppendValue(&ch, &ch + 1);
        break;
      case Value::kDone:
        break;
    }
  }

  // The ">" of a tag. A link tag opens a link with the address it named; one met while a
  // link is open gives that link its address (the title goes on growing).
  void EndTag() {
    m_inTag = false;
    m_match = kNone;
    m_lookAhead = nullptr;
    if (!m_hasValue) return;
    m_hasValue = false;
    OpenLink(reinterpret_cast<const unsigned char*>(m_valueText), m_valueLength, m_valueOverflow, true);
  }

  // A link opens with the address written as [text, text + length) (more of it left out
  // when overflow), its references decoded (when it may hold any: an "&").
  void OpenLink(const unsigned char* text, size_t length, bool overflow, bool references) {
    m_linkOpen = true;
    m_addressTooLong = overflow || length > kValueRoom;
    if (m_addressTooLong) return;  // the link is left out: its address does not matter
    m_address.clear();
    m_address.append(reinterpret_cast<const char*>(text), length);
    if (references) m_address.resize(DecodeReferences(m_address.data(), m_address.size()));
    const std::string_view trimmed = TrimmedView(m_address);
    m_trimmedFrom = static_cast<size_t>(trimmed.data() - m_address.data());
    m_trimmedLength = trimmed.size();
    m_addressTooLong = m_trimmedLength > kUrlRoom;
  }

  // Adds the text [p, end) outside tags to the title while it has room: every byte but
  // ">", CR and LF as blanks. The bytes up to limit (at or after end) may be read.
  void AppendTitle(const unsigned char* p, const unsigned char* end, const unsigned char* limit) {
    while (p < end && m_titleLength < kTitleCap) {
#if defined(__SSE2__)
      if (limit - p >= 16) {
        // Sixteen bytes at a time, the last of them perhaps past end: only the ones before
        // end count.
        const size_t count = std::min<size_t>(16, static_cast<size_t>(end - p));
        const unsigned wanted = (1u << count) - 1;
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('>')))) & wanted) == 0) {
          __m128i lineEnd =
              _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
          x = _mm_or_si128(_mm_andnot_si128(lineEnd, x), _mm_and_si128(lineEnd, _mm_set1_epi8(' ')));
          // The title has sixteen bytes of slack; what lands past its room is not counted.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(m_title + m_titleLength), x);
          m_titleLength = std::min(m_titleLength + count, kTitleCap);
          p += count;
          continue;
        }
      }
#endif
      unsigned char c = *p++;
      m_title[m_titleLength] = TitleByte(c);
      m_titleLength += c != '>';
    }
  }

  static char TitleByte(unsigned char ch) { return static_cast<char>(ch == '\r' || ch == '\n' ? ' ' : ch); }

  // The link ends; its result is handed on, unless its address is too long (counted) or
  // the page has given its most links already (then the scan ends). True when handed on or
  // left at the limit.
  bool EndLink() {
    m_linkOpen = false;
    m_lookAhead = nullptr;
    std::string_view title =
        TrimmedView(CutView(std::string_view(m_title, m_titleLength), kTitleRoom, &m_cutTitle));
    m_titleLength = 0;
    if (m_addressTooLong) {
      if (m_links < m_maxLinks) ++m_tooLong;
      return false;
    }
    if (m_links >= m_maxLinks) {
      m_limitReached = true;
      return true;
    }
    m_statusTitled = !title.empty();
    m_statusWaiting = true;
    LinkTitle(title, m_address, m_titleText);
    const bool rejected = IsRejected(m_address, m_titleText, m_search);
    // The address is recorded trimmed, tested as it was written.
    const std::string* url = &m_address;
    if (m_trimmedLength != m_address.size()) {
      m_urlText.assign(m_address, m_trimmedFrom, m_trimmedLength);
      url = &m_urlText;
    }
    m_recorder(m_run, m_search, m_titleText, *url, rejected);
    ++m_links;
    if (!rejected) ++m_accepted;
    return true;
  }

  RunContext& m_run;
  CSearch& m_search;
  LinkRecorder m_recorder;
  bool m_inTag = false;
  Match m_match = kNone;
  bool m_linkOpen = false;
  // Inside a tag between its A and its HREF: the first H, ">" (or "/" with a link open) at
  // or after the scan's place, in the block being scanned; null when none is known.
  const unsigned char* m_lookAhead = nullptr;
  // The HREF value of the tag being read: its bytes as the page writes them.
  bool m_hasValue = false;
  Value m_value = Value::kLeading;
  unsigned char m_quote = 0;  // of the quoted value being read
  char m_valueText[kValueRoom];
  size_t m_valueLength = 0;
  bool m_valueOverflow = false;
  // The address of the open link, decoded.
  std::string m_address;
  size_t m_trimmedFrom = 0, m_trimmedLength = 0;  // its part without blanks at either end
  bool m_addressTooLong = false;
  char m_title[kTitleCap + 16];
  size_t m_titleLength = 0;
  long m_accepted = 0;
  long m_links = 0;  // links handed on, rejected ones too
  long m_maxLinks;
  long m_tooLong = 0;
  bool m_limitReached = false;
  bool m_ended = false;
  // Texts of the link being handed on, kept so that their room is reused.
  std::string m_status, m_titleText, m_urlText, m_cutTitle;
  // The latest link handed on is newer than the status bar's text; its title is
  // m_titleText when it had one of its own (else that holds a part of its address).
  bool m_statusWaiting = false;
  bool m_statusTitled = false;
  int m_linksSinceTurn = 0;  // links since the window last had a chance of a turn
};

// Bytes of the page file read and scanned at a time: the page is never in memory whole.
constexpr size_t kReadBlock = 1 << 20;

void RecordInTable(RunContext& run, CSearch& search, const std::string& title, const std::string& url,
                   bool rejected) {
  if (!run.results || run.summary.tableFailed) return;
  xbase::Status failed;
  if (results::RecordFoundLink(*run.results, search, title, url, rejected, &failed)) ++run.summary.newResults;
  if (!failed.ok()) StopForTableFailure(run, failed, SearchNames(search));
}

}  // namespace

PageGroup::PageGroup(RunContext& run, const CSearch& search) : m_run(run), m_search(search) {
  if (run.results && run.results->Data()) {
    m_group.emplace(*run.results);
    if (m_group->Failed()) StopForTableFailure(run, m_group->Failure(), SearchNames(search));
  }
}

PageGroup::~PageGroup() {
  if (m_group && !m_group->Commit()) StopForTableFailure(m_run, m_group->Failure(), SearchNames(m_search));
}

long PageLinkLimit() { return ReadPositiveSettingNumber(platform::settings::kMaxPageLinks); }

void LogLinkLimit(RunContext& run, const CSearch& search) {
  WriteLog(run.log,
           "Only the first " + std::to_string(PageLinkLimit()) + " links of the page were taken.  " +
               SearchNames(search),
           kLogError);
}

void LogTooLong(RunContext& run, const CSearch& search, long count) {
  WriteLog(run.log,
           "Left out " + std::to_string(count) + (count == 1 ? " link" : " links") +
               " whose address is longer than " + std::to_string(kUrlRoom) + " bytes.  " +
               SearchNames(search),
           kLogDetail);
}

namespace {

// What a scan into the results table leaves in the log.
void LogScan(RunContext& run, const CSearch& search, const Scanner& scanner) {
  if (scanner.TooLong() > 0) LogTooLong(run, search, scanner.TooLong());
  if (scanner.LimitReached()) LogLinkLimit(run, search);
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
  {
    PageGroup group(run, search);
    for (;;) {
      const ssize_t n = ::read(fd, block.get(), kReadBlock);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0 || !scanner.Feed(block.get(), static_cast<size_t>(n))) break;
    }
  }
  ::close(fd);
  LogScan(run, search, scanner);
  return failed ? -1 : scanner.Accepted();
}

long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search) {
  Scanner scanner(run, search, RecordInTable, PageLinkLimit());
  {
    PageGroup group(run, search);
    scanner.Feed(reinterpret_cast<const unsigned char*>(page), length);
  }
  LogScan(run, search, scanner);
  return scanner.Accepted();
}

long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search, LinkRecorder recorder,
               long maxLinks) {
  Scanner scanner(run, search, recorder, maxLinks);
  scanner.Feed(reinterpret_cast<const unsigned char*>(page), length);
  return scanner.Accepted();
}

void LinkTitle(std::string_view title, std::string_view url, std::string& out) {
  if (!title.empty()) {
    // Appending to the emptied text reuses its room on the shortest path.
    out.clear();
    out.append(title);
    return;
  }
  const size_t slash = url.find('/');
  out.assign(slash == std::string_view::npos ? std::string_view("<none>") : url.substr(slash));
}

std::string SearchNames(const CSearch& search) {
  return "Subject: " + (search.m_pSubject ? search.m_pSubject->m_szTitle : std::string()) +
         "  Search: " + search.m_szTitle;
}

bool RecordLink(RunContext& run, CSearch& search, std::string_view title, std::string_view url) {
  std::string shown;
  LinkTitle(title, url, shown);
  const bool rejected = IsRejected(std::string(url), shown, search);
  RecordInTable(run, search, shown, std::string(TrimmedView(url)), rejected);
  return !rejected;
}

size_t ReadCharacterReference(std::string_view text, char* out, size_t* written) {
  return ReadReference(text, out, written);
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
