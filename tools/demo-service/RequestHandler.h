// What the demo search service answers to one parsed request: the query program
// (/cgi-bin/WebQuery), its search page (/WebCrawler/WebQuery.html and /), the documents
// (/doc/NNNNN.html), and the pages of today's engines: the GET search (/search?q=WORDS&
// page=N, every word must be held), its feeds (/feed/atom?q=, /feed/rss?q=) and /about. Holds no state of its
// own beyond the shared, read-only corpus and index, so every connection thread may call it at the same time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo-service/Corpus.h"
#include "tools/demo-service/HttpRequest.h"
#include "tools/demo-service/SearchIndex.h"

namespace demo {

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // beyond Date, Server, Content-Length
  std::string body;
  bool headOnly = false;  // a HEAD request: headers as for GET, no body

  // The whole response as sent: status line, Date (from now), Server, the headers,
  // Content-Length, Connection: close, an empty line and the body unless headOnly.
  std::string Serialize(int64_t now) const;
};

class RequestHandler {
 public:
  static constexpr size_t kDefaultMaxHits = 25;
  static constexpr size_t kMaxHitsCap = 500;
  // Bounds on one query's search text, as decoded: longer or wordier texts get 400, so no
  // request can make the service spend long on it. Twice what a search module sends.
  static constexpr size_t kMaxSearchTextBytes = 1024;
  static constexpr size_t kMaxSearchWords = 64;

  // defaultHost ("127.0.0.1:PORT") names the service in links when a request brings no
  // usable Host header. corpus and index must outlive the handler.
  RequestHandler(const Corpus& corpus, const SearchIndex& index, std::string defaultHost);

  HttpResponse Handle(const HttpRequest& request) const;

  // An error response with a short HTML page saying message.
  static HttpResponse Error(int status, const std::string& message);

 private:
  HttpResponse Query(const std::string& host,
                     const std::vector<std::pair<std::string, std::string>>& fields) const;
  HttpResponse SearchGet(const std::string& host,
                         const std::vector<std::pair<std::string, std::string>>& fields) const;
  HttpResponse Feed(const std::string& host, const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::string& path) const;
  // The 400 answer for a search text (of form field field) too long or too wordy.
  static std::optional<HttpResponse> TextError(const std::string& field, const std::string& text,
                                               const std::vector<std::string>& words);
  std::string HostOf(const HttpRequest& request) const;

  const Corpus& m_corpus;
  const SearchIndex& m_index;
  std::string m_defaultHost;
};

}  // namespace demo
