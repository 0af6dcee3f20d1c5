// Searches whose Scheme is https and monitored https addresses, fetched over TLS from nginx
// and our TLS server on 127.0.0.1: what is recorded, the lines a bad certificate writes, the
// port an https address defaults to, and the gateway form with "https://".
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "results/ResultRecord.h"
#include "search/HttpClient.h"
#include "search/Monitor.h"
#include "search/SearchRun.h"
#include "support/HttpServers.h"
#include "support/RunFixture.h"
#include "support/TlsPeers.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::NginxServer;
using testsupport::TestCertificates;
using testsupport::TlsLoopbackServer;

const char kAgent[] = "User-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 None\r\n";

// Adds TLS to the project fixture: nginx serves files from root with a chosen certificate, and the
// settings trust the test CA. Tests write their subject file first and then call Open, which loads
// it. Sockets are started last in SetUp and stopped in TearDown.
class HttpsSearchTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    if (!certs.error.empty()) GTEST_SKIP() << certs.error;
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    // Both kinds of logging are needed: the tests compare the Begin and End lines as well as the
    // error lines.
    run.log.errorLogging = true;
    run.log.detailLogging = true;
    std::remove(SettingsFilePath().c_str());
    WriteSettingText("Network", "TrustedCA", certs.caFile);
    // Uses the last part of the fixture's directory, so "/tmp/abc" gives "root-abc" and the served
    // files stay apart from the project's own.
    root = testsupport::MakeTempDir("root-" + dir.substr(dir.rfind('/') + 1));
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override {
    StopSockets();
    runState = kRunIdle;
  }
  // The caller owns the server and must keep the pointer for as long as it fetches. EXPECT is used
  // because ASSERT cannot return from a function with a result, so a server that failed to start
  // is still handed back.
  std::unique_ptr<NginxServer> Serve(const TestCertificates::Pair& pair) {
    auto nginx =
        std::make_unique<NginxServer>(root, testsupport::NginxOptions{pair.certificate, pair.key, ""});
    EXPECT_NE(nginx->Port(), 0) << nginx->Error();
    return nginx;
  }
  std::string Message() { return ui.status[platform::StatusPane::kMessage]; }

  const TestCertificates& certs = TestCertificates::Get();
  std::string root;
};

// Runs two searches of one subject against the same page, one behind a good certificate and one
// behind an expired one. Only the first may record links, and the second must fail without undoing
// them.
TEST_F(HttpsSearchTest, AnHttpsSearchIsFetchedOverTls) {
  testsupport::WriteFile(root + "/find.html",
                         "<HTML><A HREF=\"https://fish.example/trout.html\">Trout</A>"
                         "<A HREF=\"http://fish.example/carp.html\">Carp</A></HTML>");
  auto good = Serve(certs.good);
  auto expired = Serve(certs.expired);
  // The two sections spell the scheme in different case, so both spellings must lead to TLS: the
  // first by succeeding, the second by failing in the handshake.
  const std::string sections = "[1]\r\nTitle=Web\r\nServer=localhost:" + std::to_string(good->Port()) +
                               "\r\nScheme=HTTPS\r\nType=GET\r\nURL=/find.html\r\n"
                               "[2]\r\nTitle=News\r\nServer=localhost:" +
                               std::to_string(expired->Port()) +
                               "\r\nScheme=https\r\nType=GET\r\nURL=/find.html\r\n";
  testsupport::WriteFile(dataDir + "/JAVA1.TPK", "[Header]\r\nTitle=Java\r\n" + sections);
  Open();
  CSubject& subject = *project.m_subjects.at(0);

  RunSubjectSearches(run, subject, nullptr);

  std::vector<std::string> recorded;
  results::ResultRecord r;
  // Record numbers start at 1, and the first failing load marks the end of the table. A link
  // wrongly recorded for News would show up as a further entry.
  for (uint32_t recno = 1; results::LoadResult(recno, r, Table()) == 0; ++recno)
    recorded.push_back(r.m_szSearch + " " + r.LinkTitle() + " " + r.Url());
  EXPECT_EQ(recorded, (std::vector<std::string>{"Web Trout https://fish.example/trout.html",
                                                "Web Carp http://fish.example/carp.html"}));
  // News has a Begin line but no End line: the failed handshake is the last thing logged for it.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "Begin-> Subject: Java   Search: Web",
                           "End->   Subject: Java   Search: Web",
                           "Begin-> Subject: Java   Search: News",
                           "10 TLS error during handshake: certificate has expired.  Host localhost",
                       }));
}

