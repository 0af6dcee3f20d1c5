// Fuzz target: arbitrary bytes as a fetched feed through the feed reader, and as a title
// through the title cleaning. What comes out must keep the reader's promises: a refused
// feed gives no link, a read one at most the links asked for, each with an address that
// fits the URL field and a title of at most 80 bytes with no blank at either end and no
// two blanks in a row. Any broken promise aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "results/ResultsSchema.h"
#include "search/FeedReader.h"

namespace {

constexpr long kMaxLinks = 8;

bool IsCleanTitle(const std::string& title) {
  if (title.size() > 80) return false;
  if (!title.empty() && (title.front() == ' ' || title.back() == ' ')) return false;
  return title.find("  ") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const FeedRead read = ReadFeed(text, size, "http://feeds.example/a/b/feed.xml", kMaxLinks);
  if (!read.error.empty() && (!read.links.empty() || read.tooLong != 0)) std::abort();
  if (static_cast<long>(read.links.size()) > kMaxLinks) std::abort();
  for (const FeedLink& link : read.links) {
    if (link.url.empty() || link.url.size() > static_cast<size_t>(results::kUrlWidth)) std::abort();
    if (!IsCleanTitle(link.title)) std::abort();
  }
  if (!IsCleanTitle(FeedTitle(std::string(text, size)))) std::abort();
  return 0;
}
