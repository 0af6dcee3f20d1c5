// The address of a web search: a template such as https://host/search?q=%s that the
// keywords are put into, read into the parts a search definition keeps (Scheme, Server,
// URL), and the encoding of the keywords for the part of the address they land in.
#pragma once

#include <string>
#include <string_view>

namespace websearch {

// Longest Server and URL a search definition holds.
constexpr size_t kServerMax = 127;
constexpr size_t kUrlMax = 254;

// Where the keywords go in a template.
enum class KeywordsPlace {
  kNone,   // an address with no %s: taken as it stands
  kPath,   // %s before the '?'
  kQuery,  // %s after it
};

// A template as read: everything the address says, checked.
struct AddressTemplate {
  std::string scheme;  // "http" or "https", lower case
  std::string server;  // host, or host:port when the address names a port
  // The path and query, escapes as they will be sent; the one %s left in place (its
  // position is keywordsAt). A fragment ("#...") is not part of it: it is never sent.
  std::string url;
  KeywordsPlace place = KeywordsPlace::kNone;
  size_t keywordsAt = std::string::npos;  // where %s stands in url
};

// Reads text (http or https, host and optional :port, then path and query) into parsed.
// In the path and query, %s marks where the keywords go, %% is a % character (sent as %25),
// % and two hex digits is kept as it is, and bytes above 127 are escaped; any other %,
// a blank, a control byte, a user name or password before the host, or a host that is not
// made of letters, digits, '-', '.' and '_' is refused. keywordsRequired: exactly one %s
// (a configured service); otherwise one or none (an address typed by hand). Returns ""
// when text is good, else why it is not, as a sentence for the person to read ("it holds
// a % that ...").
std::string ReadAddressTemplate(std::string_view text, bool keywordsRequired, AddressTemplate& parsed);

// The keywords encoded for the query: each blank becomes '+', the unreserved bytes
// (letters, digits, '-', '.', '_', '~') stay, and every other byte becomes %XX.
std::string EncodeForQuery(std::string_view keywords);
// The keywords encoded for the path: each blank becomes %20, the unreserved bytes stay,
// and every other byte becomes %XX.
std::string EncodeForPath(std::string_view keywords);

// The template's path and query with the keywords in place of %s, encoded for where the
// %s stands; the template's url unchanged when it has none.
std::string FillAddressTemplate(const AddressTemplate& parsed, std::string_view keywords);

}  // namespace websearch
