// Fuzz target: arbitrary bytes as what a client sends the demo search service, taken the
// way a connection takes them: the head found as the bytes arrive in pieces, parsed, the
// announced body cut from what follows, and the request answered from a small corpus.
// The head must be found at the same place however the bytes were cut, and every answer
// must be one the service gives, its Content-Length the length of its body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/demo-service/Corpus.h"
#include "tools/demo-service/HttpRequest.h"
#include "tools/demo-service/RequestHandler.h"
#include "tools/demo-service/SearchIndex.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr const char kCorpus[] =
    "# fuzz\n"
    "@00001 1998-04-12T10:23:45Z Red apple orchard\n"
    "Growing apples in an orchard.\n"
    "@00002 2001-09-09T01:46:40Z Pear trees\n"
    "An apple and a pear. Apple apple apple.\n"
    "\n"
    "A second paragraph with <markup> & \"quotes\".\n"
    "@00042 2004-02-29T23:59:59Z Apple pie, apple tart\n"
    "A recipe with pear.\n";

struct Service {
  demo::Corpus corpus;
  demo::SearchIndex* index = nullptr;
};

const Service& TheService() {
  static const Service* service = [] {
    auto* made = new Service;
    if (!made->corpus.Parse(kCorpus, "fuzz corpus").ok()) std::abort();
    made->index = new demo::SearchIndex(made->corpus);
    return made;
  }();
  return *service;
}

// Where the head ends when the bytes come in pieces of size step, looked for as a
// connection does: each call resumes where the last one stopped looking.
size_t HeadEndInPieces(const std::string& bytes, size_t step) {
  std::string buffer;
  size_t scanned = 0;
  for (size_t at = 0; at < bytes.size(); at += step) {
    buffer.append(bytes, at, step);
    if (const size_t end = demo::FindHeadEnd(buffer, scanned); end != 0) return end;
    scanned = buffer.size();
  }
  return 0;
}

void CheckResponse(const demo::HttpResponse& response) {
  static const int kStatuses[] = {200, 400, 404, 405, 501};
  bool known = false;
  for (int status : kStatuses) known = known || response.status == status;
  Require(known);
  const std::string bytes = response.Serialize(0);
  const std::string length = "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
  const size_t headEnd = bytes.find("\r\n\r\n");
  Require(headEnd != std::string::npos && bytes.find(length) != std::string::npos &&
          bytes.find(length) < headEnd + 2);
  Require(bytes.size() == headEnd + 4 + (response.headOnly ? 0 : response.body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Service& service = TheService();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t headEnd = demo::FindHeadEnd(bytes);
  Require(headEnd <= bytes.size());
  for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{64}})
    Require(HeadEndInPieces(bytes, step) == headEnd);
  if (headEnd == 0 || headEnd > demo::kMaxHeadBytes) return 0;

  demo::HttpRequest request;
  if (!demo::ParseRequestHead(bytes.substr(0, headEnd), &request).ok()) return 0;
  Require(!request.method.empty() && !request.path.empty() && request.path[0] == '/');
  size_t length = 0;
  if (!demo::BodyLength(request, &length).ok()) return 0;
  Require(length <= demo::kMaxBodyBytes);
  request.body = bytes.substr(headEnd, length);

  const demo::RequestHandler handler(service.corpus, *service.index, "127.0.0.1:8642");
  CheckResponse(handler.Handle(request));
  (void)demo::DecodeForm(request.body);
  return 0;
}
