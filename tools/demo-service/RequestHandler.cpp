// Routing one request of the demo search service to its page.
#include "tools/demo-service/RequestHandler.h"

#include "tools/demo-service/Feeds.h"
#include "tools/demo-service/Pages.h"
#include "tools/demo-service/SearchPage.h"

namespace demo {

namespace {

// A status not listed here still gets a reason, the general "Error"; add a case when a new status
// is to be answered.
const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// A host[:port] that is safe to put into the links of a page.
bool IsUsableHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  for (unsigned char c : host) {
    // The list leaves out quotes, blanks, slashes, & and angle brackets, so a host cannot end the
    // HREF it stands in or add a path. ResultPage relies on this because it does not escape the
    // host. Colons and square brackets allow ports and IPv6 addresses.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// Reads a form number: missing or empty gives fallback; otherwise only digits.
bool ReadNumber(const std::string* value, size_t fallback, size_t* number) {
  if (value == nullptr || value->empty()) {
    *number = fallback;
    return true;
  }
  // Nine digits at most keep n at or below 999999999, so neither the sum nor a later cast to
  // uint32_t can overflow. Leading zeros count toward the nine.
  if (value->size() > 9) return false;
  size_t n = 0;
  for (char c : *value) {
    // Signs, blanks and trailing text are refused too. On failure *number keeps its former value.
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  *number = n;
  return true;
}

bool IsDocumentPath(const std::string& path, uint32_t* number) {
  // /doc/NNNNN.html
  const std::string prefix = "/doc/", suffix = ".html";
  // Requiring more than the two fixed parts' length ensures at least one character between them
  // and keeps the length passed to substr from wrapping below zero.
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  size_t n = 0;
  // Leading zeros do not matter, so /doc/7.html and /doc/00007.html name the same document.
  // ReadNumber's fallback cannot apply, as digits is not empty.
  if (digits.size() > 9 || !ReadNumber(&digits, 0, &n)) return false;
  *number = static_cast<uint32_t>(n);
  return true;
}

// Sets neither status nor reason, so it is for successful answers; failures go through
// RequestHandler::Error.
HttpResponse Html(std::string body, bool headOnly) {
  HttpResponse response;
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = std::move(body);
  response.headOnly = headOnly;
  return response;
}

HttpResponse Xml(std::string body, const char* type, bool headOnly) {
  HttpResponse response;
  response.headers.emplace_back("Content-Type", std::string(type) + "; charset=utf-8");
  response.body = std::move(body);
  response.headOnly = headOnly;
  return response;
}

HttpResponse NotAllowed(const char* allow) {
  HttpResponse response = RequestHandler::Error(405, std::string("This address answers ") + allow + " only.");
  // HTTP requires an Allow header with a 405. The same list appears in the message, so the two
  // agree.
  response.headers.emplace_back("Allow", allow);
  return response;
}

}  // namespace

// Header values are written as they are, so whoever adds one must keep line breaks out of it. The
// current time is passed in, which makes the output depend only on the response and now.
std::string HttpResponse::Serialize(int64_t now) const {
  std::string out = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
  out += "Date: " + FormatHttpDate(now) + "\r\n";
  out += "Server: trawl-demo-service\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  // Counts the body even when headOnly leaves it out, because a HEAD answer gives the length that
  // a GET would have.
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!headOnly) out += body;
  return out;
}

RequestHandler::RequestHandler(const Corpus& corpus, const SearchIndex& index, std::string defaultHost)
    : m_corpus(corpus), m_index(index), m_defaultHost(std::move(defaultHost)) {}

HttpResponse RequestHandler::Error(int status, const std::string& message) {
  HttpResponse response;
  response.status = status;
  response.reason = ReasonOf(status);
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = ErrorPage(status, response.reason, message);
  return response;
}

std::string RequestHandler::HostOf(const HttpRequest& request) const {
  const std::string* header = request.Header("Host");
  // An unusable Host header is not an error: the authority of an absolute target is tried next,
  // then the default. The default is returned without a check, so it must already be fit for
  // links.
  if (header != nullptr && IsUsableHost(*header)) return *header;
  if (IsUsableHost(request.authority)) return request.authority;
  return m_defaultHost;
}

// Compares paths exactly, letter case included. The page methods below do not know the request
// method, so this one sets headOnly on what they return.
HttpResponse RequestHandler::Handle(const HttpRequest& request) const {
  const std::string& method = request.method;
  const bool get = method == "GET", head = method == "HEAD", post = method == "POST";
  if (!get && !head && !post)
    return Error(501, "The method " + method + " is not supported here; use GET, HEAD or POST.");
  const std::string host = HostOf(request);

  if (request.path == "/cgi-bin/WebQuery") {
    std::vector<std::pair<std::string, std::string>> fields = DecodeForm(request.query);
    if (post) {
      // Body fields go after those of the address, and FormValue takes the last of a name, so the
      // body wins: ?maxHits=10 with maxHits=100 in the body gives 100.
      for (auto& field : DecodeForm(request.body)) fields.push_back(std::move(field));
    }
    HttpResponse response = Query(host, fields);
    response.headOnly = head;
    return response;
  }
  if (request.path == "/" || request.path == "/WebCrawler/WebQuery.html") {
    if (post) return NotAllowed("GET, HEAD");
    const auto fields = DecodeForm(request.query);
    // The service's own next-page links come back here with the query in the address.
    if (FormValue(fields, "searchText") != nullptr) {
      // Without searchText the same address shows the empty form instead. An empty searchText
      // still counts as a query and gets a result page that asks for words.
      HttpResponse response = Query(host, fields);
      response.headOnly = head;
      return response;
    }
    return Html(SearchFormPage(host, m_corpus.Documents().size()), head);
  }
  const bool feed = request.path == "/feed/atom" || request.path == "/feed/rss";
  if (request.path == "/search" || feed || request.path == "/about") {
    if (post) return NotAllowed("GET, HEAD");
    // Has to come before the next statement, which treats every path in this branch other than
    // /search as a feed.
    if (request.path == "/about") return Html(AboutPage(host, m_corpus.Documents().size()), head);
    HttpResponse response = request.path == "/search" ? SearchGet(host, DecodeForm(request.query))
                                                      : Feed(host, DecodeForm(request.query), request.path);
    response.headOnly = head;
    return response;
  }
  uint32_t number = 0;
  if (IsDocumentPath(request.path, &number)) {
    if (post) return NotAllowed("GET, HEAD");
    const Document* document = m_corpus.Find(number);
    // Find's pointer may be null when the path is well formed but no document has that number.
    if (document == nullptr) return Error(404, "There is no document " + request.path + " here.");
    HttpResponse response = Html(DocumentPage(*document), head);
    response.headers.emplace_back("Last-Modified", FormatHttpDate(document->modified));
    return response;
  }
  return Error(404, "There is nothing at " + request.path + " here.");
}

// Shared by Query, SearchGet and Feed so that all three refuse the same texts before searching. An
// empty result means the text is acceptable; field is the form field's name as the client knows
// it.
std::optional<HttpResponse> RequestHandler::TextError(const std::string& field, const std::string& text,
                                                      const std::vector<std::string>& words) {
  if (text.size() > kMaxSearchTextBytes)
    return Error(400, field + " must be at most " + std::to_string(kMaxSearchTextBytes) + " bytes long.");
  if (words.size() > kMaxSearchWords)
    return Error(400, field + " must hold at most " + std::to_string(kMaxSearchWords) + " words.");
  return std::nullopt;
}

HttpResponse RequestHandler::Query(const std::string& host,
                                   const std::vector<std::pair<std::string, std::string>>& fields) const {
  ResultQuery query;
  // FormValue points into fields, so the text is copied. A missing field is treated like an empty
  // one.
  const std::string* text = FormValue(fields, "searchText");
  query.searchText = text ? *text : std::string();
  const std::vector<std::string> words = SplitWords(query.searchText);
  if (std::optional<HttpResponse> error = TextError("searchText", query.searchText, words)) return *error;
  // A missing or empty maxHits takes the default, while 0 and anything but digits are refused; a
  // zero would leave ResultPage with no hits to show and links that never advance.
  if (!ReadNumber(FormValue(fields, "maxHits"), kDefaultMaxHits, &query.maxHits) || query.maxHits == 0)
    return Error(400, "maxHits must be a whole number from 1 to " + std::to_string(kMaxHitsCap) + ".");
  // A number above the cap is lowered without an error, so the links on the page carry the lowered
  // value.
  query.maxHits = std::min(query.maxHits, kMaxHitsCap);
  if (!ReadNumber(FormValue(fields, "next"), 1, &query.first) || query.first == 0)
    return Error(400, "next must be a whole number from 1 on.");
  const std::string* andOr = FormValue(fields, "andOr");
  // Setting bit 0x20 turns capital letters into small ones, so "AND" and "And" work as well. Any
  // other value, or none, means any word.
  query.allWords = andOr != nullptr && andOr->size() == 3 && (((*andOr)[0] | 0x20) == 'a') &&
                   (((*andOr)[1] | 0x20) == 'n') && (((*andOr)[2] | 0x20) == 'd');
  // Fetches all hits, not just one page: ResultPage needs the total and picks the range itself.
  const std::vector<Hit> hits = m_index.Search(words, query.allWords);
  return Html(ResultPage(host, query, hits, words, m_corpus.Documents().size()), false);
}

HttpResponse RequestHandler::SearchGet(const std::string& host,
                                       const std::vector<std::pair<std::string, std::string>>& fields) const {
  SearchPageQuery query;
  const std::string* text = FormValue(fields, "q");
  query.text = text ? *text : std::string();
  query.words = SplitWords(query.text);
  if (std::optional<HttpResponse> error = TextError("q", query.text, query.words)) return *error;
  if (!ReadNumber(FormValue(fields, "page"), 1, &query.page) || query.page == 0)
    return Error(400, "page must be a whole number from 1 on.");
  // Unlike Query, this address has no any-word choice: true asks for documents that hold every
  // word.
  return Html(SearchResultPage(host, query, m_index.Search(query.words, true)), false);
}

HttpResponse RequestHandler::Feed(const std::string& host,
                                  const std::vector<std::pair<std::string, std::string>>& fields,
                                  const std::string& path) const {
  const std::string* found = FormValue(fields, "q");
  const std::string text = found ? *found : std::string();
  const std::vector<std::string> words = SplitWords(text);
  if (std::optional<HttpResponse> error = TextError("q", text, words)) return *error;
  const std::vector<Hit> hits = m_index.Search(words, true);
  // Handle passes only the two feed paths, so everything that is not Atom is RSS here. Both are
  // built from the same hits and differ only in format and content type.
  if (path == "/feed/atom") return Xml(AtomFeed(host, text, words, hits), "application/atom+xml", false);
  return Xml(RssFeed(host, text, words, hits), "application/rss+xml", false);
}

}  // namespace demo
