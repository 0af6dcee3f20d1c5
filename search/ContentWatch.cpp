// The content watch: the checksum of a page's visible text and the judgement of a
// monitored page by it.
#include "search/ContentWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "search/HttpResponse.h"
#include "search/Log.h"
#include "search/RunContext.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// The header block is looked for in the page's first bytes, as for Last-Modified.
constexpr size_t kHeaderRoom = 65535;

// CRC-32 (IEEE 802.3, reflected), eight bytes a step over the bytes of a page that is no
// markup and one byte a step over visible text.
struct CrcTables {
  // Entry t[s][i] is what byte i leaves in the CRC once s zero bytes have followed it, so eight
  // lookups together take in eight bytes.
  std::array<std::array<uint32_t, 256>, 8> t{};
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (size_t s = 1; s < 8; ++s)
      for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
const CrcTables kCrc;

// Works on the raw register: the start value sits in ContentChecksum::m_crc and the final
// inversion in Value(), so calls can be chained.
inline uint32_t CrcByte(uint32_t crc, unsigned char c) { return (crc >> 8) ^ kCrc.t[0][(crc ^ c) & 0xFF]; }

uint32_t CrcBytes(uint32_t crc, const unsigned char* p, size_t size) {
  for (; size >= 8; p += 8, size -= 8) {
    // The register is folded into the first four bytes, put together lowest byte first whatever
    // the machine's byte order. p[0] goes through t[7] because seven bytes of the step follow it,
    // p[7] through t[0]. The cast keeps a byte of 0x80 or more from being shifted into an int's
    // sign bit.
    const uint32_t low = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    crc = kCrc.t[7][low & 0xFF] ^ kCrc.t[6][(low >> 8) & 0xFF] ^ kCrc.t[5][(low >> 16) & 0xFF] ^
          kCrc.t[4][low >> 24] ^ kCrc.t[3][p[4]] ^ kCrc.t[2][p[5]] ^ kCrc.t[1][p[6]] ^ kCrc.t[0][p[7]];
  }
  // Up to seven bytes are left. The result equals that of CrcByte over the same bytes, so it does
  // not matter where a caller splits its data.
  for (; size > 0; ++p, --size) crc = CrcByte(crc, *p);
  return crc;
}

// HTML's white space.
inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline char Lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Whether a Content-Type value names markup: HTML, XHTML, XML (or no type at all).
bool IsMarkup(const std::string& type) {
  if (type.empty()) return true;
  const std::string upper = Upper(type);
  return upper.find("HTML") != std::string::npos || upper.find("XML") != std::string::npos;
}

// Elements that begin a block of their own (and the line break): their tags separate
// words as a blank does. Other tags (bold, a link, ...) separate nothing.
bool IsBlockName(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "address",    "article", "aside",  "blockquote", "body",   "br",     "caption",
      "dd",         "details", "dialog", "div",        "dl",     "dt",     "fieldset",
      "figcaption", "figure",  "footer", "form",       "h1",     "h2",     "h3",
      "h4",         "h5",      "h6",     "head",       "header", "hgroup", "hr",
      "html",       "li",      "main",   "nav",        "ol",     "option", "p",
      "pre",        "section", "select", "summary",    "table",  "tbody",  "td",
      "textarea",   "tfoot",   "th",     "thead",      "title",  "tr",     "ul"};
  // Names match whole and in lower case, as ContentChecksum collects them in m_name. A name added
  // to the list must be shorter than that array's 12 bytes, since a longer tag name is cut to 12
  // and could match it.
  for (std::string_view block : kBlocks)
    if (name == block) return true;
  return false;
}

void Say(RunContext& run, const std::string& text, const std::string& url) {
  SetStatusText(text);
  WriteLog(run.log, text + " for URL: " + url, kLogDetail);
}

}  // namespace

bool ContentWatchOn() { return ReadSettingNumber(platform::settings::kContentWatch) != 0; }

void ContentChecksum::Text(unsigned char c) {
  // A blank is summed only when a visible character follows it and another came before, so " a  b
  // " counts as "a b".
  if (m_blank && m_any) m_crc = CrcByte(m_crc, ' ');
  m_blank = false;
  m_any = true;
  m_crc = CrcByte(m_crc, c);
}

void ContentChecksum::EndOfTag() {
  m_state = State::kText;
  const std::string_view name(m_name, m_nameLength);
  if (IsBlockName(name)) m_blank = true;
  // An end tag is done once its blank is noted. Only a start tag may open raw text, or a stray
  // style end tag would hide the text after it.
  if (m_endTag) return;
  if (name == "script" || name == "style") {
    m_rawEnd = name == "script" ? "script" : "style";
    m_rawMatched = 0;
    m_state = State::kRawText;
  }
}

