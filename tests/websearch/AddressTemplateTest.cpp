// Address templates of web searches: what each template gives as Scheme, Server and URL
// with keywords put in, and which templates are refused and why.
#include <gtest/gtest.h>

#include <string>

#include "modules/websearch/AddressTemplate.h"

namespace {

using websearch::AddressTemplate;

TEST(KeywordEncoding, TheQueryAndThePathEachGetTheirOwnForm) {
  struct Case {
    const char* keywords;
    const char* query;
    const char* path;
  };
  const Case cases[] = {
      {"brown trout", "brown+trout", "brown%20trout"},
      {"two  blanks", "two++blanks", "two%20%20blanks"},
      {"a-b.c_d~e", "a-b.c_d~e", "a-b.c_d~e"},
      {"c++ R&D 100% a=b #1", "c%2B%2B+R%26D+100%25+a%3Db+%231", "c%2B%2B%20R%26D%20100%25%20a%3Db%20%231"},
      {"/?:@!$'()*,;[]", "%2F%3F%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D",
       "%2F%3F%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D"},
      {"say \"hi\" <b>", "say+%22hi%22+%3Cb%3E", "say%20%22hi%22%20%3Cb%3E"},
      {"caf\xC3\xA9 \xF0\x9F\x90\x9F", "caf%C3%A9+%F0%9F%90%9F", "caf%C3%A9%20%F0%9F%90%9F"},
      {"a\tb", "a%09b", "a%09b"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    EXPECT_EQ(websearch::EncodeForQuery(c.keywords), c.query);
    EXPECT_EQ(websearch::EncodeForPath(c.keywords), c.path);
  }
}

TEST(AddressTemplates, GoodOnesGiveTheKeysOfASearch) {
  struct Case {
    const char* text;
    bool keywordsRequired;
    const char* scheme;
    const char* server;
    const char* url;  // with the keywords "red cars+" put in
  };
  const Case cases[] = {
      {"https://search.example/search?q=%s&format=html", true, "https", "search.example",
       "/search?q=red+cars%2B&format=html"},
      {"HTTP://127.0.0.1:8642/find?%s", true, "http", "127.0.0.1:8642", "/find?red+cars%2B"},
      {"http://wiki.example/wiki/%s", true, "http", "wiki.example", "/wiki/red%20cars%2B"},
      {"http://tags.example/%s/feed?sort=new", true, "http", "tags.example", "/red%20cars%2B/feed?sort=new"},
      {"http://host.example?q=%s", true, "http", "host.example", "/?q=red+cars%2B"},
      // %% is a % character, % and two hex digits stay, the fragment is never sent.
      {"http://h.example/s?q=%s&f=100%%25&t=a%2Fb#top", true, "http", "h.example",
       "/s?q=red+cars%2B&f=100%2525&t=a%2Fb"},
      {"http://h.example/caf\xC3\xA9?q=%s", true, "http", "h.example", "/caf%C3%A9?q=red+cars%2B"},
      // An address typed by hand may have no %s: it is taken as it stands.
      {"https://news.example/rss?topic=fish", false, "https", "news.example", "/rss?topic=fish"},
      {"https://news.example", false, "https", "news.example", "/"},
      {"https://news.example/feed?q=%s", false, "https", "news.example", "/feed?q=red+cars%2B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AddressTemplate parsed;
    ASSERT_EQ(websearch::ReadAddressTemplate(c.text, c.keywordsRequired, parsed), "");
    EXPECT_EQ(parsed.scheme, c.scheme);
    EXPECT_EQ(parsed.server, c.server);
    EXPECT_EQ(websearch::FillAddressTemplate(parsed, "red cars+"), c.url);
  }
}

TEST(AddressTemplates, BadOnesAreRefusedWithTheReason) {
  struct Case {
    std::string text;
    bool keywordsRequired;
    const char* why;
  };
  const Case cases[] = {
      {"https://search.example/search?q=red", true, "it has no %s where the keywords go"},
      {"https://search.example/%s?q=%s", false, "it holds more than one %s"},
      {"https://search.example/s?q=%s&n=50%", true,
       "it holds a % that is neither %s, %% nor % and two hex digits"},
      {"https://search.example/s?q=%s&d=%d", true,
       "it holds a % that is neither %s, %% nor % and two hex digits"},
      {"https://search.example/s?q=%S", true, "it holds a % that is neither %s, %% nor % and two hex digits"},
      {"https://search.example/s?q=%s&x=%4", true,
       "it holds a % that is neither %s, %% nor % and two hex digits"},
      {"ftp://files.example/%s", true, "it does not begin with http:// or https://"},
      {"search.example/?q=%s", true, "it does not begin with http:// or https://"},
      {"https://search.example/s?q=%s and more", true, "it holds a blank or a control character"},
      {"https://search.example/s?q=%s\r\nHost: other", true, "it holds a blank or a control character"},
      {"https://user:secret@search.example/?q=%s", true,
       "it names a user or password before the host, which would be kept and sent in the clear"},
      {"https://%s.example/", true, "its %s is in the host, not in the path or query"},
      {"https:///?q=%s", true, "it names no host"},
      {"https://[::1]:8080/?q=%s", true, "its host holds '['"},
      {"https://search.example:99999/?q=%s", true, "its port is not a number from 1 to 65535"},
      {"https://search.example:80a/?q=%s", true, "its port is not a number"},
      {"https://" + std::string(124, 'h') + ".ex/?q=%s", true, ""},  // 127 bytes: good
      {"https://" + std::string(125, 'h') + ".ex/?q=%s", true, "its host is 128 bytes long, more than 127"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AddressTemplate parsed;
    EXPECT_EQ(websearch::ReadAddressTemplate(c.text, c.keywordsRequired, parsed), c.why);
  }
}

}  // namespace
