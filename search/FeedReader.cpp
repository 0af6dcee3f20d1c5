// The feed reader: libxml2's streaming reader over the feed's bytes, the items and entries
// picked out of its nodes, their titles cleaned and their links resolved, and the links
// recorded as a page's are.
#include "search/FeedReader.h"

#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/ResultsSchema.h"
#include "search/HttpResponse.h"
#include "search/LibxmlErrors.h"
#include "search/LinkScanner.h"
#include "search/Log.h"
#include "search/Monitor.h"
#include "search/RunContext.h"

namespace {

constexpr size_t kTitleRoom = 80;
// The most bytes kept of an item's title and of its address as the feed writes them: a
// title is cut to its room anyway, and no address of the URL field's width is longer.
constexpr size_t kRawTitleRoom = 16 * 1024;
constexpr size_t kRawUrlRoom = 4096;
// How many nodes are read between two questions whether to go on.
constexpr int kNodesPerTurn = 256;

// Never a DTD loaded, never the network, entities left as references (no substitution),
// libxml2's size limits kept (no XML_PARSE_HUGE).
constexpr int kReaderOptions = XML_PARSE_NONET;

constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kRss10Ns = "http://purl.org/rss/1.0/";
constexpr std::string_view kRss090Ns = "http://my.netscape.com/rdf/simple/0.9/";
constexpr std::string_view kAtomNs = "http://www.w3.org/2005/Atom";
constexpr std::string_view kAtom03Ns = "http://purl.org/atom/ns#";

std::string_view View(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// An xmlChar string that libxml2 made for us, freed with it.
struct XmlText {
  explicit XmlText(xmlChar* text) : m_text(text) {}
  ~XmlText() { xmlFree(m_text); }
  XmlText(const XmlText&) = delete;
  XmlText& operator=(const XmlText&) = delete;
  const xmlChar* get() const { return m_text; }
  std::string_view view() const { return View(m_text); }

 private:
  xmlChar* m_text;
};

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view TrimXml(std::string_view text) {
  while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Where a tag begins: "<" before a letter, "/", "!" or "?"; a lone "<" is text.
bool BeginsTag(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return false;
  const unsigned char next = static_cast<unsigned char>(text[at + 1]);
  return (next | 0x20) >= 'a' && (next | 0x20) <= 'z' ? true : next == '/' || next == '!' || next == '?';
}

// The character reference at text (which begins with "&"), any of HTML's named ones among
// them: its length, and what it stands for appended to out; 0 when it is none.
size_t DecodeReference(std::string_view text, std::string& out) {
  char bytes[8];
  size_t written = 0;
  if (const size_t used = ReadCharacterReference(text, bytes, &written)) {
    out.append(bytes, written);
    return used;
  }
  // A name is short: the search for its end goes no further (a title of many '&' and no
  // ';' would otherwise be searched to its end for each of them).
  const size_t semicolon = text.substr(0, 33).find(';');
  if (semicolon == std::string_view::npos || semicolon < 2 || semicolon > 32) return 0;
  const std::string name(text.substr(1, semicolon - 1));
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
  if (!entity) return 0;
  const int length = xmlCopyCharMultiByte(reinterpret_cast<xmlChar*>(bytes), static_cast<int>(entity->value));
  if (length <= 0) return 0;
  out.append(bytes, static_cast<size_t>(length));
  return semicolon + 1;
}

// Which kind of feed the document is, told by its root element.
enum class Kind { kRss, kRdf, kAtom };

enum class Field { kNone, kTitle, kLink, kGuid };

// One item or entry while its children are read.
struct Item {
  std::string title, link, guid, about;
  bool guidIsPermalink = false;
  bool linkTooLong = false;
  bool haveAlternate = false;  // Atom: the entry's link is taken
};

// Reads the nodes of one feed and collects its links.
class FeedParser {
 public:
  FeedParser(xmlTextReaderPtr reader, long maxLinks, const std::function<bool()>& keepGoing)
      : m_reader(reader), m_maxLinks(maxLinks), m_keepGoing(keepGoing) {
    xmlTextReaderSetStructuredErrorHandler(reader, &FeedParser::OnError, this);
  }

  FeedRead Read() {
    // Failures libxml2 reports outside the reader come here too while the feed is read.
    LibxmlErrorScope errors(this, &FeedParser::OnGenericError, &FeedParser::OnError);
    return ReadNodes();
  }

 private:
  FeedRead ReadNodes() {
    int nodes = 0;
    int status;
    while ((status = xmlTextReaderRead(m_reader)) == 1) {
      if (++nodes == kNodesPerTurn) {
        nodes = 0;
        if (m_keepGoing && !m_keepGoing()) {
          FeedRead stopped;
          stopped.stopped = true;
          return stopped;
        }
      }
      if (!Node()) break;
    }
    if (m_result.error.empty() && status < 0)
      m_result.error = m_parseError.empty() ? "not XML" : m_parseError;
    if (m_result.error.empty() && !m_kind) m_result.error = "no root element";
    if (!m_result.error.empty()) {
      FeedRead refused;
      refused.error = m_result.error;
      return refused;
    }
    return std::move(m_result);
  }

  static void OnError(void* self, xmlErrorPtr error) {
    auto* parser = static_cast<FeedParser*>(self);
    if (!error || error->level < XML_ERR_ERROR || !parser->m_parseError.empty()) return;
    std::string message = error->message ? error->message : "error";
    while (!message.empty() && IsXmlBlank(message.back())) message.pop_back();
    parser->m_parseError = "not well-formed XML" +
                           (error->line > 0 ? " at line " + std::to_string(error->line) : std::string()) +
                           ": " + message;
  }

  // A message libxml2 writes without an error record ("xmlParseChunk: encoder error").
  static void OnGenericError(void* self, const char* format, ...) {
    auto* parser = static_cast<FeedParser*>(self);
    if (!parser->m_parseError.empty()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string message = text;
    while (!message.empty() && IsXmlBlank(message.back())) message.pop_back();
    parser->m_parseError = "not readable XML: " + message;
  }

  // One node; false when the document is refused.
  bool Node() {
    const int type = xmlTextReaderNodeType(m_reader);
    switch (type) {
      case XML_READER_TYPE_ELEMENT:
        return Element();
      case XML_READER_TYPE_END_ELEMENT:
        EndElement(xmlTextReaderDepth(m_reader));
        return true;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (m_field != Field::kNone) AddText(View(xmlTextReaderConstValue(m_reader)));
        return true;
      default:
        return true;
    }
  }

  bool Element() {
    const std::string_view name = View(xmlTextReaderConstLocalName(m_reader));
    const std::string_view ns = View(xmlTextReaderConstNamespaceUri(m_reader));
    const int depth = xmlTextReaderDepth(m_reader);
    const bool empty = xmlTextReaderIsEmptyElement(m_reader) == 1;
    if (!m_kind) return Root(name, ns);
    if (m_itemDepth < 0) {
      if (IsItem(name, ns)) BeginItem(ns, depth, empty);
      return true;
    }
    if (depth != m_itemDepth + 1 || m_field != Field::kNone || ns != m_itemNs) return true;
    if (name == "title") {
      m_item.title.clear();
      Open(Field::kTitle, depth, empty);
    } else if (name == "link") {
      if (*m_kind == Kind::kAtom)
        AtomLink();
      else
        Open(Field::kLink, depth, empty);
    } else if (name == "guid" && *m_kind == Kind::kRss) {
      XmlText permalink(xmlTextReaderGetAttribute(m_reader, BAD_CAST "isPermaLink"));
      m_item.guidIsPermalink = !permalink.get() || TrimXml(permalink.view()) == "true";
      Open(Field::kGuid, depth, empty);
    }
    return true;
  }

  // The root element tells the kind of feed; anything else is refused, as is a document
  // type that declares entities of its own (the way of the entity expansion attacks).
  bool Root(std::string_view name, std::string_view ns) {
    xmlNodePtr node = xmlTextReaderCurrentNode(m_reader);
    xmlDtdPtr dtd = node && node->doc ? node->doc->intSubset : nullptr;
    if (dtd && ((dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
                (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0))) {
      m_result.error = "its document type declares entities";
      return false;
    }
    if (name == "rss" && ns.empty())
      m_kind = Kind::kRss;
    else if (name == "RDF" && ns == kRdfNs)
      m_kind = Kind::kRdf;
    else if (name == "feed" && (ns == kAtomNs || ns == kAtom03Ns))
      m_kind = Kind::kAtom;
    else {
      m_result.error = "the document is " + std::string(name.empty() ? "empty" : name) + ", not RSS or Atom";
      return false;
    }
    return true;
  }

  bool IsItem(std::string_view name, std::string_view ns) const {
    switch (*m_kind) {
      case Kind::kRss:
        return name == "item" && ns.empty();
      case Kind::kRdf:
        return name == "item" && (ns == kRss10Ns || ns == kRss090Ns);
      case Kind::kAtom:
        return name == "entry" && (ns == kAtomNs || ns == kAtom03Ns);
    }
    return false;
  }

  void BeginItem(std::string_view ns, int depth, bool empty) {
    m_item = Item();
    m_itemNs.assign(ns);
    if (*m_kind == Kind::kRdf) {
      XmlText about(xmlTextReaderGetAttributeNs(m_reader, BAD_CAST "about", BAD_CAST kRdfNs.data()));
      m_item.about.assign(TrimXml(about.view()));
    }
    m_itemDepth = depth;
    if (empty) EndItem();
  }

  void Open(Field field, int depth, bool empty) {
    if (empty) return;
    m_field = field;
    m_fieldDepth = depth;
    if (field == Field::kLink) m_item.link.clear();
    if (field == Field::kGuid) m_item.guid.clear();
  }

  // An Atom link: the first whose rel is "alternate" or missing, resolved against the
  // xml:base in force (the link's own, its ancestors', the feed's address).
  void AtomLink() {
    if (m_item.haveAlternate) return;
    XmlText rel(xmlTextReaderGetAttribute(m_reader, BAD_CAST "rel"));
    if (rel.get() && TrimXml(rel.view()) != "alternate") return;
    XmlText href(xmlTextReaderGetAttribute(m_reader, BAD_CAST "href"));
    if (!href.get()) return;
    m_item.haveAlternate = true;
    const std::string written(TrimXml(href.view()));
    XmlText base(xmlTextReaderBaseUri(m_reader));
    XmlText resolved(xmlBuildURI(BAD_CAST written.c_str(), base.get()));
    m_item.link = resolved.get() ? std::string(resolved.view()) : written;
    m_item.linkTooLong = m_item.link.size() > kRawUrlRoom;
  }

  void AddText(std::string_view text) {
    std::string* target = m_field == Field::kTitle  ? &m_item.title
                          : m_field == Field::kLink ? &m_item.link
                                                    : &m_item.guid;
    const size_t room = m_field == Field::kTitle ? kRawTitleRoom : kRawUrlRoom;
    if (target->size() + text.size() > room) {
      if (m_field != Field::kTitle) m_item.linkTooLong = true;
      text = text.substr(0, room - std::min(room, target->size()));
    }
    target->append(text);
  }

  void EndElement(int depth) {
    if (m_field != Field::kNone && depth == m_fieldDepth) m_field = Field::kNone;
    if (m_itemDepth >= 0 && depth == m_itemDepth) EndItem();
  }

  // The item's link goes to the result: the first address it has, as the kind of feed
  // names them.
  void EndItem() {
    m_itemDepth = -1;
    m_field = Field::kNone;
    std::string_view url = TrimXml(m_item.link);
    if (url.empty() && m_item.guidIsPermalink) url = TrimXml(m_item.guid);
    if (url.empty()) url = m_item.about;
    if (url.empty()) return;
    if (m_item.linkTooLong || url.size() > static_cast<size_t>(results::kUrlWidth)) {
      if (!m_result.limitReached) ++m_result.tooLong;
      return;
    }
    if (static_cast<long>(m_result.links.size()) >= m_maxLinks) {
      m_result.limitReached = true;
      return;
    }
    m_result.links.push_back({FeedTitle(m_item.title), std::string(url)});
  }

  xmlTextReaderPtr m_reader;
  long m_maxLinks;
  const std::function<bool()>& m_keepGoing;
  std::optional<Kind> m_kind;
  std::string m_parseError;  // the first error libxml2 reported
  int m_itemDepth = -1;      // the depth of the item being read, -1 outside items
  std::string m_itemNs;      // its namespace, which its title and link share
  Item m_item;
  Field m_field = Field::kNone;  // the child of the item whose text is being read
  int m_fieldDepth = 0;
  FeedRead m_result;
};

struct ReaderFree {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, ReaderFree>;

FeedRead ReadWith(Reader reader, long maxLinks, const std::function<bool()>& keepGoing) {
  if (!reader) {
    FeedRead failed;
    failed.error = "the XML reader could not be made";
    return failed;
  }
  return FeedParser(reader.get(), maxLinks, keepGoing).Read();
}

// Where the body of the saved response in pagePath begins, once its status says it is a
// success; npos with why in error otherwise.
size_t BodyStart(const std::string& pagePath, std::string& error) {
  const ResponseHead head = ReadResponseHead(pagePath);
  std::string status;
  const int code = StatusCodeOf(head.statusLine, &status);
  if (head.statusLine.empty())
    error = "the server sent nothing";
  else if (code == 0)
    error = "the response has no status line";
  else if (code < 200 || code > 299)
    error = "the server answered " + status;
  else if (head.bodyStart == std::string::npos)
    error = "the response has no body";
  return error.empty() ? head.bodyStart : std::string::npos;
}

// The feed of the response in pagePath, within the page's bounds.
FeedRead ReadFeedFile(RunContext& run, const std::string& pagePath, const std::string& feedUrl) {
  FeedRead failed;
  const size_t body = BodyStart(pagePath, failed.error);
  if (body == std::string::npos) return failed;
  const int fd = ::open(pagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::lseek(fd, static_cast<off_t>(body), SEEK_SET) != static_cast<off_t>(body)) {
    if (fd >= 0) ::close(fd);
    failed.error = "the page file cannot be read";
    return failed;
  }
  const long long maxBytes = ReadPositiveSettingNumber(platform::settings::kMaxPageBytes);
  if (st.st_size - static_cast<off_t>(body) > maxBytes) {
    ::close(fd);
    failed.error = "it is larger than " + std::to_string(maxBytes) + " bytes";
    return failed;
  }
  xmlInitParser();
  FeedRead read =
      ReadWith(Reader(xmlReaderForFd(fd, feedUrl.c_str(), nullptr, kReaderOptions)), PageLinkLimit(), [&run] {
        platform::DispatchPendingMessagesIfDue();
        return !run.StopRequested();
      });
  ::close(fd);
  return read;
}

}  // namespace

std::string FeedTitle(const std::string& text) {
  // Tags out first, so that a reference that stands for "<" stays text.
  std::string untagged;
  untagged.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '<' && BeginsTag(text, at)) {
      const size_t close = text.find('>', at);
      if (close == std::string::npos) break;  // a tag cut off by the room: the rest is markup
      at = close + 1;
      continue;
    }
    untagged += text[at++];
  }
  std::string decoded;
  decoded.reserve(untagged.size());
  for (size_t at = 0; at < untagged.size();) {
    if (untagged[at] == '&') {
      const size_t used = DecodeReference(std::string_view(untagged).substr(at), decoded);
      if (used > 0) {
        at += used;
        continue;
      }
    }
    decoded += untagged[at++];
  }
  std::string collapsed;
  for (char c : decoded) {
    if (IsXmlBlank(c)) {
      if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
    } else {
      collapsed += c;
    }
  }
  std::string title = platform::CutUtf8(collapsed, kTitleRoom);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

FeedRead ReadFeed(const char* data, size_t size, const std::string& feedUrl, long maxLinks,
                  const std::function<bool()>& keepGoing) {
  xmlInitParser();
  if (size > static_cast<size_t>(INT_MAX)) {
    FeedRead failed;
    failed.error = "it is too large";
    return failed;
  }
  return ReadWith(
      Reader(xmlReaderForMemory(data, static_cast<int>(size), feedUrl.c_str(), nullptr, kReaderOptions)),
      maxLinks, keepGoing);
}

long ParseFeedPage(RunContext& run, const std::string& pagePath, CSearch& search,
                   const std::string& feedUrl) {
  FeedRead read = ReadFeedFile(run, pagePath, feedUrl);
  if (!read.error.empty()) {
    WriteLog(run.log, "Not a feed (" + read.error + ").  " + SearchNames(search), kLogError);
    return -1;
  }
  if (read.stopped) return 0;
  long accepted = 0;
  {
    PageGroup group(run, search);
    for (const FeedLink& link : read.links) {
      if (run.Halted()) break;
      SetStatusText("Adding - " + link.title);
      if (RecordLink(run, search, link.title, link.url)) ++accepted;
      platform::DispatchPendingMessagesIfDue();
    }
  }
  if (read.tooLong > 0) LogTooLong(run, search, read.tooLong);
  if (read.limitReached) LogLinkLimit(run, search);
  return accepted;
}
