// Finds the links of a fetched result page (or of any local HTML file) with a small
// character-driven scanner, takes the text shown for each link as its title, tests it
// against the search's reject entries and records it as a result of the search (New, or
// Rejected). The scanner does not parse HTML, decode entities or resolve addresses.
#pragma once

#include <cstddef>
#include <string>

class CSearch;

// Reads the whole page file and scans it. Returns the number of accepted links, or -1
// when the file cannot be opened (nothing is recorded, no message).
long ParseResultPage(const std::string& pagePath, CSearch& search);

// Scans length bytes of page, recording every link it finds as a result of search, and
// shows "Adding - %s" for each. Polls the Stop request after every byte (and ends there)
// and lets pending window messages run while it goes. Returns the accepted-link count.
long ScanLinks(const char* page, size_t length, CSearch& search);

// True when the link is to be marked Rejected: the first of the search's loaded reject
// entries (S, M: address contains / equals; T, P: title contains / equals) that matches,
// or an address whose first character is "/".
bool IsRejected(const std::string& url, const std::string& title, const CSearch& search);
