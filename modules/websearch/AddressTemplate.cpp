// Reading a web search's address template and encoding keywords into it.
#include "modules/websearch/AddressTemplate.h"

#include <cstdio>

#include "platform/Utf8.h"

namespace websearch {

namespace {

// ASCII only, whatever the locale the program runs in says of bytes above 127.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsUnreserved(char c) { return IsLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// With no '%', ':' or '[' among these, a host with escapes, a bracketed IPv6 address and a name
// with bytes above 127 are all refused.
bool IsHostByte(char c) { return IsLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; }

std::string Escape(unsigned char byte) {
  // Room for '%', two hex digits and the terminating zero. The byte is unsigned, so it never
  // prints as more than two digits.
  char escape[4];
  std::snprintf(escape, sizeof escape, "%%%02X", byte);
  return escape;
}

// Only the blank is encoded differently in query and path, so the caller passes its replacement.
// With "+", the keywords "a b+c" become "a+b%2Bc": a typed plus is escaped and cannot be read back
// as a blank.
std::string Encode(std::string_view keywords, const char* blank) {
  std::string encoded;
  for (char c : keywords) {
    if (c == ' ')
      encoded += blank;
    else if (IsUnreserved(c))
      encoded += c;
    else
      encoded += Escape(static_cast<unsigned char>(c));
  }
  return encoded;
}

// Checks the host and port of the address; "" when they are good.
std::string ReadServer(std::string_view authority, AddressTemplate& parsed) {
  // Tested before the host's bytes, so the person reads this reason and not one about a stray '%'.
  if (authority.find("%s") != std::string_view::npos)
    return "its %s is in the host, not in the path or query";
  if (authority.find('@') != std::string_view::npos)
    return "it names a user or password before the host, which would be kept and sent in the clear";
  // The first colon splits host from port; a second one lands in the port and is refused there as
  // a non-digit. Without a colon, npos makes the host the whole authority.
  const size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return "it names no host";
  for (char c : host)
    if (!IsHostByte(c)) return "its host holds '" + std::string(1, c) + "'";
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    long number = 0;
    for (char c : port) {
      // Stopping once number has passed 65535 keeps a long run of digits from overflowing it.
      // 65536 itself gets through the loop and is caught by the range test below.
      if (!IsDigit(c) || number > 65535) return "its port is not a number";
      number = number * 10 + (c - '0');
    }
    if (port.empty() || number < 1 || number > 65535) return "its port is not a number from 1 to 65535";
  }
  // The limit covers host and port together, because server keeps them as one text.
  if (authority.size() > kServerMax)
    return "its host is " + std::to_string(authority.size()) + " bytes long, more than " +
           std::to_string(kServerMax);
  parsed.server = std::string(authority);
  return "";
}

}  // namespace

std::string EncodeForQuery(std::string_view keywords) { return Encode(keywords, "+"); }

std::string EncodeForPath(std::string_view keywords) { return Encode(keywords, "%20"); }

// Checks the text from left to right and returns at the first problem. parsed is filled along the
// way, so after a refusal it may hold a scheme or server without a url; use it only when the
// result is "". The length of url is not compared with kUrlMax here.
std::string ReadAddressTemplate(std::string_view text, bool keywordsRequired, AddressTemplate& parsed) {
  parsed = AddressTemplate();
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f) return "it holds a blank or a control character";
  }
  const size_t schemeEnd = text.find("://");
  // Without "://" the scheme is empty and refused just below, before schemeEnd + 3 could be worked
  // out from npos.
  const std::string scheme =
      schemeEnd == std::string_view::npos ? "" : std::string(text.substr(0, schemeEnd));
  if (!platform::EqualsIgnoringCase(scheme, "http") && !platform::EqualsIgnoringCase(scheme, "https"))
    return "it does not begin with http:// or https://";
  parsed.scheme = platform::EqualsIgnoringCase(scheme, "http") ? "http" : "https";

  const std::string_view afterScheme = text.substr(schemeEnd + 3);
  const size_t authorityEnd = afterScheme.find_first_of("/?#");
  std::string problem = ReadServer(afterScheme.substr(0, authorityEnd), parsed);
  if (!problem.empty()) return problem;

  // The fragment stays with the browser; the server never sees it.
  std::string_view rest = authorityEnd == std::string_view::npos ? "" : afterScheme.substr(authorityEnd);
  rest = rest.substr(0, rest.find('#'));
  std::string url = rest.empty() || rest[0] != '/' ? "/" : "";
  bool inQuery = false;
  int placeholders = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '?') inQuery = true;
    // Escaping makes url longer than the text read so far, which is why keywordsAt is taken from
    // url.size() and not from i.
    if (static_cast<unsigned char>(c) >= 0x80) {
      url += Escape(static_cast<unsigned char>(c));
      continue;
    }
    if (c != '%') {
      url += c;
      continue;
    }
    // A '%' at the very end gets '\0' here, which fits none of the accepted forms and is refused.
    const char next = i + 1 < rest.size() ? rest[i + 1] : '\0';
    if (next == 's') {
      if (++placeholders > 1) return "it holds more than one %s";
      parsed.place = inQuery ? KeywordsPlace::kQuery : KeywordsPlace::kPath;
      parsed.keywordsAt = url.size();
      url += "%s";
      ++i;
    } else if (next == '%') {
      // Both characters are consumed, so "%%20" becomes "%2520", a literal "%20", and not an
      // escaped blank.
      url += "%25";
      ++i;
    } else if (IsHex(next) && i + 2 < rest.size() && IsHex(rest[i + 2])) {
      url += rest.substr(i, 3);
      i += 2;
    } else {
      return "it holds a % that is neither %s, %% nor % and two hex digits";
    }
  }
  if (keywordsRequired && placeholders == 0) return "it has no %s where the keywords go";
  parsed.url = url;
  return "";
}

std::string FillAddressTemplate(const AddressTemplate& parsed, std::string_view keywords) {
  if (parsed.place == KeywordsPlace::kNone) return parsed.url;
  const std::string encoded =
      parsed.place == KeywordsPlace::kQuery ? EncodeForQuery(keywords) : EncodeForPath(keywords);
  // Splices by position, stepping over the two bytes of "%s". With url "/search?q=%s" and
  // keywordsAt 10, the keywords "a b&c" give "/search?q=a+b%26c".
  return parsed.url.substr(0, parsed.keywordsAt) + encoded + parsed.url.substr(parsed.keywordsAt + 2);
}

}  // namespace websearch
