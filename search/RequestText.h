// The texts of the client's requests that come from the settings file: the User-Agent
// every request names (a search's, a monitored page's, a proxy's CONNECT) and the form of
// the request target when a gateway is set.
#pragma once

#include <string>

// "Mozilla 1.22 (compatible) Trawl Jr. 16 " followed by [Reg] RegEMail (default "None").
std::string BuildUserAgent();

// The text placed between the method and the path: empty, or "scheme://server" when
// [Gateway] Server is set; "/" is appended when path does not begin with one. Returns true
// when the gateway form is on.
bool RequestPrefix(std::string& prefix, const std::string& scheme, const std::string& server,
                   const std::string& path);
