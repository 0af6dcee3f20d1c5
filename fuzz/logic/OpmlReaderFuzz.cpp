// Fuzz target: arbitrary bytes as a subscription list, read as File > Import Subscriptions
// reads one, and every feed's address split into the keys of its search. A list is either
// refused with a reason and no group, or gives groups that each have a title and feeds;
// titles stay on one line, addresses are trimmed, and an address taken for a search has
// an http or https scheme, a host without a user, and a path and query of printable ASCII
// that fit the URL key. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/OpmlReader.h"
#include "app/SubscriptionImport.h"
#include "project/CSearch.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool OnOneLine(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const OpmlList list = ParseOpml(bytes, "fuzz");
  Require(list.error.empty() != list.groups.empty());
  for (const OpmlGroup& group : list.groups) {
    Require(!group.title.empty() && OnOneLine(group.title));
    Require(!group.feeds.empty());
    for (const OpmlFeed& feed : group.feeds) {
      Require(OnOneLine(feed.title));
      Require(!feed.address.empty());
      for (char end : {feed.address.front(), feed.address.back()})
        Require(end != ' ' && end != '\t' && end != '\r' && end != '\n');
      std::string why;
      const std::optional<FeedAddress> address = SplitFeedAddress(feed.address, why);
      Require(address.has_value() == why.empty());
      if (!address) continue;
      Require(address->scheme == "http" || address->scheme == "https");
      Require(!address->server.empty() && address->server.size() <= kMaxServer);
      Require(address->server.find('@') == std::string::npos);
      Require(!address->url.empty() && address->url.front() == '/' && address->url.size() <= kMaxUrl);
      for (char c : address->url)
        Require(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F);
    }
  }
  return 0;
}
