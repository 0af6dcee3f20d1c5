// The HTTP client over TLS against real servers on 127.0.0.1: nginx with certificates the
// test made (good, expired, for another name, from nobody it trusts) directly, through
// tinyproxy's CONNECT and in the gateway form; the exact request bytes our TLS server
// receives; every way a handshake, a tunnel or a session can fail, each with its line while
// the next fetch still works; and Stop inside a handshake.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "search/HttpClient.h"
#include "support/HttpServers.h"
#include "support/NetFixture.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/TlsPeers.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::NginxServer;
using testsupport::ReadFile;
using testsupport::TestCertificates;
using testsupport::TlsLoopbackServer;

// Gathers one server's set-up so that a table row names only what it varies. The arguments are
// positional: a row that restricts the ciphers must also fill the pair and both versions, as the
// weak-cipher row does with none, 0 and TLS1_2_VERSION. Strings and pair are taken by value and
// moved into the result.
TlsLoopbackServer::Options Tls(TlsLoopbackServer::Mode mode, std::string bytes = "",
                               TestCertificates::Pair pair = {}, int minVersion = 0, int maxVersion = 0,
                               std::string ciphers = "") {
  TlsLoopbackServer::Options options;
  options.mode = mode;
  options.bytes = std::move(bytes);
  options.pair = std::move(pair);
  options.minVersion = minVersion;
  options.maxVersion = maxVersion;
  options.ciphers = std::move(ciphers);
  return options;
}

// Holds its own CRLF, so an expected request adds one more "\r\n" for the blank line that ends the
// headers, or goes straight on with the Content-type line of a POST. The expectations wrap it in
// std::string because two character arrays cannot be joined with +.
const char kAgent[] = "User-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 None\r\n";

// What one Get left behind. The defaults describe a connection that never opened: all three
// numbers stay -1 and page stays empty.
struct Fetch {
  int socket = -1;
  // Also the file handle that Get passes on to ReceiveChunk; the tests expect it above 0 once a
  // connection has opened.
  int sent = -1;   // SendRequest's result
  // This is the value that ended the receive loop: the tests expect 0 after a page that ended
  // properly and -1 after a failure during receiving.
  long last = -1;  // the last ReceiveChunk result
  std::string page;
};

class HttpsClientTest : public testsupport::NetTest {
 protected:
  // The base set-up runs first because pagePath is built from its dir. When the certificates could
  // not be made, GTEST_SKIP returns from here, so neither Trust nor the test body runs without a
  // CA file.
  void SetUp() override {
    NetTest::SetUp();
    if (!certs.error.empty()) GTEST_SKIP() << certs.error;
    pagePath = dir + "/page.tmp";
    Trust();
  }
  // The test CA trusted besides the system's store, and nothing else set.
  void Trust() {
    // Deleting the whole file drops what an earlier table row wrote, such as a proxy or a
    // time-out. Call Trust before writing a row's own settings, since calling it afterwards would
    // erase them.
    std::remove(SettingsFilePath().c_str());
    WriteSettingText("Network", "TrustedCA", certs.caFile);
  }
  // Runs one whole fetch in the order a search needs it: open, send, receive until the end, close,
  // then read the page file back. The tests put the real port into host ("localhost:{P}" filled
  // in), which has to win over the 443 passed here. A failed open returns at once with sent and
  // last still -1.
  Fetch Get(const std::string& host, bool secure, const std::string& scheme = "https",
            const std::string& path = "/page.html", const std::string& method = "GET",
            const std::string* post = nullptr) {
    Fetch f;
    // Without this, a request that failed before writing its page file could be judged by the page
    // of the fetch before it.
    std::remove(pagePath.c_str());
    f.socket = OpenConnection(run, host, 443, secure);
    if (f.socket < 0) return f;
    int file = SendRequest(run, scheme, host, f.socket, method, path, post, pagePath);
    f.sent = file;
    // Stops at 0 as well as at a negative result and keeps that value in last, so the caller can
    // tell a finished page from a broken one.
    while ((f.last = ReceiveChunk(run, f.socket, file)) > 0) {
    }
    CloseConnection(f.socket);
    f.page = ReadFile(pagePath);
    return f;
  }
  // Bound when the fixture is constructed, so SetUp can already look at certs.error.
  const TestCertificates& certs = TestCertificates::Get();
  std::string pagePath;
};

