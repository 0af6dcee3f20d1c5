// Reading OPML subscription lists with libxml2, into groups of feeds.
#include "app/OpmlReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Utf8.h"
#include "search/LibxmlErrors.h"

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using ContextPtr = std::unique_ptr<xmlParserCtxt, ContextFree>;

// Set by the parser's handler when the document declares an entity: such a list is
// refused whole, so no declared entity is ever expanded or fetched.
struct ParseState {
  bool declaresEntity = false;
  std::string firstError;  // the first error the parser met: the one that says what is wrong
};

void RefuseEntityDeclaration(void* parser, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* context = static_cast<xmlParserCtxt*>(parser);
  static_cast<ParseState*>(context->_private)->declaresEntity = true;
  xmlStopParser(context);
}

void KeepFirstError(void* parser, xmlError* error) {
  auto* state = static_cast<ParseState*>(static_cast<xmlParserCtxt*>(parser)->_private);
  if (!state->firstError.empty() || !error || error->level < XML_ERR_ERROR) return;
  state->firstError = "line " + std::to_string(error->line) + ": " + (error->message ? error->message : "");
}

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

const xmlNode* FirstChild(const xmlNode* parent, const char* name) {
  for (const xmlNode* child = parent->children; child; child = child->next)
    if (IsElement(child, name)) return child;
  return nullptr;
}

bool HasOutlineChild(const xmlNode* node) { return FirstChild(node, "outline") != nullptr; }

std::string Text(xmlChar* owned) {
  if (!owned) return {};
  std::string text(reinterpret_cast<const char*>(owned));
  xmlFree(owned);
  return text;
}

// The value of the attribute named name, its letter case ignored (exporters differ in
// "xmlUrl" and "xmlurl"); nothing when the element has none.
std::optional<std::string> Attribute(const xmlNode* node, std::string_view name) {
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
    if (platform::EqualsIgnoringCase(reinterpret_cast<const char*>(attribute->name), name))
      return Text(xmlNodeListGetString(node->doc, attribute->children, 1));
  return std::nullopt;
}

// Every control character a blank, runs of blanks one, none at either end: a title
// stays on one line of a subject file.
std::string Collapsed(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string OutlineTitle(const xmlNode* outline) {
  std::string title = Collapsed(Attribute(outline, "title").value_or(""));
  if (title.empty()) title = Collapsed(Attribute(outline, "text").value_or(""));
  return title;
}

// The outline as a feed, when it names one.
std::optional<OpmlFeed> FeedOf(const xmlNode* outline) {
  std::optional<std::string> address = Attribute(outline, "xmlUrl");
  if (!address) return std::nullopt;
  const size_t begin = address->find_first_not_of(" \t\r\n");
  const size_t end = address->find_last_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::nullopt;
  return OpmlFeed{OutlineTitle(outline), address->substr(begin, end - begin + 1)};
}

// The feeds of outline and of every outline inside it, in document order. Walked with a
// stack of its own, so a deep file cannot exhaust the program's.
void CollectFeeds(const xmlNode* outline, std::vector<OpmlFeed>& feeds) {
  std::vector<const xmlNode*> pending{outline};
  while (!pending.empty()) {
    const xmlNode* node = pending.back();
    pending.pop_back();
    if (std::optional<OpmlFeed> feed = FeedOf(node)) feeds.push_back(std::move(*feed));
    std::vector<const xmlNode*> children;
    for (const xmlNode* child = node->children; child; child = child->next)
      if (IsElement(child, "outline")) children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

OpmlList Failure(std::string error) {
  OpmlList list;
  list.error = std::move(error);
  return list;
}

std::string ParserMessage(const ParseState& state) {
  if (state.firstError.empty()) return "it is not well-formed XML.";
  return "it is not well-formed XML (" + Collapsed(state.firstError) + ").";
}

}  // namespace

OpmlList ParseOpml(std::string_view bytes, const std::string& fileName) {
  if (bytes.size() > kMaxOpmlBytes || bytes.size() > static_cast<size_t>(INT_MAX))
    return Failure("it is larger than " + std::to_string(kMaxOpmlBytes / (1024 * 1024)) + " MB.");
  LibxmlErrorScope quiet(nullptr, nullptr);
  ContextPtr context(xmlNewParserCtxt());
  if (!context) return Failure("there is not enough memory to read it.");
  ParseState state;
  context->_private = &state;
  context->sax->entityDecl = RefuseEntityDeclaration;
  context->sax->serror = KeepFirstError;
  // No network, no external document type, no entity substitution; errors are taken from
  // the context, never printed.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  DocPtr doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                               options));
  if (state.declaresEntity) return Failure("it declares entities, which a subscription list never needs.");
  if (!doc || !context->wellFormed) return Failure(ParserMessage(state));
  const xmlDtd* doctype = xmlGetIntSubset(doc.get());
  if (doctype && doctype->children)
    return Failure("its document type declares content, which a subscription list never needs.");

  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !IsElement(root, "opml"))
    return Failure("it is not an OPML file (its root element is <" +
                   std::string(root ? reinterpret_cast<const char*>(root->name) : "") + ">, not <opml>).");
  const xmlNode* body = FirstChild(root, "body");
  if (!body) return Failure("it has no <body>, so it lists no feed.");

  std::string listTitle;
  if (const xmlNode* head = FirstChild(root, "head"))
    if (const xmlNode* title = FirstChild(head, "title"))
      listTitle = Collapsed(Text(xmlNodeGetContent(title)));
  if (listTitle.empty()) listTitle = Collapsed(fileName);
  if (listTitle.empty()) listTitle = "Subscriptions";

  OpmlList list;
  std::optional<size_t> topLevel;  // the group of the feeds at the top level, once one is met
  for (const xmlNode* outline = body->children; outline; outline = outline->next) {
    if (!IsElement(outline, "outline")) continue;
    if (HasOutlineChild(outline)) {
      OpmlGroup group{OutlineTitle(outline), {}};
      if (group.title.empty()) group.title = listTitle;
      CollectFeeds(outline, group.feeds);
      if (!group.feeds.empty()) list.groups.push_back(std::move(group));
    } else if (std::optional<OpmlFeed> feed = FeedOf(outline)) {
      if (!topLevel) {
        topLevel = list.groups.size();
        list.groups.push_back(OpmlGroup{listTitle, {}});
      }
      list.groups[*topLevel].feeds.push_back(std::move(*feed));
    }
  }
  if (list.groups.empty()) return Failure("it lists no feed (no outline with an xmlUrl).");
  return list;
}

OpmlList ReadOpmlFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = fileName.rfind('.');
  if (dot != std::string::npos && dot > 0) fileName.resize(dot);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure("it cannot be opened.");
  std::string bytes;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxOpmlBytes)
      return Failure("it is larger than " + std::to_string(kMaxOpmlBytes / (1024 * 1024)) + " MB.");
  }
  if (in.bad()) return Failure("it cannot be read.");
  return ParseOpml(bytes, fileName);
}
