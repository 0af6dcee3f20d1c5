// The demo search service as a client sees it: the built trawl-demo-service on a free port
// of 127.0.0.1, asked over plain sockets. Ranking and and/or on a small corpus written
// here, maxHits, documents with Last-Modified, the service's own links, malformed and
// hostile requests answered without harm, concurrent connections, clients that trickle
// their requests, the port file, the pages of today's engines (the GET search page and its
// Atom and RSS feeds, read back with libxml2), and the bundled corpus answering every
// search of the demo project.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DemoService.h"
#include "support/LoopbackSockets.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ConnectLoopback;
using testsupport::DemoService;

// A small corpus whose ranking can be worked out by hand: a word in a title counts 10,
// one in the text 1.
constexpr const char kFruitCorpus[] =
    "# fruit\n"
    "@00001 1998-04-12T10:23:45Z Red apple orchard\n"
    "Growing apples in an orchard.\n"
    "@00002 2001-09-09T01:46:40Z Pear trees\n"
    "An apple and a pear. Apple apple apple.\n"
    "\n"
    "A second paragraph.\n"
    "@00003 2005-01-01T00:00:00Z Banana notes\n"
    "Nothing about the other fruit here, only banana.\n"
    "@00004 2004-02-29T23:59:59Z Apple pie, apple tart\n"
    "A recipe with pear.\n";

std::string WriteCorpus(const std::string& name, const std::string& text) {
  const std::string path = testsupport::MakeTempDir(name) + "/corpus.txt";
  testsupport::WriteFile(path, text);
  return path;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may refuse early; what it answered is read next
    sent += static_cast<size_t>(n);
  }
}

// Everything the server sends until it closes (at most 20 seconds).
std::string ReadAll(int fd) {
  std::string out;
  char buffer[8192];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// Sends request on a new connection and returns the whole response.
std::string Exchange(uint16_t port, const std::string& request) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return "";
  SendAll(fd, request);
  std::string response = ReadAll(fd);
  close(fd);
  return response;
}

struct Response {
  int status = 0;
  std::string head;
  std::string body;
  std::string Header(const std::string& name) const {
    std::smatch m;
    if (std::regex_search(head, m, std::regex("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase)))
      return m[1];
    return "";
  }
};

Response Parse(const std::string& bytes) {
  Response r;
  const size_t end = bytes.find("\r\n\r\n");
  r.head = bytes.substr(0, end == std::string::npos ? bytes.size() : end + 2);
  r.body = end == std::string::npos ? "" : bytes.substr(end + 4);
  if (bytes.compare(0, 9, "HTTP/1.0 ") == 0) r.status = std::atoi(bytes.c_str() + 9);
  return r;
}

// A POST of the query program the way trawl sends it: bare LF line ends.
std::string QueryRequest(const std::string& form, const std::string& host = "") {
  std::string request = "POST /cgi-bin/WebQuery HTTP/1.0\n";
  if (!host.empty()) request += "Host: " + host + "\n";
  request +=
      "Accept: */*\nUser-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 None\n"
      "Content-type: application/x-www-form-urlencoded\nContent-length: " +
      std::to_string(form.size()) + "\n\n" + form;
  return request;
}

struct Link {
  std::string address;
  std::string title;
};

std::vector<Link> Links(const std::string& page) {
  std::vector<Link> links;
  static const std::regex kLink("<A HREF=\"([^\"]*)\">([^<]*)</A>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kLink); it != std::sregex_iterator(); ++it)
    links.push_back({(*it)[1], (*it)[2]});
  return links;
}

// The addresses of the hits (documents), in page order.
std::vector<std::string> HitAddresses(const std::string& page) {
  std::vector<std::string> hits;
  for (const Link& link : Links(page))
    if (link.address.find("/doc/") != std::string::npos) hits.push_back(link.address);
  return hits;
}

// How often piece stands in text.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// The keys of each numbered section of a subject file, in file order.
std::vector<std::map<std::string, std::string>> SearchSections(const std::string& text) {
  std::vector<std::map<std::string, std::string>> sections;
  bool inSearch = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSearch = line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[1]));
      if (inSearch) sections.emplace_back();
    } else if (const size_t equals = line.find('='); inSearch && equals != std::string::npos) {
      sections.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return sections;
}

std::string Doc(uint16_t port, int number) {
  char name[64];
  std::snprintf(name, sizeof name, "http://127.0.0.1:%u/doc/%05d.html", port, number);
  return name;
}

// One service over the fruit corpus for the whole suite.
class DemoServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_service = new DemoService(WriteCorpus("fruit", kFruitCorpus), {"--idle-timeout", "2"});
  }
  static void TearDownTestSuite() {
    delete s_service;
    s_service = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_service->Running()) << s_service->Error(); }
  uint16_t Port() const { return s_service->Port(); }
  Response Query(const std::string& form) { return Parse(Exchange(Port(), QueryRequest(form))); }

  static DemoService* s_service;
};
DemoService* DemoServiceTest::s_service = nullptr;

