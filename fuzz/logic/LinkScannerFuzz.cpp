// Fuzz target: arbitrary bytes as a result page through the link scanner, checked against a
// plain byte-at-a-time run of the scanner's steps (tags, the HREF attribute and its value,
// references decoded afterwards), which must hand on the same links in the same order and
// give the same accepted count. Any difference aborts.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "results/Recording.h"
#include "results/ResultsSchema.h"
#include "search/LinkScanner.h"
#include "search/RunContext.h"

namespace {

using Link = std::tuple<std::string, std::string, bool>;
// ScanLinks takes a plain function with no argument for the caller's own data, so Collect finds
// its destination here. It is non-null only around the ScanLinks call.
std::vector<Link>* g_links = nullptr;

void Collect(RunContext&, CSearch&, const std::string& title, const std::string& url, bool rejected) {
  g_links->emplace_back(title, url, rejected);
}

// The blanks are exactly these five; a vertical tab or a NUL byte counts as ordinary text.
bool Blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool Boundary(unsigned char c) { return Blank(c) || c == '/' || c == '"' || c == '\''; }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// text with its character references decoded, one character at a time.
std::string Decode(const std::string& text) {
  // One pass, and decoded output is never read again: "&amp;lt;" becomes "&lt;", not "<".
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool done = false;
    for (const auto& [name, c] : {std::pair<std::string, char>{"&amp;", '&'},
                                  {"&lt;", '<'},
                                  {"&gt;", '>'},
                                  {"&quot;", '"'},
                                  {"&apos;", '\''}}) {
      if (text.compare(i, name.size(), name) == 0) {
        out += c;
        i += name.size();
        done = true;
        break;
      }
    }
    if (done) continue;
    if (text.compare(i, 2, "&#") == 0) {
      size_t at = i + 2;
      const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
      if (hex) ++at;
      const size_t digits = at;
      unsigned long long code = 0;
      while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) ||
                                  (hex && std::isxdigit(static_cast<unsigned char>(text[at]))))) {
        code = code * (hex ? 16 : 10) + std::stoul(std::string(1, text[at]), nullptr, 16);
        // Pins an oversized number just above the last code point, so a long run of digits can't
        // overflow and wrap round to a valid one.
        if (code > 0x10FFFF) code = 0x110000;
        ++at;
      }
      // A reference without digits or semicolon, or naming zero, a surrogate or too high a code,
      // falls through: its "&" is copied as it stands and the rest follows as plain text.
      if (at > digits && at < text.size() && text[at] == ';' && code != 0 && code <= 0x10FFFF &&
          (code < 0xD800 || code > 0xDFFF)) {
        // UTF-8 by hand: "&#233;" is 0xE9, which gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (code >> 18));
          out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        i = at + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Every byte through the whole state machine, texts kept whole and cut only when a link
// ends.
long ReferenceScan(const uint8_t* data, size_t size, const CSearch& search, std::vector<Link>* links) {
  enum {
    kNone,
    kSeenA,
    kWordStart,
    kH,
    kHR,
    kHRE,
    kHREF,
    kBeforeEquals,
    kOther,
    kOtherQuoted,
    kOtherPlain,
    kSlash
  };
  enum { kLeading, kQuoted, kPlain, kDone };
  // linkOpen outlives the tag: it is set at the ">" of a tag with an HREF value and cleared when
  // the link ends.
  bool inTag = false, linkOpen = false, hasValue = false, tooLong = false;
  int match = kNone, value = kLeading;
  unsigned char quote = 0;
  std::string collected, address, title;
  long accepted = 0;
  // Where a failed match resumes: a boundary lets a new name start, "=" leads into another
  // attribute's value, and anything else is mid-word, so "xhref=" is not taken for HREF.
  auto name = [](unsigned char ch) { return Boundary(ch) ? kWordStart : ch == '=' ? kOther : kSeenA; };
  auto wordStart = [&](unsigned char ch) { return Lower(ch) == 'h' ? kH : name(ch); };
  auto beginValue = [&] {
    hasValue = true;
    value = kLeading;
    collected.clear();
    match = kNone;
  };
  for (size_t i = 0; i < size; ++i) {
    const unsigned char ch = data[i];
    if (!inTag) {
      if (ch == '<')
        inTag = true;
      else if (linkOpen && ch != '>')
        title += (ch == '\r' || ch == '\n') ? ' ' : static_cast<char>(ch);
      continue;
    }
    // A ">" ends the tag even inside quotes, and the value collected so far is used. If a link was
    // already open, its address is replaced while its title runs on: "<a href=x>one<a
    // href=y>two</a>" gives one link, "onetwo" to y.
    if (ch == '>') {
      inTag = false;
      match = kNone;
      if (hasValue) {
        hasValue = false;
        linkOpen = true;
        address = Decode(collected);
        tooLong = collected.size() > 4096 ||
                  results::TrimBlanks(address).size() > static_cast<size_t>(results::kUrlWidth);
      }
      continue;
    }
    // hasValue stays set until ">", so the first HREF of a tag wins and later ones are skipped.
    if (hasValue) {
      if (value == kLeading && !Blank(ch)) {
        if (ch == '"' || ch == '\'') {
          quote = ch;
          value = kQuoted;
        } else {
          value = kPlain;
          collected += static_cast<char>(ch);
        }
      } else if (value == kQuoted) {
        if (ch == quote)
          value = kDone;
        else
          collected += static_cast<char>(ch);
      } else if (value == kPlain) {
        if (Blank(ch))
          value = kDone;
        else
          collected += static_cast<char>(ch);
      }
    } else {
      switch (match) {
        case kNone:
          // The letter may stand anywhere in the tag, so "<span href=x>" opens a link too.
          if (Lower(ch) == 'a') match = kSeenA;
          break;
        case kSeenA:
          match = name(ch);
          break;
        case kWordStart:
          match = wordStart(ch);
          break;
        case kH:
          match = Lower(ch) == 'r' ? kHR : name(ch);
          break;
        case kHR:
          match = Lower(ch) == 'e' ? kHRE : name(ch);
          break;
        case kHRE:
          match = Lower(ch) == 'f' ? kHREF : name(ch);
          break;
        case kHREF:
          if (ch == '=')
            beginValue();
          else
            match = Blank(ch) ? kBeforeEquals : name(ch);
          break;
        case kBeforeEquals:
          if (ch == '=')
            beginValue();
          else if (!Blank(ch))
            match = wordStart(ch);
          break;
        // Other attributes' values are stepped over, so an "href=" inside a quoted one is not
        // matched.
        case kOther:
          if (ch == '"' || ch == '\'') {
            quote = ch;
            match = kOtherQuoted;
          } else if (!Blank(ch)) {
            match = kOtherPlain;
          }
          break;
        case kOtherQuoted:
          if (ch == quote) match = kWordStart;
          break;
        case kOtherPlain:
          if (Blank(ch)) match = kWordStart;
          break;
        default:
          break;
      }
    }
    if (!linkOpen) continue;
    // Runs after the matching above on the same character, even inside a value. Once a slash is
    // seen, the next a or A before ">" ends the link, so "</table>" closes it just as "</a>" does.
    if (match != kSlash) {
      if (ch == '/') match = kSlash;
      continue;
    }
    if (Lower(ch) != 'a') continue;
    match = kNone;
    linkOpen = false;
    // Cut first and trimmed second, so leading blanks use up part of the 80 bytes.
    std::string shown = results::TrimBlanks(platform::CutUtf8(title, 80));
    title.clear();
    // An overlong address drops the link without recording or counting it; the title is already
    // cleared, so none of it leaks into the next link.
    if (tooLong) continue;
    if (shown.empty()) {
      size_t slash = address.find('/');
      shown = slash == std::string::npos ? "<none>" : address.substr(slash);
    }
    // IsRejected gets the untrimmed address, while the recorded link holds the trimmed one.
    // Rejected links are recorded too, but not counted.
    bool rejected = IsRejected(address, shown, search);
    links->emplace_back(shown, results::TrimBlanks(address), rejected);
    if (!rejected) ++accepted;
  }
  return accepted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSearch search(nullptr, 1, "Web");
  search.m_rejects = {"Sbad", "M/x", "Thide", "Pexact", "Q", ""};
  // The count is kept beside the list, so it must be set again whenever the list above changes.
  search.m_nRejects = static_cast<int16_t>(search.m_rejects.size());

  std::vector<Link> fast;
  g_links = &fast;
  RunContext run;
  long fastCount = ScanLinks(run, reinterpret_cast<const char*>(data), size, search, Collect);
  g_links = nullptr;

  std::vector<Link> reference;
  long referenceCount = ReferenceScan(data, size, search, &reference);
  // The vectors compare element by element, so a difference in order, title, address or rejected
  // flag aborts even when the counts agree.
  if (fastCount != referenceCount || fast != reference) std::abort();
  return 0;
}
