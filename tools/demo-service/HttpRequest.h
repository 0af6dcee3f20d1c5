// One HTTP/1.0 or HTTP/1.1 request as the demo search service reads it: the request line,
// the header fields and the body, and the form fields of a query or a POST body.
// Line ends may be CR LF or a bare LF (some clients send bare LF).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo-service/Status.h"

namespace demo {

// Caps on what one request may hold; beyond them the request is refused.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct HttpRequest {
  std::string method;     // as sent, e.g. "GET"
  std::string target;     // as sent, e.g. "/cgi-bin/WebQuery?x=1" or "http://h/p"
  std::string path;       // the target's path, e.g. "/cgi-bin/WebQuery"
  std::string query;      // the text after '?', empty when none
  std::string authority;  // host[:port] of an absolute target, empty otherwise
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;

  // The value of the first header named name (letter case ignored), or nullptr.
  const std::string* Header(const std::string& name) const;
};

// The length of the head (request line and header fields, through the empty line that
// ends them) at the start of bytes, or 0 when the empty line has not arrived yet. from
// says where to resume looking: bytes before it were looked at by an earlier call.
size_t FindHeadEnd(const std::string& bytes, size_t from = 0);

// Parses a complete head (as FindHeadEnd measured it) into request, leaving its body
// empty. On failure returns an error saying what is malformed; request is then partly
// filled and must not be used.
Status ParseRequestHead(const std::string& head, HttpRequest* request);

// The body length the head announces: 0 without Content-Length; an error when the value
// is not a decimal number or exceeds kMaxBodyBytes, or when the head holds more than one
// Content-Length field.
Status BodyLength(const HttpRequest& request, size_t* length);

// Form fields of "a=1&b=x+y%21": '+' becomes a blank and %XX the byte XX in names and
// values; a '%' not followed by two hex digits stays as it is; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text);

// The value of the last field named name (exact match), or nullptr.
const std::string* FormValue(const std::vector<std::pair<std::string, std::string>>& fields,
                             const std::string& name);

}  // namespace demo
