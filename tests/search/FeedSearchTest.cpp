// Searches that read feeds and follow redirects, run against nginx (plain and TLS) and our
// scripted server on 127.0.0.1: what is recorded, the ERROR line of a bad feed, of a loop
// and of a sixth redirect, and the method each kind of redirect asks with.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "results/ResultRecord.h"
#include "search/HttpClient.h"
#include "search/Redirects.h"
#include "search/SearchRun.h"
#include "support/HttpServers.h"
#include "support/RunFixture.h"
#include "support/TlsPeers.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::NginxServer;
using testsupport::TestCertificates;

// A section of the subject file: a request for path on server, with more keys after it.
std::string Section(int number, const std::string& title, const std::string& server, const std::string& path,
                    const std::string& keys, const std::string& method = "GET") {
  return "[" + std::to_string(number) + "]\r\nTitle=" + title + "\r\nScheme=http\r\nServer=" + server +
         "\r\nType=" + method + "\r\nURL=" + path + "\r\n" + keys;
}

class FeedSearchTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    run.log.errorLogging = true;
    std::remove(SettingsFilePath().c_str());
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override {
    StopSockets();
    runState = kRunIdle;
  }
  // Runs the searches of the subject file that holds sections.
  void RunSubject(const std::string& sections) {
    testsupport::WriteFile(dataDir + "/FISH1.TPK", "[Header]\r\nTitle=Fish\r\n" + sections);
    Open();
    RunSubjectSearches(run, *project.m_subjects.at(0), nullptr);
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> recorded;
    results::ResultRecord r;
    for (uint32_t recno = 1; results::LoadResult(recno, r, Table()) == 0; ++recno)
      recorded.push_back(r.m_szSearch + ": " + std::string(1, r.Status()) + " " + r.LinkTitle() + " " +
                         r.Url());
    return recorded;
  }
};

TEST_F(FeedSearchTest, FeedsAndRedirectsFromNginx) {
  if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  const TestCertificates& certs = TestCertificates::Get();
  if (!certs.error.empty()) GTEST_SKIP() << certs.error;
  WriteSettingText("Network", "TrustedCA", certs.caFile);
  const std::string root = testsupport::MakeTempDir("feed-root");
  for (const char* name : {"wordpress.rss", "news.atom"})
    testsupport::WriteFile(root + "/" + name,
                           testsupport::ReadFile(testsupport::SourceDir() + "/tests/search/feeds/" + name));
  const std::string rss = testsupport::ReadFile(root + "/wordpress.rss");
  testsupport::WriteFile(root + "/cut.rss", rss.substr(0, rss.find("<item>", rss.find("<item>") + 1)));
  testsupport::WriteFile(root + "/page.html", "<A HREF=\"http://fish.example/pike.html\">Pike</A>");

  NginxServer secure(root, {certs.good.certificate, certs.good.key, ""});
  ASSERT_NE(secure.Port(), 0) << secure.Error();
  // Relative redirects (absolute_redirect off), a chain of five, one of six, a loop, and
  // one to the TLS server.
  std::string directives =
      "absolute_redirect off;\n"
      "location = /moved.rss { return 301 /wordpress.rss; }\n"
      "location = /moved.html { return 301 /page.html; }\n"
      "location = /loop-a { return 302 loop-b; }\n"
      "location = /loop-b { return 307 /loop-a; }\n"
      "location = /secure.atom { return 302 https://localhost:" +
      std::to_string(secure.Port()) + "/news.atom; }\n";
  for (int hop = 1; hop <= 6; ++hop)
    directives += "location = /hop" + std::to_string(hop) + " { return 308 " +
                  (hop == 1 ? std::string("/page.html") : "/hop" + std::to_string(hop - 1)) + "; }\n";
  NginxServer plain(root, {"", "", directives});
  ASSERT_NE(plain.Port(), 0) << plain.Error();
  const std::string server = "127.0.0.1:" + std::to_string(plain.Port());

  RunSubject(Section(1, "Blog", server, "/moved.rss", "Read=feed\r\nE0=Scarp\r\n") +
             Section(2, "News", server, "/secure.atom", "Read=feed\r\n") +
             Section(3, "Five", server, "/hop5", "Follow=1\r\n") +
             Section(4, "Six", server, "/hop6", "Follow=1\r\n") +
             Section(5, "Loop", server, "/loop-a", "Read=page\r\nFollow=1\r\n") +
             Section(6, "Cut", server, "/cut.rss", "Read=feed\r\n") +
             Section(7, "Unfollowed", server, "/moved.html", ""));

  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            "Blog: N Trout season opens https://fish.example/2024/05/06/trout-season/",
                            "Blog: R Carp \u2013 a guide for beginners https://fish.example/carp-guide/",
                            "Blog: N Eel news https://fish.example/eel/",
                            "Blog: R Boats for sale /classifieds/boats/",
                            "News: N Boats & more http://news.example/blog/2024/boats.html",
                            "News: N Nets and lines http://news.example/nets",
                            "News: N Its own base http://elsewhere.example/a/b",
                            "Five: N Pike http://fish.example/pike.html",
                        }));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "More than 5 redirects, the next to http://" + server +
                               "/page.html.  Subject: Fish  "
                               "Search: Six",
                           "Redirect loop at http://" + server + "/loop-a.  Subject: Fish  Search: Loop",
                           "Not a feed (not well-formed XML at line 30: Extra content at the end of the "
                           "document).  Subject: Fish  Search: Cut",
                           "No valid URLs found in Subject: Fish  Search: Unfollowed  The search may be too "
                           "narrow, or the server may be busy.",
                       }));
}