// Where the scan stands is kept in the members, so a tag, a comment or a word may be split between
// two calls; the blocks must come in page order.
void ContentChecksum::Add(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (!m_markup) {
    m_crc = CrcBytes(m_crc, p, size);
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = p[i];
    switch (m_state) {
      case State::kText: {
        if (c == '<') {
          m_state = State::kLessThan;
          break;
        }
        // A whole run of white space, or of visible characters, at once.
        size_t end = i + 1;
        if (IsSpace(c)) {
          while (end < size && IsSpace(p[end])) ++end;
          m_blank = true;
        } else {
          while (end < size && p[end] != '<' && !IsSpace(p[end])) ++end;
          // The same step as Text(), with the run handed to CrcBytes in one go. A word split
          // between blocks gets no blank, since m_blank is still false.
          if (m_blank && m_any) m_crc = CrcByte(m_crc, ' ');
          m_blank = false;
          m_any = true;
          m_crc = CrcBytes(m_crc, p + i, end - i);
        }
        i = end - 1;
        break;
      }
      case State::kLessThan:
        if (IsLetter(c) || c == '/' || c == '!' || c == '?') {
          // What the last tag left is cleared here, so a comment or declaration reaches EndOfTag
          // with an empty name and separates nothing.
          m_endTag = false;
          m_nameLength = 0;
          m_afterEquals = false;
          if (c == '/') {
            m_state = State::kEndTagOpen;
          } else if (c == '!') {
            m_state = State::kBang;
            m_dashes = 0;
          } else if (c == '?') {
            m_state = State::kBogus;
          } else {
            m_name[m_nameLength++] = Lower(c);
            m_state = State::kTagName;
          }
        } else {
          // A "<" that opens nothing is text ("a < b").
          Text('<');
          m_state = State::kText;
          // Gives c back to be read as text. At i == 0 the subtraction wraps, and the loop's ++i
          // brings it back to 0.
          --i;
        }
        break;
      case State::kEndTagOpen:
        m_endTag = true;
        if (IsLetter(c)) {
          m_name[m_nameLength++] = Lower(c);
          m_state = State::kTagName;
        } else if (c == '>') {
          EndOfTag();
        } else {
          m_state = State::kBogus;
        }
        break;
      case State::kTagName:
        if (c == '>') {
          EndOfTag();
        } else if (IsSpace(c) || c == '/') {
          m_state = State::kTag;
        } else if (m_nameLength < sizeof m_name) {
          m_name[m_nameLength++] = Lower(c);  // a longer name is none of those sought
        }
        break;
      case State::kTag:
        if (c == '>') {
          EndOfTag();
        } else if (c == '=') {
          // Blanks leave this mark standing, so a quote after "= " still opens a value, in which
          // ">" does not end the tag. Another character clears it, and a quote after that is
          // skipped like the rest of the tag.
          m_afterEquals = true;
        } else if ((c == '"' || c == '\'') && m_afterEquals) {
          m_quote = static_cast<char>(c);
          m_state = State::kQuoted;
        } else if (!IsSpace(c)) {
          m_afterEquals = false;
        }
        break;
      case State::kQuoted:
        if (c == static_cast<unsigned char>(m_quote)) {
          m_afterEquals = false;
          m_state = State::kTag;
        } else if (const void* quote = std::memchr(p + i, m_quote, size - i)) {
          // Stops one byte before the closing quote, so that the next round reads it in the branch
          // above.
          i = static_cast<size_t>(static_cast<const unsigned char*>(quote) - p) - 1;
        } else {
          i = size - 1;
        }
        break;
      case State::kBang:
        if (c == '-' && ++m_dashes == 2) {
          // "<!-->" is an empty comment, as a browser reads it.
          m_state = State::kComment;
        } else if (c == '>') {
          EndOfTag();
        } else if (c != '-') {
          m_state = State::kBogus;
        }
        break;
      case State::kComment:
        if (c == '-') {
          // The count runs on past two, so three dashes before ">" end a comment as well; any
          // other byte sets it back to 0.
          ++m_dashes;
        } else if (c == '>' && m_dashes >= 2) {
          m_endTag = true;
          EndOfTag();
        } else {
          m_dashes = 0;
        }
        break;
      case State::kBogus:
        if (c == '>') {
          m_endTag = true;
          EndOfTag();
        }
        break;
      case State::kRawText: {
        // m_rawMatched counts how far the end tag has matched: 1 is "<", 2 adds the slash, and
        // from there each letter of m_rawEnd adds one, so "script" is complete at 8. The count
        // outlives the block, so an end tag split between two blocks is still found.
        const std::string_view end = m_rawEnd;
        if (m_rawMatched == 0 && c != '<') {
          // Nothing of the end tag yet: on to the next "<".
          const void* next = std::memchr(p + i, '<', size - i);
          i = next ? static_cast<size_t>(static_cast<const unsigned char*>(next) - p) - 1 : size - 1;
          break;
        }
        // The byte after the name decides: "scripts" is a longer name and not the end tag.
        if (m_rawMatched == 2 + end.size()) {
          if (IsSpace(c) || c == '/' || c == '>') {
            m_endTag = true;
            // With the name empty, the script or style leaves no blank between the words on either
            // side of it.
            m_nameLength = 0;
            m_afterEquals = false;
            if (c == '>')
              EndOfTag();
            else
              m_state = State::kTag;
            break;
          }
          // No break here: this byte may itself be the "<" of the real end tag, which the steps
          // below then count as 1.
          m_rawMatched = 0;
        }
        if (m_rawMatched == 0 || c == '<')
          m_rawMatched = c == '<' ? 1 : 0;
        else if (m_rawMatched == 1)
          m_rawMatched = c == '/' ? 2 : 0;
        else
          m_rawMatched = Lower(c) == end[m_rawMatched - 2] ? m_rawMatched + 1 : 0;
        break;
      }
    }
  }
}