// The host lies under the reserved "invalid" domain, which never resolves. The test works because
// the client leaves the name to the proxy, and the proxy answers 403 at once.
TEST_F(HttpsSearchTest, AnHttpsSearchDefaultsToPort443) {
  // Through a proxy that refuses, the tunnel it was asked for names the port.
  LoopbackServer proxy(LoopbackServer::Respond("HTTP/1.0 403 Forbidden\r\n\r\n"));
  WriteSettingText("Proxy", "Server", "127.0.0.1");
  WriteSettingText("Proxy", "Port", std::to_string(proxy.Port()));
  testsupport::WriteFile(dataDir + "/JAVA1.TPK",
                         "[Header]\r\nTitle=Java\r\n[1]\r\nTitle=Web\r\nServer=search.example.invalid\r\n"
                         "Scheme=https\r\nType=GET\r\nURL=/find\r\n");
  Open();
  RunOneSearch(run, *project.m_subjects.at(0)->m_searches.at(0));
  ASSERT_TRUE(proxy.WaitForConnections(1));
  // The section names no port, so the 443 in both the CONNECT line and the Host header can only
  // come from the scheme.
  EXPECT_EQ(proxy.Requests()[0],
            "CONNECT search.example.invalid:443 HTTP/1.0\r\nHost: search.example.invalid:443\r\n" +
                std::string(kAgent) + "\r\n");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "Begin-> Subject: Java   Search: Web",
                           "403 Proxy refused CONNECT search.example.invalid:443: HTTP/1.0 403 Forbidden.  "
                           "Host 127.0.0.1",
                       }));
}

// The scheme has to match as a whole and in any case: "httpsx" begins with "https" but still gets
// 80. A port in the address wins over the default, as 8443 does.
TEST(SplitHttpsUrl, Port443UnlessNamed) {
  const struct {
    const char* url;
    uint16_t port;
  } cases[] = {{"https://host/x", 443},
               {"HTTPS://host/x", 443},
               {"https://host:8443/x", 8443},
               {"http://host/x", 80},
               {"httpsx://host/x", 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    UrlParts parts;
    ASSERT_TRUE(SplitUrl(c.url, parts));
    EXPECT_EQ(parts.port, c.port);
  }
}

// The same address is checked with times around the file's own, then a server with a wrong
// certificate is tried. The address ends in a slash, so nginx answers with the directory's
// index.html.
TEST_F(HttpsSearchTest, AMonitoredHttpsAddressIsCheckedOverTls) {
  (void)!system(("mkdir -p '" + root + "/dir'").c_str());
  testsupport::WriteFile(root + "/dir/index.html", "<html>watched</html>");
  // nginx takes Last-Modified from the file's modification time, so fixing it here makes the
  // comparisons below exact to the second.
  timeval times[2] = {{1136214245, 0}, {1136214245, 0}};  // Mon, 02 Jan 2006 15:04:05 GMT
  ASSERT_EQ(utimes((root + "/dir/index.html").c_str(), times), 0);
  auto good = Serve(certs.good);
  auto otherName = Serve(certs.otherName);
  const std::string goodAddress = "https://localhost:" + std::to_string(good->Port()) + "/dir/";

  // One second before the file's time counts as newer, while the equal time below does not: the
  // comparison is strict.
  EXPECT_TRUE(CheckMonitoredUrl(run, goodAddress, 1136214245 - 1));
  EXPECT_EQ(Message(), "Monitor: Newer");
  EXPECT_FALSE(CheckMonitoredUrl(run, goodAddress, 1136214245));
  EXPECT_EQ(Message(), "Monitor: Same");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});

  // A certificate for another name is never taken for the page.
  const std::string port = std::to_string(otherName->Port());
  // With time 0 any dated page would count as newer, so the false result can only come from the
  // failed connection. Two lines follow, the handshake error first and then the monitor's own.
  EXPECT_FALSE(CheckMonitoredUrl(run, "https://localhost:" + port + "/dir/", 0));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "62 TLS error during handshake: hostname mismatch.  Host localhost",
                           "Watching: Could not connect to host: localhost  Port: " + port,
                       }));
}

// The response carries only headers, which is enough here: its date is later than the 0 passed in,
// so the address counts as newer.
TEST_F(HttpsSearchTest, TheGatewayFormOfAnHttpsAddress) {
  TlsLoopbackServer::Options options;
  options.bytes = "HTTP/1.0 200 OK\r\nLast-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n\r\n";
  TlsLoopbackServer server(options);
  WriteSettingText("Gateway", "Server", "on");
  const std::string host = "localhost:" + std::to_string(server.Port());
  EXPECT_TRUE(CheckMonitoredUrl(run, "https://" + host + "/a/page.html", 0));
  ASSERT_TRUE(server.WaitForConnections(1));
  // The request line holds the full address, scheme and port included, yet it still travels over
  // TLS to the host that the address names.
  EXPECT_EQ(server.Requests()[0], "GET https://" + host + "/a/page.html HTTP/1.0\r\nHost: " + host +
                                      "\r\nAccept: */*\r\n" + kAgent + "\r\n");
}

}  // namespace
