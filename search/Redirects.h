// Following the redirects of a search that asks for it: the address a saved response sends
// the search on to, how the next request is made (the method a browser would use), and
// the address of a request split into what the HTTP client is given.
#pragma once

#include <string>

// The most redirects one search follows; one more is an error.
constexpr int kMaxRedirects = 5;

// One request of a search: scheme ("http" or "https"), server ("host" or "host:port"),
// method, path with its query, and the form data of a POST.
struct SearchRequest {
  std::string scheme, server, method, path, post;
};

// The address the request asks for: scheme, "://", server and path ("http" when the
// scheme is neither http nor https).
std::string AddressOf(const SearchRequest& request);

// The redirect of the response saved in pagePath: true for a status 301, 302, 303, 307 or
// 308 with a Location, whose value goes to location; cut tells that the value was longer
// than a header line is kept (so it is not the address the server named).
bool RedirectOf(const std::string& pagePath, int& code, std::string& location, bool& cut);

// The request that follows a redirect with code to location (absolute, or relative to the
// address of request): false when the address is no http or https address with a host.
// 303 turns a request into a GET (a HEAD stays one), and so do 301 and 302 a POST, as
// browsers do; 307 and 308 keep the method and the form data.
bool FollowRedirect(const SearchRequest& request, int code, const std::string& location, SearchRequest& next);
