// URL monitoring: splitting addresses, reading the header block of a saved response, the
// three HTTP date forms, and whole checks against our loopback server and nginx.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Clock.h"
#include "platform/SettingsFile.h"
#include "search/HttpClient.h"
#include "search/HttpResponse.h"
#include "search/Monitor.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"
#include "support/NetFixture.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::LoopbackServer;

constexpr long long kNov1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
const char kNov1994Text[] = "Sun, 06 Nov 1994 08:49:37 GMT";

TEST(SplitUrl, Examples) {
  struct Case {
    const char* url;
    bool usable;
    const char *scheme, *host;
    uint16_t port;
    const char *directory, *file, *path;
  };
  const Case cases[] = {
      {"http://host/a/b/page.html", true, "http:", "host", 80, "/a/b", "page.html", "/a/b/page.html"},
      {"http://host/", true, "http:", "host", 80, "", "index.html", "/index.html"},
      {"http://host/dir/", true, "http:", "host", 80, "/dir", "index.html", "/dir/index.html"},
      {"http://host:8080/x.html", true, "http:", "host", 8080, "", "x.html", "/x.html"},
      {"http:\\\\host\\dir\\x.html", true, "http:", "host", 80, "/dir", "x.html", "/dir/x.html"},
      {"http://host", true, "http:", "", 80, "", "host", "/host"},
      {"http://host:abc/x", true, "http:", "host", 0, "", "x", "/x"},
      {"http://host:99999/x", true, "http:", "host", 0, "", "x", "/x"},
      {"host/page.html", true, "", "host", 80, "", "page.html", "/page.html"},
      {"gopher123://host/x", true, "gopher123:", "host", 80, "", "x", "/x"},  // 10 bytes: the most
      {"gopher1234://host/x", false, "", "", 80, "", "", ""},
      {"http://host/cgi-bin/q?a=b/c", true, "http:", "host", 80, "/cgi-bin/q?a=b", "c", "/cgi-bin/q?a=b/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UrlParts parts;
    ASSERT_EQ(SplitUrl(c.url, parts), c.usable);
    if (!c.usable) continue;
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.file, c.file);
    EXPECT_EQ(parts.RequestPath(), c.path);
  }
}

TEST(ReadHeaderLine, Endings) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // every line until the end of the text
  };
  const std::string longLine(1500, 'x');
  const Case cases[] = {
      {"cr lf", "A\r\nB\r\n", {"A", "B"}},
      {"bare lf", "A\nB\n", {"A", "B"}},
      {"bare cr", "A\rB\r", {"A", "B"}},
      {"nul", std::string("A\0B", 3), {"A", "B"}},
      {"lf cr is two endings", "A\n\rB", {"A", "", "B"}},
      {"cr cr lf", "A\r\r\nB", {"A", "", "B"}},
      {"no ending", "AB", {"AB"}},
      {"long line cut", longLine + "\r\nNEXT", {std::string(1023, 'x'), "NEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    size_t position = 0;
    while (position < c.text.size()) lines.push_back(ReadHeaderLine(c.text.data(), c.text.size(), position));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(position, c.text.size());
  }
  size_t position = 2;
  EXPECT_EQ(ReadHeaderLine("AB", 2, position), "");  // at the end: empty, position kept
  EXPECT_EQ(position, 2u);
}

TEST(ReadLastModified, HeaderBlock) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<long long> expected;
  };
  const std::string lm = std::string("Last-Modified: ") + kNov1994Text;
  const Case cases[] = {
      {"cr lf", "HTTP/1.0 200 OK\r\n" + lm + "\r\nContent-Length: 2\r\n\r\nhi", kNov1994},
      {"bare lf header end", "HTTP/1.0 200 OK\n" + lm + "\n\nhi", kNov1994},
      {"any letter case", "HTTP/1.0 200 OK\r\nlast-modified: sun, 06 nov 1994 08:49:37 gmt\r\n\r\n",
       kNov1994},
      {"after the empty line", "HTTP/1.0 200 OK\r\n\r\n" + lm + "\r\n", std::nullopt},
      {"no blank after the colon", "HTTP/1.0 200 OK\r\nLast-modified:Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n",
       std::nullopt},
      {"later line replaces",
       "HTTP/1.0 200 OK\r\n" + lm + "\r\nLast-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n\r\n", 1136214245},
      {"unreadable date", "HTTP/1.0 200 OK\r\nLast-Modified: yesterday\r\n\r\n", std::nullopt},
      {"none", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"beyond 65535 bytes",
       "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(65535, 'p') + "\r\n" + lm + "\r\n\r\n", std::nullopt},
      {"ends inside the block", "HTTP/1.0 200 OK\r\n" + lm, kNov1994},
      // The first second of 1970 is a date like any other, and so is one before it.
      {"1970", "HTTP/1.0 200 OK\r\nLast-Modified: Thu, 01 Jan 1970 00:00:00 GMT\r\n\r\n", 0},
      {"before 1970", "HTTP/1.0 404 Not Found\r\nLast-Modified: Wed, 31 Dec 1969 23:59:59 GMT\r\n\r\n", -1},
  };
  const std::string dir = testsupport::MakeTempDir("lastmodified");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir + "/page", c.bytes);
    EXPECT_EQ(ReadResponseHead(dir + "/page").lastModified, c.expected);
  }
  EXPECT_EQ(ReadResponseHead(dir + "/missing").lastModified, std::nullopt);
}