struct QueryCase {
  const char* form;
  std::vector<int> documents;  // the hits, in rank order
};

TEST_F(DemoServiceTest, RanksTitleWordsFirstAndHonoursAndOr) {
  const QueryCase cases[] = {
      // Title words count ten, text words one; "apples" is not "apple".
      {"searchText=apple&maxHits=25", {4, 1, 2}},
      {"searchText=apple+pear&maxHits=25&andOr=and", {4, 2}},
      {"searchText=apple+pear&maxHits=25", {4, 2, 1}},
      // Equal scores (11 each) in document-number order.
      {"searchText=pear+banana&maxHits=25", {2, 3, 4}},
      {"searchText=banana+apple&maxHits=25&andOr=and", {}},
      // Letter case, %XX escapes, repeated words and AND in capitals change nothing.
      {"searchText=APPLE+%50ear&maxHits=25&andOr=AND", {4, 2}},
      {"searchText=apple+apple+pear&andOr=and", {4, 2}},
      {"searchText=&maxHits=25", {}},
      {"searchText=kiwi", {}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.form);
    Response r = Query(c.form);
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::string> expected;
    for (int d : c.documents) expected.push_back(Doc(Port(), d));
    EXPECT_EQ(HitAddresses(r.body), expected);
    if (!std::string(c.form).starts_with("searchText=&")) {
      EXPECT_NE(r.body.find("found " + std::to_string(c.documents.size()) + " document"), std::string::npos)
          << r.body;
    }
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  }
  // Each hit is one link titled with its document's title, with an excerpt beside it.
  Response r = Query("searchText=pear&andOr=and");
  std::vector<Link> links = Links(r.body);
  ASSERT_GE(links.size(), 2u);
  EXPECT_EQ(links[0].title, "Pear trees");
  EXPECT_EQ(links[1].title, "Apple pie, apple tart");
  EXPECT_NE(r.body.find("<TITLE>WebCrawler Search Results</TITLE>"), std::string::npos);
  EXPECT_NE(r.body.find("An apple and a pear. Apple apple apple."), std::string::npos);
}