uint32_t ContentChecksum::Value() const {
  // A page without visible text leaves the register at 0xFFFFFFFF, which inverts to 0, and so gets
  // 0xFFFFFFFF; that tells it from a result not yet checked.
  const uint32_t value = ~m_crc;
  return value == 0 ? 0xFFFFFFFFu : value;
}

PageContent ReadPageContent(const std::string& pagePath) {
  PageContent page;
  const int fd = ::open(pagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return page;
  std::vector<char> block(kBlockBytes + kHeaderRoom);
  auto readSome = [&](char* into, size_t room) {
    for (;;) {
      const ssize_t n = ::read(fd, into, room);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? 0 : static_cast<size_t>(n);
    }
  };
  // The first bytes, up to the header room, for the header block.
  size_t filled = 0;
  for (size_t n; filled < kHeaderRoom && (n = readSome(block.data() + filled, kHeaderRoom - filled)) > 0;)
    filled += n;
  const size_t bodyStart = HeaderBlockEnd(block.data(), filled);
  if (bodyStart == std::string::npos || filled == 0) {
    ::close(fd);
    return page;
  }

  long long contentLength = -1;
  std::string contentType;
  size_t position = 0;
  for (bool first = true;; first = false) {
    const std::string line = ReadHeaderLine(block.data(), bodyStart, position);
    if (line.empty()) break;
    std::string value;
    if (first) {
      page.statusLine = line;
    } else if (HeaderValue(line, "Content-Length", value)) {
      contentLength = ContentLengthOf(value);
    } else if (HeaderValue(line, "Content-Type", value)) {
      contentType = value;
    }
  }
  const int code = StatusCodeOf(page.statusLine, &page.status);
  if (code != 200) {
    // A code of 0 leaves the verdict at its default, kNoResponse.
    if (code != 0) page.verdict = PageContent::Verdict::kNotOk;
    ::close(fd);
    return page;
  }

  ContentChecksum checksum(IsMarkup(contentType));
  // The first reads took body bytes too: of 65535 bytes with a header block of 500, 65035 are
  // body. They are summed before the loop below, which overwrites the block from its start.
  long long bodyBytes = static_cast<long long>(filled - bodyStart);
  checksum.Add(block.data() + bodyStart, filled - bodyStart);
  for (size_t n; (n = readSome(block.data(), block.size())) > 0;) {
    checksum.Add(block.data(), n);
    bodyBytes += static_cast<long long>(n);
  }
  ::close(fd);
  // Emptiness is asked first, so a missing body is kEmpty even where a Content-Length of 500 was
  // stated. Any other difference from the stated length, more bytes as well as fewer, is
  // kCutShort.
  if (bodyBytes == 0)
    page.verdict = PageContent::Verdict::kEmpty;
  else if (contentLength >= 0 && bodyBytes != contentLength)
    page.verdict = PageContent::Verdict::kCutShort;
  else
    page.verdict = PageContent::Verdict::kWhole;
  page.checksum = checksum.Value();
  return page;
}

bool JudgeContent(RunContext& run, const std::string& url, const std::string& pagePath, bool arrived,
                  ContentCheck& check) {
  PageContent page;
  if (arrived)
    page = ReadPageContent(pagePath);
  else
    page.verdict = PageContent::Verdict::kCutShort;
  std::string problem;
  switch (page.verdict) {
    case PageContent::Verdict::kWhole:
      break;
    case PageContent::Verdict::kNoResponse:
      problem = "No HTTP response";
      break;
    case PageContent::Verdict::kNotOk:
      problem = "Server answered " + page.status;
      break;
    case PageContent::Verdict::kCutShort:
      problem = "The page did not arrive whole";
      break;
    case PageContent::Verdict::kEmpty:
      problem = "The page is empty";
      break;
  }
  // check stays untouched here, so the kept checksum survives a failed fetch and the next whole
  // page is compared with it.
  if (!problem.empty()) {
    WriteLog(run.log, "Result not monitored. " + problem + " for URL: " + url, kLogError);
    return false;
  }
  // With nothing to compare, the checksum is only handed back to be kept; returning false keeps a
  // first check from counting as a change.
  if (check.stored == 0) {
    check.store = true;
    check.checksum = page.checksum;
    Say(run, "Monitor: First content check", url);
    return false;
  }
  const bool changed = page.checksum != check.stored;
  Say(run, changed ? "Monitor: Content changed" : "Monitor: Content same", url);
  if (changed) {
    // The next check tells a further change from this one.
    check.store = true;
    check.checksum = page.checksum;
  }
  return changed;
}