class HttpDateTest : public ::testing::Test {
 protected:
  // Two-digit years are read against the current year: pinned to 24 Dec 2026.
  void SetUp() override {
    platform::SetClockForTesting([] { return 1798081200LL; });
  }
  void TearDown() override { platform::SetClockForTesting({}); }
};

TEST_F(HttpDateTest, Forms) {
  struct Case {
    const char* text;
    std::optional<long long> expected;
  };
  const Case cases[] = {
      {"SUN, 06 NOV 1994 08:49:37 GMT", kNov1994},
      {"SUNDAY, 06-NOV-94 08:49:37 GMT", kNov1994},
      {"SUN NOV  6 08:49:37 1994", kNov1994},
      {"06 NOV 1994 08:49:37 GMT", kNov1994},   // no weekday
      {"SUN, 06 NOV 1994 08:49:37", kNov1994},  // no zone
      {"  SUN, 06 NOV 1994 08:49:37 GMT  ", kNov1994},
      {"MON, 02 JAN 2006 15:04:05 GMT", 1136214245},
      {"MONDAY, 02-JAN-06 15:04:05 GMT", 1136214245},
      {"THU, 24 DEC 2026 03:00:00 GMT", 1798081200},
      {"THURSDAY, 24-DEC-26 03:00:00 GMT", 1798081200},
      {"THU DEC 24 03:00:00 2026", 1798081200},
      {"WED, 29 FEB 2040 12:00:00 GMT", 2214129600},
      {"THU, 29 FEB 2024 23:59:59 GMT", 1709251199},
      {"TUE, 29 FEB 2000 00:00:00 GMT", 951782400},
      {"SATURDAY, 20-JUL-69 20:17:40 GMT", 3141577060},  // 2069: within 50 years ahead
      {"SATURDAY, 04-JUL-76 00:00:00 GMT", 3361046400},  // 2076: exactly 50 years ahead
      {"WEDNESDAY, 25-MAY-77 00:00:00 GMT", 233366400},  // 2077 would be 51 ahead: 1977
      {"FRI, 31 DEC 9999 23:59:59 GMT", 253402300799},
      {"THU, 01 JAN 1970 00:00:01 GMT", 1},
      {"THU, 01 JAN 1970 00:00:00 GMT", 0},  // a date, not "none"
      // Before 1970: a negative time.
      {"WED, 31 DEC 1969 23:59:59 GMT", -1},
      {"THU, 01 JAN 1970 00:30:00 +0100", -1800},
      {"THU, 06 NOV 1969 08:49:37 GMT", -4806623},
      {"MON, 01 JAN 1900 00:00:00 GMT", -2208988800},
      {"SAT, 01 JAN 0000 00:00:00 GMT", -62167219200},
      // Not a date: none.
      {"", std::nullopt},
      {"GARBAGE", std::nullopt},
      {"06 NOV 1994", std::nullopt},                    // no time
      {"SUN, 06 XYZ 1994 08:49:37 GMT", std::nullopt},  // no month
      {"SUN, 06 NOV 08:49:37 GMT", std::nullopt},       // no year
      {"SUN, 32 NOV 1994 08:49:37 GMT", std::nullopt},  // day out of range
      {"SUN, 31 NOV 1994 08:49:37 GMT", std::nullopt},  // November has 30 days
      {"TUE, 29 FEB 2100 00:00:00 GMT", std::nullopt},  // 2100 is no leap year
      {"SUN, 00 NOV 1994 08:49:37 GMT", std::nullopt},
      {"SUN, 06 NOV 1994 24:00:00 GMT", std::nullopt},
      {"SUN, 06 NOV 1994 08:60:00 GMT", std::nullopt},
      // What servers send today: numeric zones, UTC and UT, no seconds, words after the zone.
      {"SUN, 06 NOV 1994 08:49 GMT", kNov1994 - 37},
      {"SUN, 06 NOV 1994 08:49:37 +0000", kNov1994},
      {"SUN, 06 NOV 1994 09:49:37 +0100", kNov1994},
      {"SUN, 06 NOV 1994 03:49:37 -0500", kNov1994},
      {"SUN, 06 NOV 1994 14:19:37 +05:30", kNov1994},
      {"SUN, 06 NOV 1994 08:49:37 UTC", kNov1994},
      {"SUN, 06 NOV 1994 08:49:37 UT", kNov1994},
      {"SUN, 06 NOV 1994 00:49:37 PST", kNov1994},
      {"SUN, 06 NOV 1994 08:49:37 GMT (COORDINATED UNIVERSAL TIME)", kNov1994},
      {"SUNDAY, 06-NOV-94 03:49:37 -0500", kNov1994},
      // A zone name with an offset after it.
      {"SUN, 06 NOV 1994 08:49:37 GMT+00:00", kNov1994},
      {"SUN, 06 NOV 1994 09:49:37 GMT+01:00", kNov1994},
      {"SUN, 06 NOV 1994 03:49:37 GMT-05:00", kNov1994},
      {"SUN, 06 NOV 1994 03:49:37 UTC-0500", kNov1994},
      {"SUN, 06 NOV 1994 08:49:37 UT+0000", kNov1994},
      {"SUN, 06 NOV 1994 08:49:37 GMT+", std::nullopt},
      {"SUN, 06 NOV 1994 08:49:37 GMT+24:00", std::nullopt},
      {"SUN, 06 NOV 1994 08:49:37 PST+0100", std::nullopt},
      {"SUN, 06 NOV 1994 08:49:37 JUNK", std::nullopt},   // no zone there: not a date
      {"SUN, 06 NOV 1994 08:49:37 +2400", std::nullopt},  // no such offset
      {"SUN, 06 NOV 1994 08:49:37 +01", std::nullopt},
      {"SUN, 06 NOV 994 08:49:37 GMT", std::nullopt},
      {"1994-11-06T08:49:37Z", std::nullopt},
      {"FUNDAY, 06 NOV 1994 08:49:37 GMT", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHttpDate(c.text), c.expected);
  }
}

