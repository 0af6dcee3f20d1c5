// Finds the links of a fetched result page (or of any local HTML file) with a small
// character-driven scanner, takes the text shown for each link as its title, tests it
// against the search's reject entries and records it as a result of the search (New, or
// Rejected). The scanner does not parse HTML or resolve relative addresses.
//
// A link tag is a tag that holds an A and after it an attribute named HREF (any letter
// case, a whole word, blanks around its "=" allowed): A, AREA and BASE tags among others.
// Its address is that attribute's value as the page names it: quoted with " or ', up to the
// matching quote; unquoted, up to a blank; either way ended by the tag's ">" at the latest.
// The references &amp; &lt; &gt; &quot; &apos; &#N; &#xN; in it are decoded (others, &#0;
// and what names no character stay as written). An address longer than the URL field (240
// bytes) is left out, never recorded cut.
#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "results/ChangeGroup.h"

class CSearch;
struct RunContext;

// Where ScanLinks hands each link it finds: its title, its address and whether it is
// rejected. The program records them in the run's results table; benchmarks and fuzz
// targets collect them in memory.
using LinkRecorder = void (*)(RunContext& run, CSearch& search, const std::string& title,
                              const std::string& url, bool rejected);

// The links of one page are recorded as one change of the results table, all or none; at
// a failure of the table the scan ends and so does the run (search/TableFailure.h).
//
// Reads the page file, of any size, a block at a time and scans it. Returns the number of
// accepted links, or -1 when the file cannot be opened or read (not a regular file, a read
// error): nothing is recorded when it cannot be opened, and no message shown.
long ParseResultPage(RunContext& run, const std::string& pagePath, CSearch& search);

// Scans length bytes of page, recording every link it finds as a result of search in the
// run's results table (none: nothing is recorded), and shows "Adding - %s" for each. Lets
// pending window messages run while it goes (at least every 64 KB of page and after each
// recorded link) and ends at once when the run's Stop request is set after they ran: the
// links handed on before stay recorded. Takes at most the settings file's [Network]
// MaxPageLinks links (rejected ones count) and writes an ERROR line when the page has more.
// Returns the accepted-link count. NUL bytes are ordinary bytes of the page.
long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search);
// The same, handing at most maxLinks links to recorder instead of the results table.
long ScanLinks(RunContext& run, const char* page, size_t length, CSearch& search, LinkRecorder recorder,
               long maxLinks = LONG_MAX);

// True when the link is to be marked Rejected: the first of the search's loaded reject
// entries (S, M: address contains / equals; T, P: title contains / equals) that matches,
// or an address whose first character is "/".
bool IsRejected(const std::string& url, const std::string& title, const CSearch& search);

// The character reference at text (which begins with "&") that an address decodes: &amp;
// &lt; &gt; &quot; &apos; &#N; &#xN; (not &#0;, a surrogate or past U+10FFFF). Its
// length, with what it stands for written to out (at most four bytes, their count in
// written); 0 when it is none.
size_t ReadCharacterReference(std::string_view text, char* out, size_t* written);

// The title a link is recorded with: its own, or when that is empty the address from its
// first "/" onwards ("<none>" when it has none).
void LinkTitle(std::string_view title, std::string_view url, std::string& out);

// "Subject: TITLE  Search: TITLE", naming the search in log lines.
std::string SearchNames(const CSearch& search);

// The links one page (or feed) gives go to the run's results table as one change, begun
// once the page has been fetched: another program sees all of them or none, and a process
// ended midway leaves the table as it was before the page. A table that fails to begin
// or commit it stops the run (search/TableFailure.h).
class PageGroup {
 public:
  PageGroup(RunContext& run, const CSearch& search);
  ~PageGroup();
  PageGroup(const PageGroup&) = delete;
  PageGroup& operator=(const PageGroup&) = delete;

 private:
  RunContext& m_run;
  const CSearch& m_search;
  std::optional<results::ChangeGroup> m_group;
};

// Hands one link found elsewhere than in a page's anchors (a feed's item) on as the scanner
// hands its own: LinkTitle, IsRejected on the address as found, the address trimmed, and
// recorded in the run's results table. True when it was accepted.
bool RecordLink(RunContext& run, CSearch& search, std::string_view title, std::string_view url);

// The most links one page may give ([Network] MaxPageLinks), read now.
long PageLinkLimit();
// The lines a page's scan leaves: the ERROR line of a page with more links than it may
// give, and the DETAIL line of the links left out for an address too long for the URL
// field.
void LogLinkLimit(RunContext& run, const CSearch& search);
void LogTooLong(RunContext& run, const CSearch& search, long count);
