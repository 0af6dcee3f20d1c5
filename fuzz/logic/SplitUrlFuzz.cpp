// Fuzz target: arbitrary bytes as the address of a monitored result, split as the monitor
// does before it connects. Checked against a plain reading of the same rules: the part
// before "//" is the scheme (refused beyond 10 bytes), the host ends at the first '/', a
// colon in it starts the port (else 443 for an https scheme, any letter case, and 80 for
// every other), and the request path is the rest after that '/', with index.html when it
// names no file. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/Monitor.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  UrlParts parts;
  const bool usable = SplitUrl(url, parts);

  std::string text = url;
  for (char& c : text)
    if (c == '\\') c = '/';
  const size_t slashes = text.find("//");
  Require(usable == (slashes == std::string::npos || slashes <= 10));
  if (!usable) return 0;

  const std::string rest = slashes == std::string::npos ? text : text.substr(slashes + 2);
  const std::string scheme = slashes == std::string::npos ? "" : text.substr(0, slashes);
  Require(parts.scheme == scheme);
  std::string lower = scheme;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const size_t slash = rest.find('/');
  std::string path = rest;
  std::string host;
  uint16_t port = lower == "https:" || lower == "https" ? 443 : 80;
  if (slash != std::string::npos) {
    host = rest.substr(0, slash);
    path = rest.substr(slash + 1);
    if (const size_t colon = host.find(':'); colon != std::string::npos) {
      unsigned long value = 0;
      for (size_t i = colon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9' && value <= 65535; ++i)
        value = value * 10 + static_cast<unsigned long>(host[i] - '0');
      port = value > 65535 ? 0 : static_cast<uint16_t>(value);
      host.resize(colon);
    }
  }
  Require(parts.host == host);
  Require(parts.port == port);
  Require(!parts.file.empty() && parts.file.find('/') == std::string::npos);
  Require(parts.directory.empty() || parts.directory[0] == '/');
  const bool namesNoFile = path.empty() || path.back() == '/';
  Require(parts.RequestPath() == "/" + path + (namesNoFile ? "index.html" : ""));
  return 0;
}