// Whole checks with the log switched on; every check fetches from a real server.
class CheckMonitoredUrlTest : public testsupport::NetTest {
 protected:
  std::string Message() { return ui.status[platform::StatusPane::kMessage]; }
  static std::string Address(uint16_t port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

TEST_F(CheckMonitoredUrlTest, ComparesLastModifiedWithStoredTime) {
  LoopbackServer server(LoopbackServer::Respond(
      LoopbackServer::HttpResponse("<html></html>", std::string("Last-Modified: ") + kNov1994Text + "\r\n")));
  ASSERT_NE(server.Port(), 0);
  struct Case {
    long long stored;
    bool newer;
    const char* message;
  };
  const Case cases[] = {
      {kNov1994 - 1, true, "Monitor: Newer"},
      {kNov1994, false, "Monitor: Same"},
      {kNov1994 + 1, false, "Monitor: Older"},
      {0x100000000LL, false, "Monitor: Older"},  // compared as 64-bit numbers, not cut to 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(CheckMonitoredUrl(run, Address(server.Port(), "/dir/"), c.stored), c.newer);
    EXPECT_EQ(Message(), c.message);
  }
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  // The page's bytes are in the temporary page file; the request names the directory's
  // index page and the port in its Host line.
  EXPECT_NE(testsupport::ReadFile(TempPageFilePath()).find("<html></html>"), std::string::npos);
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_EQ(server.Requests()[0],
            "GET /dir/index.html HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                "\r\nAccept: */*\r\nUser-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 "
                "None\r\n\r\n");
}

// What the server answered decides before any date: an error page or a redirection is not
// the page watched, even with a Last-Modified of its own. A date before 1970 compares as
// the time it names; the time of a newer page is handed back.
TEST_F(CheckMonitoredUrlTest, TheServersAnswer) {
  const std::string date = "Last-Modified: Wed, 31 Dec 1969 23:59:59 GMT\r\n";
  struct Case {
    const char* name;
    std::string response;
    long long stored;
    bool newer;
    std::string log;      // "" for none; the address follows " for URL: "
    std::string message;  // the status text when the date was compared
  };
  const Case cases[] = {
      {"404 with a date", "HTTP/1.0 404 Not Found\r\n" + date + "\r\nnot here", -2, false,
       "Server answered 404 Not Found", ""},
      {"a redirection", "HTTP/1.1 301 Moved Permanently\r\nLocation: /new\r\n" + date + "\r\n", -2, false,
       "Server answered 301 Moved Permanently", ""},
      {"the reason as sent", "HTTP/1.1 500 Internal  Error  \r\n\r\n", 0, false,
       "Server answered 500 Internal  Error", ""},
      {"no reason", "HTTP/1.0 503\r\n\r\n", 0, false, "Server answered 503", ""},
      {"2xx without a date", "HTTP/1.0 200 OK\r\n\r\nhello", 0, false,
       "Server does not support Last-Modified", ""},
      {"no status line", "hello", 0, false, "Server does not support Last-Modified", ""},
      {"before 1970, newer", "HTTP/1.0 200 OK\r\n" + date + "\r\n", -2, true, "", "Monitor: Newer"},
      {"before 1970, same", "HTTP/1.0 204 No Content\r\n" + date + "\r\n", -1, false, "", "Monitor: Same"},
      {"before 1970, older", "HTTP/1.0 200 OK\r\n" + date + "\r\n", 0, false, "", "Monitor: Older"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(LoopbackServer::Respond(c.response));
    const std::string address = Address(server.Port(), "/page.html");
    ui.status.clear();
    long long changedAt = 12345;
    EXPECT_EQ(CheckMonitoredUrl(run, address, c.stored, nullptr, &changedAt), c.newer);
    EXPECT_EQ(changedAt, c.newer ? -1 : 12345);
    EXPECT_EQ(TakeLog(), c.log.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Result not monitored. " + c.log +
                                                                  " for URL: " + address});
    if (!c.message.empty()) {
      EXPECT_EQ(Message(), c.message);
    }
  }
}

TEST_F(CheckMonitoredUrlTest, PortEightyKeepsHostAlone) {
  // Through the proxy setting a port-80 address reaches our server; its Host line has no port.
  LoopbackServer server(LoopbackServer::Respond(
      LoopbackServer::HttpResponse("x", "Last-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n")));
  ASSERT_NE(server.Port(), 0);
  WriteSettingText("Proxy", "Server", "127.0.0.1");
  WriteSettingText("Proxy", "Port", std::to_string(server.Port()));
  EXPECT_TRUE(CheckMonitoredUrl(run, "http://www.example.invalid/a/page.html", kNov1994));
  EXPECT_EQ(Message(), "Monitor: Newer");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(
      server.Requests()[0],
      "GET /a/page.html HTTP/1.0\r\nHost: www.example.invalid\r\nAccept: */*\r\nUser-Agent: Mozilla 1.22 "
      "(compatible) Trawl Jr. 16 None\r\n\r\n");
}

TEST_F(CheckMonitoredUrlTest, Failures) {
  LoopbackServer server(LoopbackServer::Respond(LoopbackServer::HttpResponse("no date here")));
  ASSERT_NE(server.Port(), 0);
  const std::string address = Address(server.Port(), "/page.html");
  EXPECT_FALSE(CheckMonitoredUrl(run, address, 0));
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"Result not monitored. Server does not support Last-Modified for URL: " +
                                     address});

