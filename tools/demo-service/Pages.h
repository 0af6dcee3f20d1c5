// The HTML pages of the demo search service: the result page of a query, a document, the
// search form and error pages. Pages keep to plain tags (no attributes except HREF in
// links), so a simple link scanner reads each hit as one link with the document's title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo-service/Corpus.h"
#include "tools/demo-service/SearchIndex.h"

namespace demo {

// What a query asked for, after its form fields were checked.
struct ResultQuery {
  std::string searchText;  // as decoded from the form
  size_t maxHits = 25;     // hits per page
  bool allWords = false;   // andOr=and
  size_t first = 1;        // number of the first hit shown, from 1
};

// The result page: the hit count, hits first .. first+maxHits-1 as links
// http://host/doc/NNNNN.html with an excerpt each, and the service's own links
// (next and previous pages, a new search) under http://host/WebCrawler/WebQuery.html.
std::string ResultPage(const std::string& host, const ResultQuery& query, const std::vector<Hit>& hits,
                       const std::vector<std::string>& words, size_t documentCount);

std::string DocumentPage(const Document& document);
std::string SearchFormPage(const std::string& host, size_t documentCount);
std::string ErrorPage(int status, const std::string& reason, const std::string& message);

// One line of at most about limit bytes of the document's text around the first of words
// it holds (the start of its text when it holds none), with "..." where it was cut.
std::string Excerpt(const Document& document, const std::vector<std::string>& words, size_t limit);

// The RFC 1123 form: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(int64_t seconds);
// The RFC 3339 form in UTC: "1994-11-06T08:49:37Z".
std::string FormatIsoTime(int64_t seconds);
// The address of a document: http://host/doc/NNNNN.html.
std::string DocumentAddress(const std::string& host, uint32_t number);
// Text with &, <, > and " written as entities.
std::string EscapeHtml(std::string_view text);
// Text as a form value: letters, digits and -_.* kept, blanks as '+', the rest %XX.
std::string EncodeFormValue(std::string_view text);

}  // namespace demo
