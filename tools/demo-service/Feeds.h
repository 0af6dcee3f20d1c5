// The demo search service's feeds of a query's hits, answered to a GET of
// /feed/atom?q=WORDS (Atom 1.0) and /feed/rss?q=WORDS (RSS 2.0): the first hits, each an
// entry or item with the document's title, address, date and an excerpt, in well-formed
// and escaped XML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo-service/SearchIndex.h"

namespace demo {

// Hits a feed holds at most.
constexpr size_t kHitsPerFeed = 25;

std::string AtomFeed(const std::string& host, const std::string& text, const std::vector<std::string>& words,
                     const std::vector<Hit>& hits);
std::string RssFeed(const std::string& host, const std::string& text, const std::vector<std::string>& words,
                    const std::vector<Hit>& hits);

// Text as XML character data or an attribute value: &, <, >, " and ' as entities; bytes
// that XML 1.0 cannot hold (control characters, broken UTF-8) each become '?'.
std::string EscapeXml(std::string_view text);

}  // namespace demo