// Crosses schemes, routes and certificates. Plain http makes 3 fetches, as the proxy-only route is
// left out; https and HTTPS make 4 routes times 4 certificates each, so 35 fetches in all. A bad
// certificate must give the same line on all four routes, through a tunnel as well as directly.
TEST_F(HttpsClientTest, SchemeRouteAndCertificate) {
  if (!NginxServer::Available() || !testsupport::TinyproxyServer::Available())
    GTEST_SKIP() << "nginx or tinyproxy is not installed";
  const std::string root = testsupport::MakeTempDir("root");
  std::string body;
  // 40000 bytes of a repeating alphabet: a piece lost, doubled or moved on the way changes the
  // length or the order of the letters.
  for (int i = 0; i < 40000; ++i) body += static_cast<char>('a' + i % 26);
  testsupport::WriteFile(root + "/page.html", body);
  NginxServer plain(root);
  ASSERT_NE(plain.Port(), 0) << plain.Error();
  struct Certificate {
    const char* name;
    TestCertificates::Pair pair;
    std::string line;  // "" when the fetch succeeds
  };
  const Certificate certificates[] = {
      {"good", certs.good, ""},
      {"expired", certs.expired, "10 TLS error during handshake: certificate has expired.  Host localhost"},
      {"other name", certs.otherName, "62 TLS error during handshake: hostname mismatch.  Host localhost"},
      {"untrusted", certs.untrusted,
       "18 TLS error during handshake: self-signed certificate.  Host localhost"},
  };
  // Kept parallel to certificates: secure[i] serves certificates[i], and the fetch loop picks the
  // port by that index. All servers share one root, so the expected body is the same whichever
  // answers.
  std::vector<std::unique_ptr<NginxServer>> secure;
  for (const Certificate& c : certificates) {
    secure.push_back(
        std::make_unique<NginxServer>(root, testsupport::NginxOptions{c.pair.certificate, c.pair.key, ""}));
    ASSERT_NE(secure.back()->Port(), 0) << secure.back()->Error();
  }
  testsupport::TinyproxyServer proxy;
  ASSERT_NE(proxy.Port(), 0) << proxy.Error();

  struct Route {
    const char* name;
    bool proxy, gateway;
  };
  const Route routes[] = {{"direct", false, false},
                          {"proxy", true, false},
                          {"proxy and gateway", true, true},
                          {"gateway", false, true}};
  for (const char* scheme : {"http", "https", "HTTPS"}) {
    // Only the exact text "http" counts as plain, so "HTTPS" takes the TLS way and shows that the
    // client accepts the scheme in capitals.
    const bool tls = std::string(scheme) != "http";
    for (const Route& route : routes) {
      // A proxy asked for a plain page wants the absolute form.
      if (!tls && route.proxy && !route.gateway) continue;
      // A plain fetch has no certificate to vary and runs once; its c is then used neither for the
      // trace nor for the expected result.
      for (size_t i = 0; i < (tls ? std::size(certificates) : 1); ++i) {
        const Certificate& c = certificates[i];
        const uint16_t port = tls ? secure[i]->Port() : plain.Port();
        SCOPED_TRACE(std::string(scheme) + ", " + route.name + (tls ? std::string(", ") + c.name : ""));
        Trust();
        if (route.proxy) {
          WriteSettingText("Proxy", "Server", "127.0.0.1");
          WriteSettingText("Proxy", "Port", std::to_string(proxy.Port()));
        }
        if (route.gateway) WriteSettingText("Gateway", "Server", "on");
        // Cleared before each fetch, so the status text compared below cannot be left over from an
        // earlier failure with the same line.
        ui.status.clear();
        Fetch f = Get("localhost:" + std::to_string(port), tls, scheme);
        const std::vector<std::string> log = TakeLog();
        if (tls && !c.line.empty()) {
          EXPECT_EQ(f.socket, -1);
          EXPECT_EQ(log, std::vector<std::string>{c.line});
          EXPECT_EQ(ui.status[platform::StatusPane::kMessage], c.line);  // also in the status bar
          continue;
        }
        ASSERT_GE(f.socket, 0);
        EXPECT_EQ(f.last, 0);
        // rfind with position 0 can match only at the start, so this tests how the page begins
        // without searching the rest of it.
        EXPECT_EQ(f.page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << f.page.substr(0, 200);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 40000 bytes.
        EXPECT_TRUE(testsupport::ResponseBody(f.page) == body);
        EXPECT_EQ(log, std::vector<std::string>{});
      }
    }
  }
  // tinyproxy tunnelled the TLS fetches and forwarded the plain ones.
  const std::string proxyLog = proxy.Log();
  EXPECT_NE(proxyLog.find("CONNECT"), std::string::npos) << proxyLog;
  // Inside a tunnel the path is encrypted, so this name can reach the proxy's log only from the
  // plain fetch through proxy and gateway.
  EXPECT_NE(proxyLog.find("page.html"), std::string::npos);
}

TEST_F(HttpsClientTest, RequestBytesOverTls) {
  const std::string response = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody";
  const std::string form = "a=1&b=two";
  struct Case {
    const char* name;
    bool gateway;
    std::string host;  // {P}: the server's port
    std::string method, path;
    // Null for a request without a body. Otherwise it points at form above, which outlives the
    // table.
    const std::string* post;
    std::string expected;
    std::string serverName;  // SNI
  };
  // The post row passes the path "q" and expects "/q", so the missing slash must be added; its
  // Content-length of 9 is the size of "a=1&b=two". The expected texts keep {P} because the port
  // is known only once each row's server runs.
  const Case cases[] = {
      {"get", false, "localhost:{P}", "GET", "/cgi-bin/query?x", nullptr,
       "GET /cgi-bin/query?x HTTP/1.0\r\nHost: localhost:{P}\r\nAccept: */*\r\n" + std::string(kAgent) +
           "\r\n",
       "localhost"},
      {"post", false, "localhost:{P}", "POST", "q", &form,
       "POST /q HTTP/1.0\r\nHost: localhost:{P}\r\nAccept: */*\r\n" + std::string(kAgent) +
           "Content-type: application/x-www-form-urlencoded\r\nContent-length: 9\r\n\r\na=1&b=two",
       "localhost"},
      {"gateway", true, "localhost:{P}", "GET", "/a", nullptr,
       "GET https://localhost:{P}/a HTTP/1.0\r\nHost: localhost:{P}\r\nAccept: */*\r\n" +
           std::string(kAgent) + "\r\n",
       "localhost"},
      // An address is checked against the certificate's addresses and sent without SNI.
      {"address", false, "127.0.0.1:{P}", "GET", "/", nullptr,
       "GET / HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + std::string(kAgent) + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trust();
    if (c.gateway) WriteSettingText("Gateway", "Server", "on");
    // A fresh server for each row, so entry 0 of its requests and server names belongs to this
    // row's fetch.
    TlsLoopbackServer server(Tls(TlsLoopbackServer::Mode::kRespond, response));
    auto withPort = [&](std::string text) {
      // Replaces until no mark is left, since a request names the port more than once. With port
      // 40123, "localhost:{P}" becomes "localhost:40123"; the digits never form a new mark, so the
      // loop ends.
      for (size_t at; (at = text.find("{P}")) != std::string::npos;)
        text.replace(at, 3, std::to_string(server.Port()));
      return text;
    };
    Fetch f = Get(withPort(c.host), true, "https", c.path, c.method, c.post);
    ASSERT_GE(f.socket, 0);
    EXPECT_GT(f.sent, 0);
    EXPECT_EQ(f.last, 0);
    EXPECT_EQ(f.page, response);
    // An ASSERT, because the at(0) calls below need a recorded connection.
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.Requests().at(0), withPort(c.expected));
    EXPECT_EQ(server.ServerNames().at(0), c.serverName);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  }
}

TEST_F(HttpsClientTest, FailuresAreLoggedAndTheRunGoesOn) {
  using Mode = TlsLoopbackServer::Mode;
  // Gives no length, so only a proper TLS close can show that it is whole. At 300019 bytes it is
  // also well over the 100000 that the page-bound row allows.
  const std::string response = "HTTP/1.0 200 OK\r\n\r\n" + std::string(300000, 'z');
  // The header name is in small letters and not the first header, so finding it must depend on
  // neither case nor place.
  const std::string withLength =
      "HTTP/1.0 200 OK\r\nServer: x\r\ncontent-length: 300000\r\n\r\n" + std::string(300000, 'z');
  // Promises one byte more than the 300000 that follow, the smallest shortfall that must still
  // count as cut off.
  const std::string cutLength =
      "HTTP/1.0 200 OK\r\nContent-Length: 300001\r\n\r\n" + std::string(300000, 'z');
  // One row fills either tls or proxy. With opens false the fetch must fail while connecting; with
  // opens true and a line it must fail while receiving, after part of the page was saved; with
  // opens true and no line it must succeed.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;  // "Section/Key", value; {P}: the proxy
    std::optional<TlsLoopbackServer::Options> tls;              // the server, else a plain proxy
    std::optional<LoopbackServer::Script> proxy;                // a proxy before the server
    bool opens;
    std::string pageStart;  // what the page file begins with when it opens
    std::string line;       // {P}: the TLS server's port
    std::string proxyRequest = "";
  };
  const TestCertificates::Pair none;  // the good pair
  // The test CA alone in a directory hashed as OpenSSL looks certificates up.
  const std::string caDirectory = testsupport::MakeTempDir("ca-directory");
  testsupport::WriteFile(caDirectory + "/test-ca.pem", ReadFile(certs.caFile));
  // OpenSSL finds certificates in a directory by names made from a hash of the subject. The rehash
  // adds such a name for test-ca.pem, which would otherwise not be found there.
  ASSERT_EQ(testsupport::RunProcess({"/usr/bin/openssl", "rehash", caDirectory}).exitCode, 0);
  const Case cases[] = {
      {"closed during the handshake",
       {},
       Tls(Mode::kCloseAfterHello),
       std::nullopt,
       false,
       "",
       "294 TLS error during handshake: unexpected eof while reading.  Host localhost"},
      {"garbage instead of TLS",
       {},
       Tls(Mode::kGarbage, "HTTP/1.0 200 OK\r\n\r\nplain text"),
       std::nullopt,
       false,
       "",
       "267 TLS error during handshake: wrong version number.  Host localhost"},
      {"stalls inside the handshake",
       {{"Network/Timeout", "1"}},
       Tls(Mode::kStallInHandshake),
       std::nullopt,
       false,
       "",
       "110 TLS error during handshake: no answer in time.  Host localhost"},
      {"only TLS 1.0",
       {},
       Tls(Mode::kRespond, response, none, TLS1_VERSION, TLS1_VERSION, "DEFAULT@SECLEVEL=0"),
       std::nullopt,
       false,
       "",
       "1070 TLS error during handshake: tlsv1 alert protocol version.  Host localhost"},
      {"only a weak cipher",
       {},
       Tls(Mode::kRespond, response, none, 0, TLS1_2_VERSION, "ECDHE-ECDSA-NULL-SHA@SECLEVEL=0"),
       std::nullopt,
       false,
       "",
       "1040 TLS error during handshake: sslv3 alert handshake failure.  Host localhost"},
      {"a chain from nobody trusted, verification off",
       {{"Network/VerifyCertificates", "0"}},
       Tls(Mode::kRespond, response, TestCertificates::Get().untrusted),
       std::nullopt,
       true,
       response,
       ""},
      {"an error line says verification is off",
       {{"Network/VerifyCertificates", "0"}},
       Tls(Mode::kGarbage, "garbage garbage garbage"),
       std::nullopt,
       false,
       "",
       "267 TLS error during handshake: wrong version number (certificate verification is off).  Host "
       "localhost"},
      {"a trusted CA directory",
       {{"Network/TrustedCA", caDirectory}},
       Tls(Mode::kRespond, response),
       std::nullopt,
       true,
       response,
       ""},
      {"a trusted CA that is not there",
       {{"Network/TrustedCA", "/nowhere/ca.pem"}},
       Tls(Mode::kRespond, response),
       std::nullopt,
       false,
       "",
       "2 TLS error during handshake: cannot read the trusted CA /nowhere/ca.pem (No such file or "
       "directory).  "
       "Host localhost"},
      // Without close_notify a response is whole only when it arrived to its Content-Length.
      {"closed without close_notify",
       {},
       Tls(Mode::kRespondWithoutClose, response),
       std::nullopt,
       true,
       "HTTP/1.0 200 OK\r\n\r\nzzz",
       "294 TLS error during recv(): unexpected eof while reading.  Host localhost"},
      {"closed without close_notify after the whole Content-Length",
       {},
       Tls(Mode::kRespondWithoutClose, withLength),
       std::nullopt,
       true,
       withLength,
       ""},
      {"closed without close_notify before the whole Content-Length",
       {},
       Tls(Mode::kRespondWithoutClose, cutLength),
       std::nullopt,
       true,
       cutLength,
       "294 TLS error during recv(): unexpected eof while reading.  Host localhost"},
      {"closed without close_notify, a transfer coding",
       {},
       Tls(Mode::kRespondWithoutClose,
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n"
           "4\r\nzzzz\r\n0\r\n\r\n"),
       std::nullopt,
       true,
       "HTTP/1.1 200 OK\r\n",
       "294 TLS error during recv(): unexpected eof while reading.  Host localhost"},
      {"a page over its bound",
       {{"Network/MaxPageBytes", "100000"}},
       Tls(Mode::kRespond, response),
       std::nullopt,
       true,
       "HTTP/1.0 200 OK\r\n\r\nzzz",
       "27 Error occurred during recv()."},
      {"proxy wants a password",
       {{"Proxy/Server", "127.0.0.1"}, {"Proxy/Port", "{P}"}},
       std::nullopt,
       LoopbackServer::Respond(
           "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n"),
       false,
       "",
       "407 Proxy refused CONNECT localhost:{P}: HTTP/1.0 407 Proxy Authentication Required.  Host 127.0.0.1",
       "CONNECT localhost:{P} HTTP/1.0\r\nHost: localhost:{P}\r\n" + std::string(kAgent) + "\r\n"},
      {"proxy refuses",
       {{"Proxy/Server", "127.0.0.1"}, {"Proxy/Port", "{P}"}},
       std::nullopt,
       LoopbackServer::Respond("HTTP/1.0 403 Forbidden\n\n"),
       false,
       "",
       "403 Proxy refused CONNECT localhost:{P}: HTTP/1.0 403 Forbidden.  Host 127.0.0.1"},
      {"proxy closes without an answer",
       {{"Proxy/Server", "127.0.0.1"}, {"Proxy/Port", "{P}"}},
       std::nullopt,
       LoopbackServer::Script{LoopbackServer::Mode::kCloseAtOnce, ""},
       false,
       "",
       "104 Proxy gave no answer to CONNECT localhost:{P}.  Host 127.0.0.1"},
  };
  // Started once, before the rows, and used by none of their own fetches, so a failing follow-up
  // fetch points at state the client kept.
  TlsLoopbackServer good(Tls(Mode::kRespond, "HTTP/1.0 200 OK\r\n\r\nfine"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TlsLoopbackServer> server;
    std::optional<LoopbackServer> proxy;
    if (c.tls) server.emplace(*c.tls);
    if (c.proxy) proxy.emplace(*c.proxy);
    // A proxy row has no TLS server, so its {P} is the proxy's port, used both for Proxy/Port and
    // as the port of the host asked for. That host is never reached, because the proxy refuses or
    // closes first. A row with neither server would read an empty optional here.
    const uint16_t port = server ? server->Port() : proxy->Port();
    auto withPort = [&](std::string text) {
      for (size_t at; (at = text.find("{P}")) != std::string::npos;)
        text.replace(at, 3, std::to_string(port));
      return text;
    };
    Trust();
    // Splits the name at its slash: "Proxy/Port" gives section "Proxy" and key "Port". Paths with
    // slashes are safe in the value, which is not split. Since this follows Trust, a row's own
    // Network/TrustedCA replaces the test CA.
    for (const auto& [name, value] : c.settings)
      WriteSettingText(name.substr(0, name.find('/')), name.substr(name.find('/') + 1), withPort(value));
    Fetch f = Get("localhost:" + std::to_string(port), true);
    EXPECT_EQ(f.socket >= 0, c.opens);
    if (c.opens) {
      EXPECT_GT(f.sent, 0);
      EXPECT_EQ(f.last, c.line.empty() ? 0 : -1);
      EXPECT_EQ(f.page.substr(0, c.pageStart.size()), c.pageStart);
    }
    EXPECT_EQ(TakeLog(),
              c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{withPort(c.line)});
    // Empty means the row does not check what the proxy received.
    if (!c.proxyRequest.empty()) {
      ASSERT_TRUE(proxy->WaitForConnections(1));
      EXPECT_EQ(proxy->Requests().at(0), withPort(c.proxyRequest));
    }

    // The next fetch is not disturbed.
    Trust();
    Fetch next = Get("localhost:" + std::to_string(good.Port()), true);
    EXPECT_EQ(next.page, "HTTP/1.0 200 OK\r\n\r\nfine");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  }
}

TEST_F(HttpsClientTest, StopEndsAHandshakeOrAReceiveAtOnce) {
  using Mode = TlsLoopbackServer::Mode;
  // The default time-out (a minute) is in force: only the Stop request ends these waits.
  TlsLoopbackServer stalling(Tls(Mode::kStallInHandshake));
  // Runs while the client waits. Stop is requested only once the server has counted the
  // connection, so it falls into the handshake and not before the connect.
  ui.onDispatch = [&] {
    if (stalling.WaitForConnections(1, 0)) runState = kRunStopping;
  };
  EXPECT_EQ(OpenConnection(run, "localhost:" + std::to_string(stalling.Port()), 443, true), -1);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});  // a Stop is no failure

  const std::string first = "HTTP/1.0 200 OK\r\n\r\nfirst part";
  TlsLoopbackServer slow(Tls(Mode::kRespondThenStall, first));
  // The first half left the run stopping; unless reset, that old request would still be in force
  // for the second connection.
  runState = kRunRunning;
  bool gotFirst = false;
  // Replaces the first handler. Waiting for gotFirst lets the first part arrive, so the Stop falls
  // into the wait for more, which this server never sends.
  ui.onDispatch = [&] {
    if (gotFirst) runState = kRunStopping;
  };
  int socket = OpenConnection(run, "localhost:" + std::to_string(slow.Port()), 443, true);
  ASSERT_GE(socket, 0);
  int file = SendRequest(run, "https", "localhost", socket, "GET", "/", nullptr, pagePath);
  ASSERT_GT(file, 0);
  long n, total = 0;
  while ((n = ReceiveChunk(run, socket, file)) > 0) {
    total += n;
    gotFirst = true;
  }
  CloseConnection(socket);
  // A Stop ends the receive with 0, like the end of a page, and not with -1. The 29 bytes that
  // came before it (19 of headers, 10 of text) stay in the page file.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(total, static_cast<long>(first.size()));
  EXPECT_EQ(ReadFile(pagePath), first);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

}  // namespace
