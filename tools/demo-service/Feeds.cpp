// Building the Atom and RSS 2.0 feeds of the demo search service.
#include "tools/demo-service/Feeds.h"

#include <algorithm>

#include "tools/demo-service/Pages.h"

namespace demo {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] that XML may hold, 0 when
// there is none.
size_t XmlCharLength(std::string_view text, size_t at) {
  // The byte is read as unsigned because the range tests below would fail on a signed char, where
  // bytes from 0x80 up are negative.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // This comes before the loop so that a sequence cut off by the end of text is refused instead of
  // read past the end.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits. For E2 82 AC the lead gives 2, then (2 << 6) | 0x02 =
    // 0x82, then (0x82 << 6) | 0x2C = 0x20AC, the euro sign.
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length: the smallest code that needs that many bytes. C0 80 decodes to 0, below
  // 0x80, so this overlong form is refused.
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool usable = code >= kLeast[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                      code != 0xFFFE && code != 0xFFFF;
  return usable ? length : 0;
}

// The query is encoded here but the result is not yet escaped for XML; both feeds pass it through
// EscapeXml.
std::string FeedSearchLink(const std::string& host, const std::string& text) {
  return "http://" + host + "/search?q=" + EncodeFormValue(text);
}

std::string FeedTitle(const std::string& text) { return "Demo Search: " + text; }

// Reads the first count hits, so count must not exceed hits.size(). The result is never below 0,
// which is also what an empty range gives.
int64_t Newest(const std::vector<Hit>& hits, size_t count) {
  int64_t newest = 0;
  for (size_t k = 0; k < count; ++k) newest = std::max(newest, hits[k].document->modified);
  return newest;
}

}  // namespace

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = XmlCharLength(text, at);
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    if (text[at] == '\'')
      out += "&apos;";
    else if (length == 1)
      out += EscapeHtml(text.substr(at, 1));  // &, <, > and "
    else
      out.append(text, at, length);
    at += length;
  }
  return out;
}

std::string AtomFeed(const std::string& host, const std::string& text, const std::vector<std::string>& words,
                     const std::vector<Hit>& hits) {
  // Takes hits from the front in the order given, so the caller's ranking decides which ones a
  // long result keeps.
  const size_t count = std::min(hits.size(), kHitsPerFeed);
  // Serves as both the feed's id and its self link. It depends only on host and text, so repeating
  // a query through the same host yields the same id and a feed reader sees one feed.
  const std::string self = "http://" + host + "/feed/atom?q=" + EncodeFormValue(text);
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  feed += "  <title>" + EscapeXml(FeedTitle(text)) + "</title>\n";
  feed += "  <id>" + EscapeXml(self) + "</id>\n";
  feed += "  <link rel=\"self\" type=\"application/atom+xml\" href=\"" + EscapeXml(self) + "\"/>\n";
  feed += "  <link rel=\"alternate\" type=\"text/html\" href=\"" + EscapeXml(FeedSearchLink(host, text)) +
          "\"/>\n";
  // Atom requires this element even in a feed without entries; with no hits it reads
  // 1970-01-01T00:00:00Z.
  feed += "  <updated>" + FormatIsoTime(Newest(hits, count)) + "</updated>\n";
  feed += "  <author><name>Demo Search</name></author>\n";
  for (size_t k = 0; k < count; ++k) {
    const Document& document = *hits[k].document;
    const std::string address = DocumentAddress(host, document.number);
    feed += "  <entry>\n";
    feed += "    <title type=\"text\">" + EscapeXml(document.title) + "</title>\n";
    feed += "    <link rel=\"alternate\" type=\"text/html\" href=\"" + EscapeXml(address) + "\"/>\n";
    feed += "    <id>" + EscapeXml(address) + "</id>\n";
    feed += "    <updated>" + FormatIsoTime(document.modified) + "</updated>\n";
    // Escaping comes after the cut to about 160 bytes, so an entity is never split; the escaped
    // summary can be longer than that.
    feed += "    <summary type=\"text\">" + EscapeXml(Excerpt(document, words, 160)) + "</summary>\n";
    feed += "  </entry>\n";
  }
  feed += "</feed>\n";
  return feed;
}

std::string RssFeed(const std::string& host, const std::string& text, const std::vector<std::string>& words,
                    const std::vector<Hit>& hits) {
  const size_t count = std::min(hits.size(), kHitsPerFeed);
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n";
  feed += "  <title>" + EscapeXml(FeedTitle(text)) + "</title>\n";
  feed += "  <link>" + EscapeXml(FeedSearchLink(host, text)) + "</link>\n";
  feed += "  <description>" + EscapeXml("Documents of the demo search service that hold: " + text) +
          "</description>\n";
  // Left out when there are no hits, since RSS does not require it and Newest would give 1970.
  if (count > 0) feed += "  <lastBuildDate>" + FormatHttpDate(Newest(hits, count)) + "</lastBuildDate>\n";
  for (size_t k = 0; k < count; ++k) {
    const Document& document = *hits[k].document;
    const std::string address = DocumentAddress(host, document.number);
    feed += "  <item>\n";
    feed += "    <title>" + EscapeXml(document.title) + "</title>\n";
    feed += "    <link>" + EscapeXml(address) + "</link>\n";
    // The guid is the document's address, which isPermaLink tells readers they may open. It
    // depends on host, so the same document reached through another host name counts as a new
    // item.
    feed += "    <guid isPermaLink=\"true\">" + EscapeXml(address) + "</guid>\n";
    feed += "    <pubDate>" + FormatHttpDate(document.modified) + "</pubDate>\n";
    feed += "    <description>" + EscapeXml(Excerpt(document, words, 160)) + "</description>\n";
    feed += "  </item>\n";
  }
  feed += "</channel>\n</rss>\n";
  return feed;
}

}  // namespace demo
