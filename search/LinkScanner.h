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
#include <string>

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