  const uint16_t refused = testsupport::FreeLoopbackPort();
  ASSERT_NE(refused, 0);
  EXPECT_FALSE(CheckMonitoredUrl(run, Address(refused, "/x.html"), kNov1994 - 1));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"111 Error connecting socket.  Host 127.0.0.1",
                                                 "Watching: Could not connect to host: 127.0.0.1  Port: " +
                                                     std::to_string(refused)}));

  // No "/" after the host: the host stays empty and no connection can be made.
  EXPECT_FALSE(CheckMonitoredUrl(run, "http://127.0.0.1", 0));
  std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Watching: Could not connect to host:   Port: 80");

  // Unusable: no message, no connection.
  EXPECT_FALSE(CheckMonitoredUrl(run, "gopher1234://127.0.0.1:" + std::to_string(server.Port()) + "/x", 0));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});

  // A pending Stop request: nothing is sent and no page is read.
  runState = kRunStopping;
  EXPECT_FALSE(CheckMonitoredUrl(run, address, 0));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  // The connection was made, but only the first check sent a request on it.
  const std::vector<std::string> requests = server.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const std::string& r) { return !r.empty(); }),
            1);
}

TEST_F(CheckMonitoredUrlTest, AgainstNginx) {
  if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  const std::string root = testsupport::MakeTempDir("root-" + dir.substr(dir.rfind('/') + 1));
  (void)!system(("mkdir -p '" + root + "/dir'").c_str());
  testsupport::WriteFile(root + "/dir/index.html", "<html>watched</html>");
  timeval times[2] = {{1136214245, 0}, {1136214245, 0}};  // Mon, 02 Jan 2006 15:04:05 GMT
  ASSERT_EQ(utimes((root + "/dir/index.html").c_str(), times), 0);
  testsupport::NginxServer nginx(root);
  ASSERT_NE(nginx.Port(), 0) << nginx.Error();

  EXPECT_TRUE(CheckMonitoredUrl(run, Address(nginx.Port(), "/dir/"), kNov1994));
  EXPECT_EQ(Message(), "Monitor: Newer");
  EXPECT_FALSE(CheckMonitoredUrl(run, Address(nginx.Port(), "/dir/"), 1136214245));
  EXPECT_EQ(Message(), "Monitor: Same");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

}  // namespace

namespace {

// A monitored page that keeps streaming: window messages still run between its chunks,
// so Stop Search ends the check at once, long before the page-size bound would.
TEST_F(CheckMonitoredUrlTest, AStreamingPageCanBeStopped) {
  WriteSettingText("Network", "MaxPageBytes", "50000000");
  LoopbackServer server(LoopbackServer::Script{LoopbackServer::Mode::kStream, "HTTP/1.0 200 OK\r\n\r\n"});
  ui.onDispatch = [&] {
    const std::string text = ui.status[platform::StatusPane::kMessage];
    if (text.rfind("Monitor - Bytes: ", 0) == 0 && std::stol(text.substr(17)) > 1000000)
      runState = kRunStopping;
  };
  EXPECT_FALSE(CheckMonitoredUrl(run, "http://127.0.0.1:" + std::to_string(server.Port()) + "/live", 0));
  ui.onDispatch = nullptr;
  EXPECT_EQ(runState, kRunStopping);
  EXPECT_TRUE(TakeLog().empty());  // stopped, not failed
  std::remove(SettingsFilePath().c_str());
}

}  // namespace