TEST_F(DemoServiceTest, QueryWorksByGetAndInAbsoluteForm) {
  Response viaGet =
      Parse(Exchange(Port(), "GET /cgi-bin/WebQuery?searchText=apple+pear&andOr=and HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(viaGet.status, 200);
  EXPECT_EQ(HitAddresses(viaGet.body), (std::vector<std::string>{Doc(Port(), 4), Doc(Port(), 2)}));
  // A gateway's absolute request line names the host that links are made with.
  const std::string form = "searchText=banana";
  Response absolute = Parse(Exchange(Port(),
                                     "POST http://search.test:81/cgi-bin/WebQuery HTTP/1.0\r\n"
                                     "Content-Length: " +
                                         std::to_string(form.size()) + "\r\n\r\n" + form));
  ASSERT_EQ(absolute.status, 200);
  EXPECT_EQ(HitAddresses(absolute.body), std::vector<std::string>{"http://search.test:81/doc/00003.html"});
}

TEST_F(DemoServiceTest, LinksNameTheRequestedHostAndTheServicePages) {
  // With a Host header the links use it; without one, 127.0.0.1 and the port.
  Response named = Parse(Exchange(Port(), QueryRequest("searchText=apple&maxHits=1", "search.test:8642")));
  ASSERT_EQ(named.status, 200);
  EXPECT_EQ(HitAddresses(named.body), std::vector<std::string>{"http://search.test:8642/doc/00004.html"});
  // A Host value that could break the page is not used.
  Response hostile = Parse(Exchange(Port(), QueryRequest("searchText=apple&maxHits=1", "x\"><B>")));
  EXPECT_EQ(HitAddresses(hostile.body), std::vector<std::string>{Doc(Port(), 4)});

  // Page 1 of 3: a next link and a new-search link, all under WebCrawler/WebQuery.html.
  Response first = Query("searchText=apple&maxHits=1&andOr=and");
  std::vector<Link> own;
  for (const Link& link : Links(first.body))
    if (link.address.find("/doc/") == std::string::npos) own.push_back(link);
  ASSERT_EQ(own.size(), 2u) << first.body;
  const std::string page = "http://127.0.0.1:" + std::to_string(Port()) + "/WebCrawler/WebQuery.html";
  EXPECT_EQ(own[0].address, page + "?next=2&amp;searchText=apple&amp;maxHits=1&amp;andOr=and");
  EXPECT_EQ(own[0].title, "Next 1 documents");
  EXPECT_EQ(own[1].address, page);
  for (const Link& link : own) EXPECT_NE(link.address.find("WebCrawler/WebQuery.html"), std::string::npos);

  // Following the next link (as a browser does, entities decoded) shows hit 2, with a
  // previous link; the last page has no next link.
  Response second = Parse(Exchange(
      Port(), "GET /WebCrawler/WebQuery.html?next=2&searchText=apple&maxHits=1&andOr=and HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(HitAddresses(second.body), std::vector<std::string>{Doc(Port(), 1)});
  EXPECT_NE(second.body.find(">Previous 1 documents</A>"), std::string::npos);
  Response third = Parse(Exchange(
      Port(), "GET /WebCrawler/WebQuery.html?next=3&searchText=apple&maxHits=1&andOr=and HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(HitAddresses(third.body), std::vector<std::string>{Doc(Port(), 2)});
  EXPECT_EQ(third.body.find(">Next "), std::string::npos);

  // Without a query the search page is a form that posts to the query program.
  for (const char* path : {"/", "/WebCrawler/WebQuery.html"}) {
    SCOPED_TRACE(path);
    Response form = Parse(Exchange(Port(), std::string("GET ") + path + " HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("/cgi-bin/WebQuery\" METHOD=\"POST\""), std::string::npos);
    EXPECT_NE(form.body.find("NAME=\"searchText\""), std::string::npos);
  }
}

// Twelve documents about pie, two pages of ten: the first titled with every character a
// page writes as an entity, the last with bytes XML cannot hold; and one without pie.
std::string PieCorpus() {
  std::string text = "# pies\n@00001 2020-02-29T12:00:00Z Tom & Jerry's \"pie\" <recipes>\nA pie for two.\n";
  for (int n = 2; n <= 11; ++n) {
    char line[96];
    std::snprintf(line, sizeof line, "@%05d 2021-01-%02dT08:00:00Z Pie number %d\nAnother pie.\n", n, n, n);
    text += line;
  }
  text += "@00012 2022-03-04T05:06:07Z Pie with odd bytes\nA pie \x01 and \xC3( here.\n";
  text += "@00013 2022-03-04T05:06:07Z Cake only\nNo such word here.\n";
  return text;
}

struct PageLink {
  std::string address;
  std::string title;
};

// The result links of a page of /search, in page order.
std::vector<PageLink> ResultLinks(const std::string& page) {
  std::vector<PageLink> links;
  static const std::regex kResult(
      "<a class=\"result-link\" href=\"([^\"]*)\" rel=\"noopener noreferrer\"[^>]*>([^<]*)</a>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kResult); it != std::sregex_iterator(); ++it)
    links.push_back({(*it)[1], (*it)[2]});
  return links;
}

TEST(DemoServiceToday, SearchPageIsLaidOutAsTodaysEnginesDo) {
  DemoService service(WriteCorpus("pies", PieCorpus()));
  ASSERT_TRUE(service.Running()) << service.Error();
  const uint16_t port = service.Port();
  Response first = Parse(Exchange(port, "GET /search?q=pie HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(first.body.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Absolute result links with their attributes and &amp; in the query; titles with entities.
  std::vector<PageLink> links = ResultLinks(first.body);
  ASSERT_EQ(links.size(), 10u) << first.body;
  EXPECT_EQ(links[0].address, Doc(port, 1) + "?q=pie&amp;rank=1");
  EXPECT_EQ(links[0].title, "Tom &amp; Jerry&#39;s &quot;pie&quot; &lt;recipes&gt;");
  EXPECT_EQ(links[9].address, Doc(port, 10) + "?q=pie&amp;rank=10");
  // The service's own links are relative: the next page and the about page.
  EXPECT_NE(first.body.find("<a href=\"/search?q=pie&amp;page=2\" rel=\"next\">Next</a>"), std::string::npos);
  EXPECT_NE(first.body.find("<a href=\"/about\">"), std::string::npos);
  EXPECT_EQ(first.body.find("rel=\"prev\""), std::string::npos);

  Response second = Parse(Exchange(port, "GET /search?q=PIE&page=2 HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(second.status, 200);
  links = ResultLinks(second.body);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].address, Doc(port, 11) + "?q=PIE&amp;rank=11");
  EXPECT_NE(second.body.find("<a href=\"/search?q=PIE&amp;page=1\" rel=\"prev\">"), std::string::npos);
  EXPECT_EQ(second.body.find("rel=\"next\""), std::string::npos);

  Response about = Parse(Exchange(port, "GET /about HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(about.status, 200);
  EXPECT_NE(about.body.find("/feed/atom?q=WORDS"), std::string::npos);
  std::string wordy;
  for (int i = 0; i < 65; ++i) wordy += "w" + std::to_string(i) + "+";
  for (const auto& [request, status] : std::vector<std::pair<std::string, int>>{
           {"POST /search?q=pie HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
           {"GET /search?q=pie&page=0 HTTP/1.0\r\n\r\n", 400},
           {"GET /feed/rss?q=" + wordy + " HTTP/1.0\r\n\r\n", 400}}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(Parse(Exchange(port, request)).status, status);
  }
}

struct XmlFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlFree>;

// body read as XML by libxml2, with no network and no messages; null when not well-formed.
XmlDocument ReadXml(const std::string& body) {
  return XmlDocument(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::vector<xmlNode*> Children(const xmlNode* parent, const char* name) {
  std::vector<xmlNode*> found;
  for (xmlNode* child = parent->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0) found.push_back(child);
  return found;
}

std::string Owned(xmlChar* text) {
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

std::string ChildText(const xmlNode* parent, const char* name) {
  const std::vector<xmlNode*> found = Children(parent, name);
  return found.empty() ? "<missing>" : Owned(xmlNodeGetContent(found.front()));
}

std::string Attribute(const xmlNode* node, const char* name) {
  return Owned(xmlGetProp(node, BAD_CAST name));
}

TEST(DemoServiceToday, FeedsAreWellFormedAndHoldTheSameHits) {
  DemoService service(WriteCorpus("pie-feeds", PieCorpus()));
  ASSERT_TRUE(service.Running()) << service.Error();
  const uint16_t port = service.Port();
  std::vector<std::string> expected;
  for (int n = 1; n <= 12; ++n) expected.push_back(Doc(port, n));

  Response atom = Parse(Exchange(port, "GET /feed/atom?q=pie HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(atom.status, 200);
  EXPECT_EQ(atom.Header("Content-Type"), "application/atom+xml; charset=utf-8");
  XmlDocument atomDoc = ReadXml(atom.body);
  ASSERT_TRUE(atomDoc) << atom.body;
  const xmlNode* feed = xmlDocGetRootElement(atomDoc.get());
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(feed->name)), "feed");
  ASSERT_NE(feed->ns, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(feed->ns->href)), "http://www.w3.org/2005/Atom");
  EXPECT_EQ(ChildText(feed, "updated"), "2022-03-04T05:06:07Z");
  std::vector<std::string> entries;
  for (const xmlNode* entry : Children(feed, "entry")) {
    for (const xmlNode* link : Children(entry, "link"))
      if (Attribute(link, "rel") == "alternate") entries.push_back(Attribute(link, "href"));
  }
  EXPECT_EQ(entries, expected);
  const std::vector<xmlNode*> atomEntries = Children(feed, "entry");
  ASSERT_EQ(atomEntries.size(), 12u);
  EXPECT_EQ(ChildText(atomEntries[0], "title"), "Tom & Jerry's \"pie\" <recipes>");
  EXPECT_EQ(ChildText(atomEntries[0], "updated"), "2020-02-29T12:00:00Z");
  EXPECT_EQ(ChildText(atomEntries[11], "summary"), "A pie ? and ?( here.");

  Response rss = Parse(Exchange(port, "GET /feed/rss?q=pie HTTP/1.0\r\n\r\n"));
  ASSERT_EQ(rss.status, 200);
  EXPECT_EQ(rss.Header("Content-Type"), "application/rss+xml; charset=utf-8");
  XmlDocument rssDoc = ReadXml(rss.body);
  ASSERT_TRUE(rssDoc) << rss.body;
  const xmlNode* root = xmlDocGetRootElement(rssDoc.get());
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(root->name)), "rss");
  EXPECT_EQ(Attribute(root, "version"), "2.0");
  const std::vector<xmlNode*> channels = Children(root, "channel");
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(ChildText(channels[0], "link"), "http://127.0.0.1:" + std::to_string(port) + "/search?q=pie");
  std::vector<std::string> items;
  for (const xmlNode* item : Children(channels[0], "item")) {
    items.push_back(ChildText(item, "link"));
    EXPECT_EQ(ChildText(item, "guid"), items.back());
  }
  EXPECT_EQ(items, expected);
  const xmlNode* firstItem = Children(channels[0], "item").front();
  EXPECT_EQ(ChildText(firstItem, "title"), "Tom & Jerry's \"pie\" <recipes>");
  EXPECT_EQ(ChildText(firstItem, "pubDate"), "Sat, 29 Feb 2020 12:00:00 GMT");

  // A query nothing answers still gives a well-formed, empty feed.
  for (const char* path : {"/feed/atom?q=nothing", "/feed/rss?q="}) {
    SCOPED_TRACE(path);
    Response empty = Parse(Exchange(port, std::string("GET ") + path + " HTTP/1.0\r\n\r\n"));
    ASSERT_EQ(empty.status, 200);
    XmlDocument doc = ReadXml(empty.body);
    ASSERT_TRUE(doc) << empty.body;
    EXPECT_EQ(Count(empty.body, "<entry>") + Count(empty.body, "<item>"), 0u);
  }
}

TEST_F(DemoServiceTest, DocumentsCarryTheirLastModifiedDate) {
  struct DocCase {
    int number;
    const char* lastModified;
  };
  const DocCase cases[] = {
      {1, "Sun, 12 Apr 1998 10:23:45 GMT"},
      {2, "Sun, 09 Sep 2001 01:46:40 GMT"},
      {4, "Sun, 29 Feb 2004 23:59:59 GMT"},
  };
  for (const DocCase& c : cases) {
    SCOPED_TRACE(c.number);
    char path[32];
    std::snprintf(path, sizeof path, "/doc/%05d.html", c.number);
    Response get = Parse(Exchange(Port(), std::string("GET ") + path + " HTTP/1.0\n\n"));
    ASSERT_EQ(get.status, 200);
    EXPECT_EQ(get.Header("Last-Modified"), c.lastModified);
    EXPECT_EQ(get.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(get.Header("Content-Length"), std::to_string(get.body.size()));
    // HEAD: the same header fields, no body.
    Response head = Parse(Exchange(Port(), std::string("HEAD ") + path + " HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("Last-Modified"), c.lastModified);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(get.body.size()));
    EXPECT_EQ(head.body, "");
  }
  Response doc2 = Parse(Exchange(Port(), "GET /doc/00002.html HTTP/1.0\r\n\r\n"));
  EXPECT_NE(doc2.body.find("<TITLE>Pear trees</TITLE>"), std::string::npos);
  EXPECT_NE(doc2.body.find("<P>A second paragraph.</P>"), std::string::npos);
  for (const char* missing :
       {"/doc/00009.html", "/doc/1x.html", "/doc/.html", "/nothing", "/cgi-bin/Other"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(Parse(Exchange(Port(), std::string("GET ") + missing + " HTTP/1.0\r\n\r\n")).status, 404);
  }
}

TEST_F(DemoServiceTest, BadRequestsGetAnErrorAndTheServerGoesOn) {
  struct BadCase {
    const char* name;
    std::string request;
    int status;
  };
  const std::string hugeHeader = "GET / HTTP/1.0\r\nX-Filler: " + std::string(70 * 1024, 'x') + "\r\n\r\n";
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += piece;
    return text;
  };
  // A search text at its bounds (1024 bytes, 64 words) and just beyond them.
  const std::string bytesAtBound = "banana" + std::string(1018, '+');
  const std::string wordsAtBound = repeat("kiwi+", 63) + "banana";
  const std::string endless = "GET / HTTP/1.0\r\nX-Filler: " + std::string(200 * 1024, 'y');
  const BadCase cases[] = {
      {"not http", "GARBAGE\r\n\r\n", 400},
      {"no version", "GET /\r\n\r\n", 400},
      {"bad version", "GET / HTTP/x\r\n\r\n", 400},
      {"relative target", "GET doc/00001.html HTTP/1.0\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.0\r\nNoColonHere\r\n\r\n", 400},
      {"binary bytes", std::string("GET /\x01\x02 HTTP/1.0\r\n\r\n"), 400},
      {"header block over 64 KB", hugeHeader, 400},
      {"header block without end", endless, 400},
      {"POST without length", "POST /cgi-bin/WebQuery HTTP/1.0\r\n\r\nsearchText=apple", 400},
      {"length not a number", "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 12a\r\n\r\n", 400},
      {"body over 64 KB", "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 70000\r\n\r\n", 400},
      {"two equal lengths",
       "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 17\r\ncontent-length: 17\r\n\r\nsearchText=banana",
       400},
      {"two different lengths",
       "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 0\r\nContent-Length: 17\r\n\r\nsearchText=banana",
       400},
      {"maxHits not a number", QueryRequest("searchText=apple&maxHits=lots"), 400},
      {"maxHits zero", QueryRequest("searchText=apple&maxHits=0"), 400},
      {"next zero", QueryRequest("searchText=apple&next=0"), 400},
      {"search text over 1024 bytes", QueryRequest("searchText=" + bytesAtBound + "+"), 400},
      {"search text over 64 words", QueryRequest("searchText=kiwi+" + wordsAtBound), 400},
      {"a 60 KB search text", QueryRequest("searchText=" + repeat("the+", 15000)), 400},
      {"unknown method", "BREW /cgi-bin/WebQuery HTTP/1.0\r\n\r\n", 501},
      {"POST to a document", "POST /doc/00001.html HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Response r = Parse(Exchange(Port(), c.request));
    EXPECT_EQ(r.status, c.status) << r.head;
    EXPECT_NE(r.body.find("<H1>"), std::string::npos);
  }

  // Requests cut short by the client: the head, or the body it announced.
  struct CutCase {
    const char* name;
    const char* bytes;
  };
  const CutCase cuts[] = {
      {"head cut short", "GET /cgi-bin/WebQuery HTTP/1.0\r\nAccept"},
      {"body cut short", "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 50\r\n\r\nsearchText=app"},
  };
  for (const CutCase& c : cuts) {
    SCOPED_TRACE(c.name);
    int fd = ConnectLoopback(Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.bytes);
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(Parse(ReadAll(fd)).status, 400);
    close(fd);
  }
  // A connection that sends nothing is answered 408 and closed after the idle time (2 s
  // here); one that connects and leaves gets nothing.
  int idle = ConnectLoopback(Port());
  ASSERT_GE(idle, 0);
  EXPECT_EQ(Parse(ReadAll(idle)).status, 408);
  close(idle);
  int leaving = ConnectLoopback(Port());
  ASSERT_GE(leaving, 0);
  close(leaving);

  EXPECT_NE(Query("searchText=kiwi+" + wordsAtBound).body.find("searchText must hold at most 64 words."),
            std::string::npos);
  for (const std::string& text : {bytesAtBound, wordsAtBound}) {
    Response atBound = Query("searchText=" + text);
    EXPECT_EQ(atBound.status, 200);
    EXPECT_EQ(HitAddresses(atBound.body), std::vector<std::string>{Doc(Port(), 3)});
  }

  // The server still answers normally; maxHits above the cap is taken as the cap.
  Response r = Query("searchText=apple&maxHits=99999&andOr=and");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(HitAddresses(r.body).size(), 3u);
}

TEST_F(DemoServiceTest, AnswersTwoQueriesAtOnce) {
  // A slow client holds one connection half-sent while another is answered in full.
  int slow = ConnectLoopback(Port());
  ASSERT_GE(slow, 0);
  const std::string request = QueryRequest("searchText=banana");
  SendAll(slow, request.substr(0, 20));
  Response quick = Query("searchText=apple+pear&andOr=and");
  EXPECT_EQ(HitAddresses(quick.body).size(), 2u);
  SendAll(slow, request.substr(20));
  Response late = Parse(ReadAll(slow));
  close(slow);
  EXPECT_EQ(HitAddresses(late.body), std::vector<std::string>{Doc(Port(), 3)});

  // Many clients at the same moment all get their own right answer.
  std::vector<std::thread> clients;
  std::vector<int> right(8, 0);
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      for (int k = 0; k < 10; ++k) {
        const bool all = (t + k) % 2 == 0;
        Response r = Query(all ? "searchText=apple+pear&andOr=and" : "searchText=banana");
        if (HitAddresses(r.body).size() == (all ? 2u : 1u)) ++right[t];
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(right, std::vector<int>(8, 10));
}

TEST_F(DemoServiceTest, SlowClientsLockNobodyOut) {
  // 64 connections held open half-sent take 64 of the service's places; the next one is
  // answered at once, and so is each held one that finishes its request.
  std::vector<int> held;
  for (int k = 0; k < 64; ++k) {
    int fd = ConnectLoopback(Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET / HTTP/1.0\r\n");
    held.push_back(fd);
  }
  Response r = Query("searchText=banana");
  EXPECT_EQ(r.status, 200) << r.head;
  EXPECT_EQ(HitAddresses(r.body), std::vector<std::string>{Doc(Port(), 3)});
  SendAll(held.back(), "\r\n");
  EXPECT_EQ(Parse(ReadAll(held.back())).status, 200);
  for (int fd : held) close(fd);
}

// With every place taken by slow clients, a new connection is served in the place of the
// oldest of them, which is told 503 and closed; the others are still answered.
TEST(DemoServiceLimits, TheOldestSlowConnectionMakesRoom) {
  DemoService service(WriteCorpus("room", kFruitCorpus), {"--max-connections", "8"});
  ASSERT_TRUE(service.Running()) << service.Error();
  std::vector<int> held;
  for (int k = 0; k < 8; ++k) {
    int fd = ConnectLoopback(service.Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /doc/00003.html HTTP/1.0\r\n");
    held.push_back(fd);
  }
  Response answer = Parse(Exchange(service.Port(), QueryRequest("searchText=banana")));
  EXPECT_EQ(answer.status, 200) << answer.head;
  EXPECT_EQ(HitAddresses(answer.body), std::vector<std::string>{Doc(service.Port(), 3)});

  Response dropped = Parse(ReadAll(held[0]));
  EXPECT_EQ(dropped.status, 503) << dropped.head;
  EXPECT_NE(dropped.body.find("Too many connections at once"), std::string::npos) << dropped.body;
  for (size_t k = 1; k < held.size(); ++k) {
    SCOPED_TRACE(k);
    SendAll(held[k], "\r\n");
    EXPECT_EQ(Parse(ReadAll(held[k])).status, 200);
  }
  for (int fd : held) close(fd);
}

// Clients that keep every connection busy by sending their requests a byte at a time,
// each byte well within the idle time, are cut off once their request is late, so a real
// request still gets its answer while they go on.
TEST(DemoServiceLimits, TricklingClientsCannotLockOthersOut) {
  DemoService service(WriteCorpus("trickle", kFruitCorpus),
                      {"--idle-timeout", "20", "--request-timeout", "2"});
  ASSERT_TRUE(service.Running()) << service.Error();

  // Half of them trickle a head that never ends, half a body announced at 60000 bytes.
  struct Trickler {
    int fd = -1;
    std::string received;
    bool done = false;
  };
  std::vector<Trickler> tricklers(64);
  for (size_t k = 0; k < tricklers.size(); ++k) {
    tricklers[k].fd = ConnectLoopback(service.Port());
    ASSERT_GE(tricklers[k].fd, 0);
    SendAll(tricklers[k].fd, k % 2 == 0 ? "GET / HTTP/1.0\r\nX-Slow: "
                                        : "POST /cgi-bin/WebQuery HTTP/1.0\r\nContent-Length: 60000\r\n\r\n");
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    // One byte on each connection a quarter of a second, until the server answers it.
    for (size_t open = tricklers.size(); open > 0 && !stop;) {
      open = 0;
      for (Trickler& t : tricklers) {
        if (t.done) continue;
        pollfd p{t.fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
          char buffer[4096];
          const ssize_t n = recv(t.fd, buffer, sizeof buffer, 0);
          if (n > 0) t.received.append(buffer, static_cast<size_t>(n));
          t.done = n <= 0;
        } else {
          (void)send(t.fd, "a", 1, MSG_NOSIGNAL);
        }
        if (!t.done) ++open;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });

  // Turned away (503) while they hold every place, answered once they are cut off.
  Response answer;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answer.status != 200 && std::chrono::steady_clock::now() < until) {
    answer = Parse(Exchange(service.Port(), QueryRequest("searchText=banana")));
    if (answer.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(answer.status, 200) << answer.head;
  EXPECT_EQ(HitAddresses(answer.body), std::vector<std::string>{Doc(service.Port(), 3)});

  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < bound &&
         std::any_of(tricklers.begin(), tricklers.end(), [](const Trickler& t) { return !t.done; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  trickle.join();
  for (size_t k = 0; k < tricklers.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(tricklers[k].done);
    EXPECT_EQ(Parse(tricklers[k].received).status, 408) << tricklers[k].received;
    close(tricklers[k].fd);
  }
}

TEST(DemoServiceProgram, OptionsAndStartFailures) {
  const std::string binary = testsupport::BinDir() + "/trawl-demo-service";
  testsupport::ProcessResult help = testsupport::RunProcess({binary, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: trawl-demo-service")) << help.out;

  const std::string broken = WriteCorpus("broken", "@00001 2001-13-01T00:00:00Z Bad month\ntext\n");
  const std::string twice =
      WriteCorpus("twice", "@7 2001-01-01T00:00:00Z One\n@7 2001-01-01T00:00:00Z Two\n");
  const std::string early = WriteCorpus("early", "text before any document\n");
  struct StartCase {
    std::vector<std::string> args;
    int exitCode;
    const char* errPart;
  };
  const StartCase cases[] = {
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"--port"}, 2, "--port needs a value"},
      {{"--port", "70000"}, 2, "--port needs a number from 0 to 65535"},
      {{"--idle-timeout", "0"}, 2, "--idle-timeout"},
      {{"--request-timeout", "x"}, 2, "--request-timeout needs a number of seconds"},
      {{"--max-connections", "0"}, 2, "--max-connections needs a number from 1 to 4096"},
      {{"--port", "0", "--corpus", "/nonexistent/corpus.txt"},
       1,
       "cannot open corpus /nonexistent/corpus.txt"},
      {{"--port", "0", "--corpus", broken}, 1, "line 1: '2001-13-01T00:00:00Z' is not a time"},
      {{"--port", "0", "--corpus", twice}, 1, "document number 7 is used twice"},
      {{"--port", "0", "--corpus", early}, 1, "line 1: text before the first document"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testsupport::ProcessResult r = testsupport::RunProcess(argv, {}, 20);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
  }

  // A port in use: a clear error, not a second server.
  DemoService first(WriteCorpus("first", kFruitCorpus));
  ASSERT_TRUE(first.Running()) << first.Error();
  EXPECT_EQ(first.Output(), "trawl-demo-service listening on " + first.HostPort() + "\n");
  testsupport::ProcessResult taken = testsupport::RunProcess(
      {binary, "--port", std::to_string(first.Port()), "--corpus", DemoService::BundledCorpus()}, {}, 20);
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
      << taken.err;
  // SIGTERM ends it normally.
  EXPECT_EQ(first.Stop(), 0);
}

// The port file is written through a new file of its own beside it: a symbolic link
// planted at the name a writer might use (PATH.tmp) is not followed, neither to a file
// it would overwrite nor to a missing one it would create.
TEST(DemoServiceProgram, PortFileIsNotWrittenThroughALink) {
  const std::string binary = testsupport::BinDir() + "/trawl-demo-service";
  const std::string corpus = WriteCorpus("port-link-corpus", kFruitCorpus);
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "link to a file" : "link to a missing file");
    const std::string dir = testsupport::MakeTempDir("port-link");
    const std::string portFile = dir + "/port", target = dir + "/victim";
    if (targetExists) testsupport::WriteFile(target, "precious\n");
    ASSERT_EQ(symlink(target.c_str(), (portFile + ".tmp").c_str()), 0);

    std::vector<std::string> args{binary, "--port", "0", "--corpus", corpus, "--port-file", portFile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!testsupport::Exists(portFile) && !ended && std::chrono::steady_clock::now() < until) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_GT(std::atoi(testsupport::ReadFile(portFile).c_str()), 0);
    EXPECT_EQ(testsupport::Exists(target), targetExists);
    if (targetExists) {
      EXPECT_EQ(testsupport::ReadFile(target), "precious\n");
    }
    // Nothing but the port file is left of the write.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{"port", "port.tmp"};
    if (targetExists) expected.push_back("victim");
    EXPECT_EQ(names, expected);
  }
}

// The bundled corpus answers every search of the bundled demo project with hits, and
// its biggest queries are capped at 500 hits. The demo's searches name their module by its
// file name alone (trawl loads it from its program directory), never a folder such as the
// shared temporary directory: the full-text module's searches post to the query program,
// the Web Search module's ask the GET search page and its Atom feed.
TEST(BundledCorpus, AnswersEveryDemoSearch) {
  DemoService service;
  ASSERT_TRUE(service.Running()) << service.Error();
  const std::string demoDir = testsupport::SourceDir() + "/demo/Demo.DIR";
  int posts = 0, pages = 0, feeds = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(demoDir, ec)) {
    if (entry.path().extension() != ".TPK") continue;
    const std::string text = testsupport::ReadFile(entry.path().string());
    for (const std::map<std::string, std::string>& section : SearchSections(text)) {
      auto key = [&](const std::string& name) {
        const auto found = section.find(name);
        return found == section.end() ? std::string() : found->second;
      };
      SCOPED_TRACE(entry.path().filename().string() + ": " + key("Title"));
      if (key("Type") == "POST") {
        EXPECT_EQ(key("DLL"), "fulltext.QMX");
        ++posts;
        Response r = Parse(Exchange(service.Port(), QueryRequest(key("POST"), service.HostPort())));
        ASSERT_EQ(r.status, 200);
        const size_t hits = HitAddresses(r.body).size();
        EXPECT_GE(hits, 5u) << "too few hits for a demo search";
        EXPECT_LE(hits, 25u);
        continue;
      }
      EXPECT_EQ(key("Type"), "GET");
      EXPECT_EQ(key("DLL"), "websearch.QMX");
      EXPECT_EQ(key("Follow"), "1");
      EXPECT_EQ(key("Server"), "127.0.0.1:8642");
      Response r = Parse(Exchange(service.Port(), "GET " + key("URL") + " HTTP/1.0\r\n\r\n"));
      ASSERT_EQ(r.status, 200);
      if (key("Read") == "feed") {
        ++feeds;
        EXPECT_GE(Count(r.body, "<entry>"), 5u);
      } else {
        ++pages;
        EXPECT_EQ(key("E0"), "S/search?");
        EXPECT_GE(Count(r.body, "class=\"result-link\""), 5u);
      }
    }
  }
  EXPECT_GE(posts, 6);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(feeds, 1);

  Response big = Parse(Exchange(service.Port(), QueryRequest("searchText=package&maxHits=1000")));
  ASSERT_EQ(big.status, 200);
  EXPECT_EQ(HitAddresses(big.body).size(), 500u);
  Response standard = Parse(Exchange(service.Port(), QueryRequest("searchText=package")));
  EXPECT_EQ(HitAddresses(standard.body).size(), 25u);
}

}  // namespace
