// Fuzz target: arbitrary bytes as a result page through the link scanner, checked against a
// plain byte-at-a-time run of the scanner's steps, which must hand on the same links in the
// same order and give the same accepted count. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "results/Recording.h"
#include "search/LinkScanner.h"
#include "search/RunContext.h"

namespace {

using Link = std::tuple<std::string, std::string, bool>;
// Collect gets no argument for its own data, so the list it fills is reached through this pointer.
// It must point to a live vector for as long as ScanLinks runs.
std::vector<Link>* g_links = nullptr;

void Collect(RunContext&, CSearch&, const std::string& title, const std::string& url, bool rejected) {
  g_links->emplace_back(title, url, rejected);
}

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Every step for every byte, texts kept whole and cut only when a link ends.
long ReferenceScan(const uint8_t* data, size_t size, const CSearch& search, std::vector<Link>* links) {
  bool inTag = false, collecting = false, linkOpen = false;
  // Values 1 to 5 count the letters of HREF's lead-in A, H, R, E, F seen so far, 6 follows the
  // '=', and 10 means a slash was seen in a tag while a link was open.
  int match = 0;
  std::string collected, address, title;
  long accepted = 0;
  for (size_t i = 0; i < size; ++i) {
    unsigned char ch = data[i];
    if (ch == '<') inTag = true;
    int w = match;
    if (ch == '>') {
      w = 0;
      inTag = false;
    }
    if (inTag) {
      // A byte that fits no step leaves w alone, so the letters need not be adjacent: in "<a id=x
      // href=" the 'a' gives 1, "id=x" changes nothing, and "href=" carries w on to 6.
      if (w == 0 && Upper(ch) == 'A') w = 1;
      if (w == 1 && Upper(ch) == 'H') w = 2;
      if (w == 2 && Upper(ch) == 'R') w = 3;
      if (w == 3 && Upper(ch) == 'E') w = 4;
      if (w == 4 && Upper(ch) == 'F') w = 5;
      if (w == 5 && ch == '=') {
        collecting = true;
        w = 6;
      }
    }
    if (collecting && ch == '>') {
      address = collected;
      collected.clear();
      linkOpen = true;
      collecting = false;
    }
    // Collecting runs to the '>', not to the closing quote, and drops every '=' and '"': href="x"
    // class=y> yields "x classy".
    if (collecting && ch != '=' && ch != '"') collected += static_cast<char>(ch);
    if (!inTag && linkOpen && ch != '>') title += (ch == '\r' || ch == '\n') ? ' ' : static_cast<char>(ch);
    if (linkOpen && inTag && ch == '/') w = 10;
    match = w;
    if (linkOpen && w == 10 && inTag && Upper(ch) == 'A') {
      linkOpen = false;
      match = 0;
      std::string shown = results::TrimBlanks(platform::CutUtf8(title, 80));
      title.clear();
      // A link can close while a second HREF is still being collected, as in "<a href=/a" inside
      // an open link; the address is then the unfinished one, "/a".
      std::string url = platform::CutUtf8(collecting ? collected : address, 255);
      if (shown.empty()) {
        size_t slash = url.find('/');
        shown = slash == std::string::npos ? "<none>" : url.substr(slash);
      }
      // The reject test gets the address before its blanks are trimmed, and rejected links are
      // still recorded, only not counted.
      bool rejected = IsRejected(url, shown, search);
      links->emplace_back(shown, results::TrimBlanks(url), rejected);
      if (!rejected) ++accepted;
    }
  }
  return accepted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSearch search(nullptr, 1, "Web");
  search.m_rejects = {"Sbad", "M/x", "Thide", "Pexact", "Q", ""};
  // The count is stored apart from the list, so it has to be set again whenever the list changes.
  search.m_nRejects = static_cast<int16_t>(search.m_rejects.size());

  std::vector<Link> fast;
  g_links = &fast;
  RunContext run;
  long fastCount = ScanLinks(run, reinterpret_cast<const char*>(data), size, search, Collect);
  g_links = nullptr;

  std::vector<Link> reference;
  long referenceCount = ReferenceScan(data, size, search, &reference);
  if (fastCount != referenceCount || fast != reference) std::abort();
  return 0;
}
