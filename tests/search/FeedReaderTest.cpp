// The feed reader over feeds in the shapes common generators write (a blog's RSS 2.0 with
// CDATA and guids, an RDF listing of papers, an Atom feed with nested xml:base and links of
// several rels), the titles it makes, what it refuses, and a saved response read as a feed
// into the results table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "project/CSearch.h"
#include "results/ResultRecord.h"
#include "search/FeedReader.h"
#include "support/HttpServers.h"
#include "support/RunFixture.h"

namespace {

// Reads a sample from the source tree, so the test does not depend on the directory it is started
// in.
std::string Feed(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourceDir() + "/tests/search/feeds/" + name);
}

using Links = std::vector<std::pair<std::string, std::string>>;

// Reduces the links to pairs of title and address in the order read, so that one comparison covers
// content, order and number.
Links LinksOf(const FeedRead& read) {
  Links links;
  for (const FeedLink& link : read.links) links.emplace_back(link.title, link.url);
  return links;
}

// The address is the one relative links are resolved against. The default limit of 100 is well
// above what the samples hold, so it plays no part unless a test passes its own.
FeedRead Read(const std::string& text, const std::string& url = "http://feeds.example/feed", long max = 100) {
  return ReadFeed(text.data(), text.size(), url, max);
}

// The two formats treat relative links differently. The RSS item with /classifieds/boats/ is
// expected as written, which lets the rule on a leading slash see it later, while the Atom links
// come out as full addresses, each joined to the xml:base in force.
TEST(FeedReader, ReadsTheItemsOfCommonFeeds) {
  const struct {
    const char* file;
    const char* address;
    Links links;
  } cases[] = {
      {"wordpress.rss",
       "https://fish.example/feed/",
       {{"Trout season opens", "https://fish.example/2024/05/06/trout-season/"},
        {"Carp \u2013 a guide for beginners", "https://fish.example/carp-guide/"},
        {"Eel news", "https://fish.example/eel/"},
        {"Boats for sale", "/classifieds/boats/"}}},
      {"papers.rdf",
       "http://papers.example/rss/fish",
       {{"On counting Salmo trutta in rivers. (arXiv:2405.0001v1 [q-bio.PE])",
         "http://papers.example/abs/2405.0001"},
        {"Nets, revisited", "http://papers.example/abs/2405.0002"}}},
      {"news.atom",
       "http://news.example/feeds/all.atom",
       {{"Boats & more", "http://news.example/blog/2024/boats.html"},
        {"Nets and lines", "http://news.example/nets"},
        {"Its own base", "http://elsewhere.example/a/b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    FeedRead read = Read(Feed(c.file), c.address);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(LinksOf(read), c.links);
  }
}

TEST(FeedReader, AtomLinksWithoutABaseAreResolvedAgainstTheFeedsAddress) {
  // Both forms of relative link are covered. /posts/1 replaces the whole path, while 2?x=1&y=2
  // replaces just feed.atom and stays under /blog/. The first link has no rel and is taken like
  // the alternate one; the &amp; is decoded by the XML parser.
  FeedRead read = Read(
      "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>One</title><link href='/posts/1'/></entry>"
      "<entry><title>Two</title><link rel='alternate' href='2?x=1&amp;y=2'/></entry></feed>",
      "https://site.example/blog/feed.atom");
  EXPECT_EQ(LinksOf(read),
            (Links{{"One", "https://site.example/posts/1"}, {"Two", "https://site.example/blog/2?x=1&y=2"}}));
}

// An old RSS 0.91 feed names its DTD; it is never fetched, and the feed reads as any.
TEST(FeedReader, AnExternalDocumentTypeIsNeverLoaded) {
  // Naming an outside DTD is accepted, while a document type that declares entities itself is
  // refused in RefusesWhatIsNoFeed. The DTD's address is on the local host, so even a wrong fetch
  // would not leave the machine.
  FeedRead read = Read(
      "<?xml version='1.0'?><!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
      "\"http://127.0.0.1:9/rss-0.91.dtd\"><rss version='0.91'><channel><item><title>Old</title>"
      "<link>http://old.example/</link></item></channel></rss>");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(LinksOf(read), (Links{{"Old", "http://old.example/"}}));
}

TEST(FeedReader, TooLongAndTooManyLinksAreLeftOut) {
  const std::string longUrl = "http://long.example/" + std::string(221, 'x');  // 241 bytes
  std::string items;
  for (const std::string& url : {std::string("http://a.example/"), longUrl, std::string("http://b.example/"),
                                 std::string("http://c.example/")})
    items += "<item><title>t</title><link>" + url + "</link></item>";
  // With a limit of 2, the first link is taken, the long one is left out without using up a place,
  // and the third is taken. The fourth then finds the list full, which sets limitReached.
  FeedRead read = Read("<rss><channel>" + items + "</channel></rss>", "http://feeds.example/", 2);
  EXPECT_EQ(LinksOf(read), (Links{{"t", "http://a.example/"}, {"t", "http://b.example/"}}));
  EXPECT_EQ(read.tooLong, 1);
  EXPECT_TRUE(read.limitReached);
}

TEST(FeedReader, TitlesLoseTheirMarkupAndKeepTheirText) {
  const std::string seventyNine(79, 'a');
  const struct {
    std::string text, title;
  } cases[] = {
      {"<b>x</b>", "x"},
      {"Fish &amp; Chips", "Fish & Chips"},
      {"a < b and c > d", "a < b and c > d"},
      {"caf&eacute; &#233; &#xE9;", "caf\u00e9 \u00e9 \u00e9"},
      {"  many \n\t blanks  ", "many blanks"},
      {"&bogus; &#0; &#xD800; &", "&bogus; &#0; &#xD800; &"},
      {"<p>cut <a href=\"x", "cut"},
      {seventyNine + "\u00e9", seventyNine},
      {std::string(100, 'b'), std::string(80, 'b')},
  };
  // The texts go straight to FeedTitle, with no XML parser before it, so the references in them
  // are decoded, or left alone when they name no valid character, by FeedTitle itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FeedTitle(c.text), c.title);
  }
}

TEST(FeedReader, RefusesWhatIsNoFeed) {
  // Each entity holds ten of the one before, so i stands for 10 to the power of 8 copies of lol,
  // about 300 MB from a few hundred bytes. The text ends with the document type; each case adds
  // its own root element.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE rss [<!ENTITY a 'lol'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
      "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>"
      "<!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>";
  const std::string rss = Feed("wordpress.rss");
  // The internal entity is never used in its document: declaring it is enough to be refused. The
  // other entity cases likewise expect an error before anything is fetched or expanded.
  const struct {
    const char* name;
    std::string text;
    std::string error;  // its beginning
  } cases[] = {
      {"an XHTML page", "<html><body><a href='http://x.example/'>x</a></body></html>",
       "the document is html, not RSS or Atom"},
      {"an HTML page", "<!DOCTYPE html><html><head><meta charset=utf-8><title>x</title></head></html>",
       "not well-formed XML at line 1: "},
      {"a truncated feed", rss.substr(0, rss.size() / 2), "not well-formed XML at line "},
      {"plain text", "Hello, fish.", "not well-formed XML at line 1: "},
      {"nothing", "", "not well-formed XML"},
      {"a billion laughs in an attribute", laughs + "<rss a='&i;'><channel/></rss>", "not well-formed XML"},
      {"a billion laughs in a title",
       laughs + "<rss><channel><item><title>&i;</title></item></channel></rss>",
       "not well-formed XML at line 1: Detected an entity reference loop"},
      {"an internal entity", "<!DOCTYPE rss [<!ENTITY x 'y'>]><rss><channel/></rss>",
       "its document type declares entities"},
      {"an external entity",
       "<!DOCTYPE rss [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><rss><channel><item><title>&x;</title>"
       "<link>http://x.example/</link></item></channel></rss>",
       "its document type declares entities"},
      {"an encoding it cannot read", "<?xml version='1.0' encoding='bogus-enc'?><rss/>",
       "not well-formed XML at line 1: Unsupported encoding bogus-enc"},
      {"bytes its encoding cannot have",
       "<?xml version='1.0' encoding='ISO-2022-JP'?><rss><channel><item><title>\x1b$B\xff\xfe</title>"
       "</item></channel></rss>",
       "not well-formed XML: input conversion failed due to input error, bytes 0xFF 0xFE 0x3C 0x2F"},
      {"a parameter entity", "<!DOCTYPE rss [<!ENTITY % p SYSTEM 'http://127.0.0.1:9/x.dtd'>]><rss/>",
       "its document type declares entities"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // libxml2 says nothing on standard error: batch mode's standard error is the run's.
    ::testing::internal::CaptureStderr();
    // Nothing but the read stands between starting and ending the capture. Google Test allows one
    // capture of standard error at a time, so each round has to end its own before the next
    // begins.
    FeedRead read = Read(c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Just the beginning is compared, because the rest can be the parser's own wording. An empty
    // error fails as well, since no expected text is empty.
    EXPECT_EQ(read.error.substr(0, c.error.size()), c.error) << read.error;
    // A refused document gives no links at all, even when the error comes late in the text, as it
    // does in the truncated feed.
    EXPECT_TRUE(read.links.empty());
  }
}

// A saved response read into the results table: the reject entries and the leading "/"
// rule as for a page, and the one ERROR line of a response that is no feed.
class FeedPageTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    run.log.errorLogging = true;
    run.log.detailLogging = true;
    // Removes settings left by another test. The limit of 100 bytes written further down would
    // make the sample feed too large here.
    std::remove(SettingsFilePath().c_str());
    // The project has to be on disk before Open reads it. Its two reject entries are chosen to hit
    // the Eel and carp items of the sample feed.
    testsupport::WriteFile(dataDir + "/FISH1.TPK",
                           "[Header]\r\nTitle=Fish\r\n[1]\r\nTitle=Blog\r\nServer=127.0.0.1\r\nRead=feed\r\n"
                           "E0=TEel\r\nE1=Scarp\r\n");
    Open();
    // The project keeps ownership of the search, so this pointer is good only while the project is
    // loaded. at() throws if the file did not load as expected, instead of reading past an empty
    // list.
    search = project.m_subjects.at(0)->m_searches.at(0).get();
    LoadRejects(*search);
  }
  // Saves the raw response, status line and headers included, because the reader works from a
  // file. The result is the number of new links, or -1 when the response is no feed.
  long ParseResponse(const std::string& response) {
    testsupport::WriteFile(dir + "/page", response);
    return ParseFeedPage(run, dir + "/page", *search, "https://fish.example/feed/");
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> recorded;
    results::ResultRecord r;
    // Walks the records from 1 until LoadResult reports a failure, which here marks the end of the
    // table.
    for (uint32_t recno = 1; results::LoadResult(recno, r, Table()) == 0; ++recno)
      recorded.push_back(std::string(1, r.Status()) + " " + r.LinkTitle() + " " + r.Url());
    return recorded;
  }
  CSearch* search = nullptr;
};

TEST_F(FeedPageTest, RecordsTheLinksOfTheFeedAsAPagesLinks) {
  // The count is 1 although four records are written: the three rejected links are kept with the
  // status R but not counted as new.
  EXPECT_EQ(ParseResponse(testsupport::LoopbackServer::HttpResponse(Feed("wordpress.rss"))), 1);
  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            "N Trout season opens https://fish.example/2024/05/06/trout-season/",
                            "R Carp \u2013 a guide for beginners https://fish.example/carp-guide/",
                            "R Eel news https://fish.example/eel/",
                            "R Boats for sale /classifieds/boats/",
                        }));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(FeedPageTest, AResponseThatIsNoFeedIsOneErrorLine) {
  // Only the last response is over the limit: its body has 14 + 100 + 16 = 130 bytes. The others
  // stay below 100, so each reaches the check it is meant for.
  WriteSettingText("Network", "MaxPageBytes", "100");
  const struct {
    std::string response, line;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n<html><body/></html>", "Not a feed (the document is html, not RSS or Atom)."},
      {"HTTP/1.0 404 Not Found\r\n\r\n<rss/>", "Not a feed (the server answered 404 Not Found)."},
      {"HTTP/1.0 200 OK\r\nServer: x\r\n", "Not a feed (the response has no body)."},
      {"", "Not a feed (the server sent nothing)."},
      {"HTTP/1.0 200 OK\r\n\r\n<rss><channel>" + std::string(100, ' ') + "</channel></rss>",
       "Not a feed (it is larger than 100 bytes)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseResponse(c.response), -1);
    // The log holds this one line in each round, so reading it also empties it, and lines of one
    // case cannot be taken for those of the next.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{c.line + "  Subject: Fish  Search: Blog"});
  }
  // Looked at once after all the cases: none of the refused responses may leave a record behind.
  EXPECT_EQ(Recorded(), std::vector<std::string>{});
}

}  // namespace
