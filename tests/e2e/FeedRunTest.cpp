// The built trawl in an unattended batch run on a project whose subject has a feed search
// and a page search that follows redirects, against nginx on 127.0.0.1: the feed's items
// and the redirected page's links are recorded New, a second run makes them Old, and a
// feed that is not one is an ERROR line and the run's failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "results/Recording.h"
#include "results/ResultsTable.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/TestSupport.h"

namespace {

using testsupport::NginxServer;
using testsupport::ProcessResult;

// A search section in the form the web-search module writes.
std::string Section(int number, const std::string& title, const std::string& server, const std::string& url,
                    const std::string& read, const std::string& rejects) {
  return "[" + std::to_string(number) + "]\r\nTitle=" + title +
         "\r\nType=GET\r\nScheme=http\r\nServer=" + server + "\r\nURL=" + url + "\r\nRead=" + read +
         "\r\nFollow=1\r\n" + rejects + "Keywords=\r\nService=http://" + server + url + "\r\n";
}

TEST(FeedRun, FeedAndRedirectedPageSearches) {
  if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  const std::string dir = testsupport::MakeTempDir("feedrun");
  const std::string root = dir + "/www";
  std::filesystem::create_directories(root);
  testsupport::WriteFile(root + "/news.atom",
                         testsupport::ReadFile(testsupport::SourceDir() + "/tests/search/feeds/news.atom"));
  testsupport::WriteFile(root + "/bad.atom", "<html><body>Not here</body></html>");
  testsupport::WriteFile(root + "/results.html",
                         "<A HREF=\"http://fish.example/trout.html\">Trout</A> <A HREF=\"/next\">Next</A>");
  NginxServer nginx(root, {"", "",
                           "location = /search { return 302 /results.html; }\n"
                           "location = /feed { return 301 /news.atom; }\n"});
  ASSERT_NE(nginx.Port(), 0) << nginx.Error();
  const std::string server = "127.0.0.1:" + std::to_string(nginx.Port());

  const std::string home = dir + "/home";
  std::filesystem::create_directories(home);
  ASSERT_TRUE(platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000"));
  const std::string project = testsupport::WriteProject(dir, "LAKE", "Lake");
  const std::string data = dir + "/LAKE.DIR";
  for (const char* key : {"PreRunOn", "PostRunOn", "DelayOn"})
    ASSERT_TRUE(platform::WriteProfileString(project, "U", key, "0"));
  auto writeSubject = [&](const std::string& feedUrl) {
    testsupport::WriteFile(
        data + "/LAKE1.TPK",
        "[Header]\r\nTitle=Lake\r\n" + Section(1, "News feed", server, feedUrl, "feed", "") +
            Section(2, "Search", server, "/search?q=trout", "page", "E0=Snews.example\r\n"));
  };
  auto trawl = [&] {
    return testsupport::RunProcess({testsupport::BinDir() + "/trawl", "--batch", "/U", "/E", project},
                                   {"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
                                   120);
  };
  auto recorded = [&] {
    std::vector<std::string> lines;
    results::ResultsTable table(data, project);
    results::ResultRecord r;
    for (uint32_t recno = 1; results::LoadResult(recno, r, table) == 0; ++recno)
      lines.push_back(r.m_szSearch + ": " + std::string(1, r.Status()) + " " + r.LinkTitle() + " " + r.Url());
    return lines;
  };

  writeSubject("/feed");
  ProcessResult r = trawl();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(recorded(), (std::vector<std::string>{
                            "News feed: N Boats & more http://news.example/blog/2024/boats.html",
                            "News feed: N Nets and lines http://news.example/nets",
                            "News feed: N Its own base http://elsewhere.example/a/b",
                            "Search: N Trout http://fish.example/trout.html",
                            "Search: R Next /next",
                        }));

  // Found again: Old, and no second record.
  r = trawl();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(recorded(), (std::vector<std::string>{
                            "News feed: O Boats & more http://news.example/blog/2024/boats.html",
                            "News feed: O Nets and lines http://news.example/nets",
                            "News feed: O Its own base http://elsewhere.example/a/b",
                            "Search: O Trout http://fish.example/trout.html",
                            "Search: R Next /next",
                        }));

  // A feed that is not one fails the run as a failing search does; the other search runs.
  writeSubject("/bad.atom");
  r = trawl();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "ERROR  Not a feed (the document is html, not RSS or Atom).  Subject: Lake  Search: News feed\n");
  EXPECT_EQ(recorded().size(), 5u);
}

}  // namespace
