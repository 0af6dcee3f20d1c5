// The demo search service's pages as today's search engines lay them out, answered to a
// GET of /search?q=WORDS&page=N: an HTML5 page whose result links are absolute addresses
// of the documents with class and rel attributes and a query string written with &amp;,
// whose titles are written with entities, and whose own navigation (further pages, the
// about page) is relative. The about page says what the service answers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/demo-service/SearchIndex.h"

namespace demo {

// Hits shown on one page of /search.
constexpr size_t kHitsPerSearchPage = 10;

struct SearchPageQuery {
  std::string text;                // q, as decoded
  std::vector<std::string> words;  // its words
  size_t page = 1;                 // from 1
};

// The page of query's hits (every word must be held), for a service reached as host.
std::string SearchResultPage(const std::string& host, const SearchPageQuery& query,
                             const std::vector<Hit>& hits);

// /about: the addresses the service answers.
std::string AboutPage(const std::string& host, size_t documentCount);

// Text with &, <, >, " and ' written as entities, as today's pages write titles.
std::string EscapeHtmlText(std::string_view text);

}  // namespace demo
