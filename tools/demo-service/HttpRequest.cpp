// Parsing request heads and form data for the demo search service.
#include "tools/demo-service/HttpRequest.h"

#include <strings.h>

#include <algorithm>

namespace demo {

namespace {

// Turns the raw bytes of a request into an HttpRequest, and form text into decoded name and value
// pairs. A caller runs FindHeadEnd on its growing buffer until it returns a length, hands exactly
// that many bytes to ParseRequestHead, then asks BodyLength how many body bytes follow. DecodeForm
// and FormValue work separately, on a query or body already at hand. The functions keep no state
// between calls; a failure comes back as a Status with a message, and something not found as 0 or
// nullptr.
bool IsTokenChar(unsigned char c) {
  // The characters of an HTTP token (method, header name).
  if (c <= 32 || c >= 127) return false;
  // Blank and tab are separators too, but the range check above has already refused them.
  static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
  for (const char* s = kSeparators; *s; ++s)
    if (c == static_cast<unsigned char>(*s)) return false;
  return true;
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoded bytes go straight to out and are not looked at again, so "%2B" gives a real plus sign
// and "%2541" gives "%41", not "A". A '%' too near the end to have two digits is copied as it
// stands.
std::string DecodeComponent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// The pointer reaches into headers, so it holds only until that vector changes. A repeated field
// shows just its first value here; BodyLength walks the list itself to notice repeats.
const std::string* HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
  return nullptr;
}

size_t FindHeadEnd(const std::string& bytes, size_t from) {
  // The end is LF [CR] LF: start up to two bytes early so one split across reads is found.
  for (size_t i = from > 2 ? from - 2 : 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    size_t j = i + 1;
    // The CR is optional. In "A\n\r\n" the LF at 1 is followed by a CR at 2 and an LF at 3, so the
    // result is 4. If the bytes stop after the CR, nothing matches and the caller must read more.
    if (j < bytes.size() && bytes[j] == '\r') ++j;
    if (j < bytes.size() && bytes[j] == '\n') return j + 1;
  }
  return 0;
}

// Header fields are appended, so request must come in without any; a reused one would keep its old
// fields.
Status ParseRequestHead(const std::string& head, HttpRequest* request) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t end = head.find('\n', pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // The trailing empty lines, the head's terminator among them, are gone by now; a head made of
  // nothing else has no request line.
  if (lines.empty()) return Status::Error("empty request");

  // Request line: METHOD SP TARGET SP HTTP/d.d
  const std::string& first = lines[0];
  const size_t space1 = first.find(' ');
  // Without the npos check, space1 + 1 would wrap to 0 and the search would start over at the
  // beginning of the line.
  const size_t space2 = space1 == std::string::npos ? std::string::npos : first.find(' ', space1 + 1);
  if (space2 == std::string::npos || first.find(' ', space2 + 1) != std::string::npos)
    return Status::Error("the request line must be METHOD TARGET HTTP/VERSION");
  request->method = first.substr(0, space1);
  request->target = first.substr(space1 + 1, space2 - space1 - 1);
  const std::string version = first.substr(space2 + 1);
  if (request->method.empty()) return Status::Error("the request line has no method");
  for (unsigned char c : request->method)
    if (!IsTokenChar(c)) return Status::Error("the method holds a character that is not allowed");
  // Exactly one digit on each side of the dot, and "HTTP/" in capitals; the digits themselves are
  // not restricted.
  if (version.size() != 8 || version.compare(0, 5, "HTTP/") != 0 || version[5] < '0' || version[5] > '9' ||
      version[6] != '.' || version[7] < '0' || version[7] > '9')
    return Status::Error("the request line does not end in HTTP/VERSION");
  if (request->target.empty()) return Status::Error("the request has no target");
  for (unsigned char c : request->target)
    if (c <= 32 || c == 127) return Status::Error("the request target holds a control character");

  std::string rest = request->target;
  if (strncasecmp(rest.c_str(), "http://", 7) == 0) {
    // Absolute form, as sent to a gateway: http://authority/path?query
    const size_t slash = rest.find('/', 7);
    const size_t question = rest.find('?', 7);
    // npos is the largest size_t, so min picks whichever mark comes first and stays npos only when
    // both are absent.
    const size_t authorityEnd = std::min(slash, question);
    request->authority =
        rest.substr(7, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 7);
    rest = authorityEnd == std::string::npos ? "/" : rest.substr(authorityEnd);
    if (rest[0] == '?') rest = "/" + rest;
  } else if (rest[0] != '/') {
    return Status::Error("the request target must begin with '/' or http://");
  }
  // Split at the first '?' only: "/a?b?c" gives the path "/a" and the query "b?c". Neither part is
  // percent-decoded here.
  const size_t question = rest.find('?');
  request->path = rest.substr(0, question);
  request->query = question == std::string::npos ? std::string() : rest.substr(question + 1);

  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.empty()) return Status::Error("an empty line inside the header block");
    if (line[0] == ' ' || line[0] == '\t') {
      // A folded continuation of the field before it.
      if (request->headers.empty()) return Status::Error("the header block begins with a continuation line");
      request->headers.back().second += " " + Trim(line);
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
      return Status::Error("the header line '" + line.substr(0, 60) + "' has no name and colon");
    // A blank before the colon, as in "Host : h", is refused here because a blank is no token
    // character.
    for (size_t c = 0; c < colon; ++c)
      if (!IsTokenChar(static_cast<unsigned char>(line[c])))
        return Status::Error("the header name '" + line.substr(0, std::min<size_t>(colon, 60)) +
                             "' holds a character that is not allowed");
    request->headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  }
  return Status::Ok();
}

Status BodyLength(const HttpRequest& request, size_t* length) {
  *length = 0;
  const std::string* value = nullptr;
  for (const auto& [key, text] : request.headers) {
    if (strcasecmp(key.c_str(), "Content-Length") != 0) continue;
    // Two lengths leave the end of the body in doubt (one reader may take one, a proxy
    // the other), so neither is believed.
    if (value != nullptr) return Status::Error("the request has more than one Content-Length");
    value = &text;
  }
  if (value == nullptr) return Status::Ok();
  // Nine digits at most keep the sum below within 999999999, which cannot overflow even a 32-bit
  // size_t.
  if (value->empty() || value->size() > 9)
    return Status::Error("Content-Length is not a number the service accepts");
  size_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return Status::Error("Content-Length is not a decimal number");
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  if (n > kMaxBodyBytes) return Status::Error("the request body is larger than 64 KB");
  *length = n;
  return Status::Ok();
}

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t pos = 0;
  // The <= lets empty text and text ending in '&' run one last round, whose empty piece is
  // skipped; end + 1 then passes the size and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('&', pos);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(pos, end - pos);
    if (!piece.empty()) {
      // Pieces are split before they are decoded, so an encoded '&' or '=' stays part of its
      // value: "a=x%26y" gives "x&y". Only the first '=' divides, so "a=b=c" has the value "b=c".
      const size_t equals = piece.find('=');
      if (equals == std::string::npos)
        fields.emplace_back(DecodeComponent(piece), std::string());
      else
        fields.emplace_back(DecodeComponent(piece.substr(0, equals)),
                            DecodeComponent(piece.substr(equals + 1)));
    }
    pos = end + 1;
  }
  return fields;
}

const std::string* FormValue(const std::vector<std::pair<std::string, std::string>>& fields,
                             const std::string& name) {
  // Overwritten on each match, so the last field wins. The result points into fields, which must
  // outlive it.
  const std::string* found = nullptr;
  for (const auto& [key, value] : fields)
    if (key == name) found = &value;
  return found;
}

}  // namespace demo