// What each redirect asks next, seen by our scripted server: 303 and a POST's 301 or 302
// turn into a GET, 307 and 308 keep the method and its form data. A search without Follow
// takes the redirect's page as it is.
TEST_F(FeedSearchTest, TheMethodAfterARedirect) {
  const struct {
    const char* status;
    const char* method;
    const char* follow;
    const char* next;  // the start of the second request; "" for none
  } cases[] = {
      {"303 See Other", "POST", "1", "GET /found HTTP/1.0\r\n"},
      {"302 Found", "POST", "1", "GET /found HTTP/1.0\r\n"},
      {"301 Moved Permanently", "GET", "1", "GET /found HTTP/1.0\r\n"},
      {"307 Temporary Redirect", "POST", "1", "POST /found HTTP/1.0\r\n"},
      {"308 Permanent Redirect", "POST", "1", "POST /found HTTP/1.0\r\n"},
      {"302 Found", "POST", "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.method + " Follow=" + c.follow);
    LoopbackServer server(std::vector<LoopbackServer::Script>{
        LoopbackServer::Respond(std::string("HTTP/1.0 ") + c.status +
                                "\r\nLocation: found\r\n\r\n<A HREF=\"http://moved.example/\">Moved</A>"),
        LoopbackServer::Respond(
            LoopbackServer::HttpResponse("<A HREF=\"http://found.example/\">Found</A>"))});
    OpenWithEmptyTable();
    Close();
    RunSubject(Section(1, "Form", "127.0.0.1:" + std::to_string(server.Port()), "/ask",
                       std::string("POST=q=fish\r\nFollow=") + c.follow + "\r\n", c.method));
    ASSERT_TRUE(server.WaitForConnections(*c.next ? 2 : 1));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), *c.next ? 2u : 1u);
    if (*c.next) {
      EXPECT_EQ(requests[1].substr(0, std::string(c.next).size()), c.next);
      const bool keepsForm = std::string(c.next).rfind("POST", 0) == 0;
      EXPECT_EQ(requests[1].substr(requests[1].size() - 6) == "q=fish", keepsForm) << requests[1];
    }
    EXPECT_EQ(Recorded(), std::vector<std::string>{*c.next ? "Form: N Found http://found.example/"
                                                           : "Form: N Moved http://moved.example/"});
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  }
}

// A Location longer than a header line is kept is not followed: what is left of it is
// not the address the server named.
TEST(RedirectOf, ALocationCutShortIsToldApart) {
  const std::string page = testsupport::MakeTempDir("redirect") + "/page";
  for (size_t length : {size_t{200}, size_t{1100}}) {
    const std::string target = "http://fish.example/" + std::string(length, 'a');
    testsupport::WriteFile(page, "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\n\r\n");
    int code = 0;
    std::string location;
    bool cut = true;
    ASSERT_TRUE(RedirectOf(page, code, location, cut));
    EXPECT_EQ(code, 302);
    EXPECT_EQ(cut, length > 1000) << length;
    if (!cut) {
      EXPECT_EQ(location, target);
    }
  }
}

}  // namespace
