// Redirects: the Location of a saved response, resolved with libxml2's URI functions
// against the address that was asked for, and the request made from it.
#include "search/Redirects.h"

#include <libxml/uri.h>

#include "platform/Utf8.h"
#include "search/HttpResponse.h"
#include "search/Monitor.h"
#include "search/SecureConnection.h"

namespace {

bool IsRedirectCode(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Splits an absolute http or https address into the parts of a request; false for any
// other address or one without a host. User information before an "@" is dropped (never
// sent), and so is a fragment.
bool SplitAddress(const std::string& address, SearchRequest& request) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return false;
  const std::string scheme = address.substr(0, colon);
  if (!platform::EqualsIgnoringCase(scheme, "http") && !platform::EqualsIgnoringCase(scheme, "https"))
    return false;
  const size_t hostStart = colon + 3;
  size_t hostEnd = address.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = address.size();
  std::string server = address.substr(hostStart, hostEnd - hostStart);
  const size_t at = server.rfind('@');
  if (at != std::string::npos) server.erase(0, at + 1);
  if (server.empty() || server[0] == ':') return false;
  std::string path = address.substr(hostEnd);
  const size_t fragment = path.find('#');
  if (fragment != std::string::npos) path.resize(fragment);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  request.scheme = IsSecureScheme(scheme) ? "https" : "http";
  request.server = server;
  request.path = path;
  return true;
}

}  // namespace

std::string AddressOf(const SearchRequest& request) {
  const std::string scheme = IsSecureScheme(request.scheme) ? "https" : "http";
  const std::string path =
      !request.path.empty() && request.path[0] == '/' ? request.path : "/" + request.path;
  return scheme + "://" + request.server + path;
}

bool RedirectOf(const std::string& pagePath, int& code, std::string& location, bool& cut) {
  const ResponseHead head = ReadResponseHead(pagePath);
  code = StatusCodeOf(head.statusLine);
  if (!IsRedirectCode(code) || head.location.empty()) return false;
  location = head.location;
  cut = head.locationCut;
  return true;
}

bool FollowRedirect(const SearchRequest& request, int code, const std::string& location,
                    SearchRequest& next) {
  const std::string base = AddressOf(request);
  xmlChar* resolved = xmlBuildURI(BAD_CAST location.c_str(), BAD_CAST base.c_str());
  const std::string address = resolved ? reinterpret_cast<const char*>(resolved) : location;
  xmlFree(resolved);
  next = SearchRequest();
  if (!SplitAddress(address, next)) return false;
  const bool keepMethod =
      code == 307 || code == 308 || request.method == "HEAD" || (code != 303 && request.method != "POST");
  next.method = keepMethod ? request.method : "GET";
  if (keepMethod) next.post = request.post;
  return true;
}
