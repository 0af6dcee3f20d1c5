// The User-Agent and the gateway prefix of the client's requests, read from the settings file
// at every request.
#include "search/RequestText.h"

#include "platform/SettingsFile.h"

namespace {

const char kProductToken[] = "Trawl Jr. 16";

}  // namespace

std::string BuildUserAgent() {
  std::string email = ReadSetting(platform::settings::kRegEMail);
  return std::string("Mozilla 1.22 (compatible) ") + kProductToken + " " + email;
}

bool RequestPrefix(std::string& prefix, const std::string& scheme, const std::string& server,
                   const std::string& path) {
  bool gateway = !ReadSetting(platform::settings::kGatewayServer).empty();
  prefix = gateway ? scheme + "://" + server : std::string();
  if (path.empty() || path[0] != '/') prefix += "/";
  return gateway;
}
