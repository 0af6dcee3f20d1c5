// Building the demo search service's pages in the layout of today's search engines.
#include "tools/demo-service/SearchPage.h"

#include <algorithm>

#include "tools/demo-service/Pages.h"

namespace demo {

namespace {

// Takes the title raw and escapes it itself, so callers must not pass entities. It leaves body
// open; kPageEnd closes it, so each page built here has to end with that.
std::string PageStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         EscapeHtmlText(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/static/search.css\">\n</head>\n<body>\n";
}

const char kPageEnd[] = "</body>\n</html>\n";

// The text lands inside a double-quoted attribute. Escaping its quotes keeps a query such as "a b"
// from ending the value early.
std::string SearchForm(const std::string& text) {
  return "<form class=\"search-form\" action=\"/search\" method=\"get\" role=\"search\">"
         "<input type=\"search\" name=\"q\" value=\"" +
         EscapeHtmlText(text) + "\" aria-label=\"Search\"><button type=\"submit\">Search</button></form>\n";
}

// The relative address of page n of the query.
std::string PageLink(const SearchPageQuery& query, size_t n) {
  // The & is already written as an entity because the result goes straight into an href; a caller
  // must not escape it again.
  return "/search?q=" + EncodeFormValue(query.text) + "&amp;page=" + std::to_string(n);
}

}  // namespace

std::string EscapeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The apostrophe is replaced here and each other byte goes to EscapeHtml alone. Replacing
    // apostrophes in a pass before EscapeHtml would get the & of the new entity escaped a second
    // time.
    if (c == '\'')
      out += "&#39;";
    else
      out += EscapeHtml(std::string_view(&c, 1));
  }
  return out;
}

std::string SearchResultPage(const std::string& host, const SearchPageQuery& query,
                             const std::vector<Hit>& hits) {
  // The three escaped bytes are an en dash in UTF-8. The blank after them also ends the last hex
  // escape, which would otherwise take in a following hex digit.
  std::string page = PageStart(query.text.empty() ? "Demo Search" : query.text + " \xE2\x80\x93 Demo Search");
  page +=
      "<header><a class=\"logo\" href=\"/about\">Demo Search</a>\n" + SearchForm(query.text) + "</header>\n";
  page += "<main id=\"results\">\n";
  const size_t total = hits.size();
  // Rounds up: 21 hits give (21 + 9) / 10 = 3 pages, and no hits give 0.
  const size_t pages = (total + kHitsPerSearchPage - 1) / kHitsPerSearchPage;
  // Page 3 starts at index 20. The page must be at least 1, since 0 would wrap around in the
  // unsigned subtraction.
  const size_t first = (query.page - 1) * kHitsPerSearchPage;
  if (query.words.empty()) {
    page += "<p class=\"notice\">Type one or more words to search for.</p>\n";
  } else {
    page += "<p class=\"result-stats\">About " + std::to_string(total) +
            (total == 1 ? " result" : " results") + " &middot; page " + std::to_string(query.page) + "</p>\n";
  }
  // The last page may be short: with 23 hits, page 3 shows indexes 20 to 22. A page past the end
  // shows none.
  for (size_t k = first; k < total && k < first + kHitsPerSearchPage; ++k) {
    const Document& document = *hits[k].document;
    // The rank counts over all hits, not within the page, so the first result of page 2 has rank
    // 11.
    const std::string address = DocumentAddress(host, document.number) + "?q=" + EncodeFormValue(query.text) +
                                "&amp;rank=" + std::to_string(k + 1);
    page += "<article class=\"result\">\n<h3><a class=\"result-link\" href=\"" + address +
            "\" rel=\"noopener noreferrer\" data-rank=\"" + std::to_string(k + 1) + "\">" +
            EscapeHtmlText(document.title) + "</a></h3>\n";
    page +=
        "<cite class=\"result-url\">" + EscapeHtmlText(DocumentAddress(host, document.number)) + "</cite>\n";
    // The excerpt is escaped only after it has been cut, so the cut cannot fall inside an entity.
    page +=
        "<p class=\"snippet\">" + EscapeHtmlText(Excerpt(document, query.words, 160)) + "</p>\n</article>\n";
  }
  // Also reached when nothing matched at all, because first and total are then both 0 on page 1.
  if (!query.words.empty() && first >= total) page += "<p class=\"notice\">No more results.</p>\n";
  page += "</main>\n<nav class=\"pages\" aria-label=\"More results\">\n";
  // From a page past the end this leads back to the last real one: page 9 of 3 gives min(8, 3) =
  // 3. With no hits, max turns 0 pages into 1, so the link never names page 0.
  if (query.page > 1 && !query.words.empty())
    page += "<a href=\"" + PageLink(query, std::min(query.page - 1, std::max<size_t>(pages, 1))) +
            "\" rel=\"prev\">Previous</a>\n";
  if (query.page < pages)
    page += "<a href=\"" + PageLink(query, query.page + 1) + "\" rel=\"next\">Next</a>\n";
  page += "</nav>\n<footer><a href=\"/about\">About Demo Search</a></footer>\n";
  page += kPageEnd;
  return page;
}

std::string AboutPage(const std::string& host, size_t documentCount) {
  std::string page = PageStart("About Demo Search");
  page += "<header><a class=\"logo\" href=\"/search\">Demo Search</a>\n" + SearchForm("") + "</header>\n";
  page += "<main>\n<h1>About Demo Search</h1>\n<p>Searches " + std::to_string(documentCount) +
          " documents; a document must hold every word asked for.</p>\n<ul>\n";
  // Escaped once here, since base is then put into the markup of each address below as it stands.
  const std::string base = "http://" + EscapeHtmlText(host);
  page += "<li><code>" + base + "/search?q=WORDS&amp;page=N</code>: a page of " +
          std::to_string(kHitsPerSearchPage) + " results</li>\n";
  page += "<li><code>" + base + "/feed/atom?q=WORDS</code>: the first results as an Atom feed</li>\n";
  page += "<li><code>" + base + "/feed/rss?q=WORDS</code>: the same as an RSS 2.0 feed</li>\n";
  page += "</ul>\n</main>\n";
  page += kPageEnd;
  return page;
}

}  // namespace demo
