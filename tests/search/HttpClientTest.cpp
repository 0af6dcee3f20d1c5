// The HTTP client against real servers on 127.0.0.1: the exact request bytes, where it
// connects, every failure with its log line, the Stop request, and real fetches from nginx
// directly and through tinyproxy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>

#include "platform/SettingsFile.h"
#include "search/HttpClient.h"
#include "search/RequestText.h"
#include "support/HttpServers.h"
#include "support/NetFixture.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::ReadFile;

// Ends in a blank because the Reg/RegEMail setting follows it directly: "None" when the setting is
// absent, nothing when it is set but empty, so the header line then ends in that blank.
const char kAgent[] = "User-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 ";

// Replaces every "{P}" of text with port.
std::string WithPort(std::string text, uint16_t port) {
  for (size_t at; (at = text.find("{P}")) != std::string::npos;) text.replace(at, 3, std::to_string(port));
  return text;
}

// What one Get leaves for the checks. The starting values are those of a connection that did not
// open, since Get returns at once in that case.
struct Fetch {
  // Already closed when Get returns, so it tells whether the connection opened and is not for
  // further calls.
  int socket = -1;
  int sent = -1;     // SendRequest's result
  // 0 when the fetch came to its end or had nothing to receive, -1 when receiving failed.
  long last = -1;    // the last ReceiveChunk result
  int chunks = 0;    // ReceiveChunk results above 0
  std::string page;  // the usual page file afterwards
};

// Gives the tests a page file of their own and a complete fetch in one call. Tests that must act
// between two steps, such as setting the Stop request, call the client's functions themselves.
class HttpClientTest : public testsupport::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    pagePath = dir + "/page.tmp";
  }

  // One fetch the way a run makes it: connect, send, receive while above 0, close.
  Fetch Get(const std::string& host, uint16_t port, const std::string& method = "GET",
            const std::string& path = "/p", const std::string* post = nullptr, const std::string& server = "",
            const std::string& page = "") {
    // A connection that fails returns before anything is sent, leaving sent and last at -1 and the
    // page empty.
    Fetch f;
    f.socket = OpenConnection(run, host, port);
    if (f.socket < 0) return f;
    // Without a server of its own, the request names the host text as it was given to
    // OpenConnection, port included.
    int file = SendRequest(run, "http", server.empty() ? host : server, f.socket, method, path, post,
                           page.empty() ? pagePath : page);
    // Copied before the loop because ReceiveChunk takes file by reference and sets it to 0 when
    // the fetch ends.
    f.sent = file;
    while ((f.last = ReceiveChunk(run, f.socket, file)) > 0) ++f.chunks;
    // Holds for every way a fetch ends, also after a SendRequest that returned -1: the first
    // ReceiveChunk then gives 0 and resets file.
    EXPECT_EQ(file, 0);
    CloseConnection(f.socket);
    // Reading /dev/full, which some tests name as the page file, would yield zero bytes without
    // end.
    if (page.empty()) f.page = ReadFile(pagePath);  // other page files may be devices
    return f;
  }

  std::string pagePath;
};

// Each row makes one whole fetch from a fresh server and compares the request byte for byte, so a
// changed header order, blank or line end fails it.
TEST_F(HttpClientTest, RequestBytes) {
  const std::string longPost(3000, 'q');  // far past the original 2024-byte request buffer
  const std::string form = "a=1&b=two";
  const std::string empty;
  struct Case {
    const char* name;
    // The name is split at its first slash: "Proxy/Port" is key Port in section Proxy. A value may
    // hold {P} too, which lets a proxy setting point at the test server.
    std::vector<std::pair<std::string, std::string>> settings;  // "Section/Key", value
    std::string host;                                           // OpenConnection's text, {P} the port
    // The port argument of OpenConnection; 0 stands for the test server's own port, which is not
    // known until the row runs.
    uint16_t port;
    std::string server;  // SendRequest's server ({P} the port), empty: the host text
    std::string method, path;
    // Null and an empty string are separate rows, and both must send a Content-length of 0 with a
    // POST.
    const std::string* post;
    std::string expected;
  };
  // The agent line while no Reg/RegEMail setting exists, which is so in every row but the two that
  // set it.
  const std::string agent = std::string(kAgent) + "None\r\n";
  // The number after it counts the bytes of the form data: "a=1&b=two" gives 9.
  const std::string postHead = "Content-type: application/x-www-form-urlencoded\r\nContent-length: ";
  // Most rows pass port 80 while the server listens on another one, so the request arrives only if
  // the port in the host text, or that of the proxy, is used in place of the argument. The bare
  // colon row has no port in its text and passes the real one as the argument.
  const Case cases[] = {
      {"get",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "/cgi-bin/query?x",
       nullptr,
       "GET /cgi-bin/query?x HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + "\r\n"},
      // An address that carries line breaks or blanks (a monitored link as a page wrote
      // it) stays one request line: they are sent percent-encoded.
      {"controls in the path",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "/a b\r\nX-Injected: 1\t\x7f",
       nullptr,
       "GET /a%20b%0D%0AX-Injected:%201%09%7F HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent +
           "\r\n"},
      {"head",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "HEAD",
       "/a",
       nullptr,
       "HEAD /a HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"post",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "POST",
       "/cgi-bin/WebQuery",
       &form,
       "POST /cgi-bin/WebQuery HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + postHead +
           "9\r\n\r\na=1&b=two"},
      {"post empty",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "POST",
       "/q",
       &empty,
       "POST /q HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + postHead + "0\r\n\r\n"},
      {"post absent",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "POST",
       "/q",
       nullptr,
       "POST /q HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + postHead + "0\r\n\r\n"},
      {"post long",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "POST",
       "/q",
       &longPost,
       "POST /q HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + postHead + "3000\r\n\r\n" +
           longPost},
      {"no leading slash",
       {},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "search?q=x",
       nullptr,
       "GET /search?q=x HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"bare colon keeps the port",
       {},
       "127.0.0.1:",
       0,
       "127.0.0.1",
       "GET",
       "/",
       nullptr,
       "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"name lookup",
       {},
       "localhost:{P}",
       80,
       "",
       "GET",
       "/",
       nullptr,
       "GET / HTTP/1.0\r\nHost: localhost:{P}\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"gateway",
       {{"Gateway/Server", "gw"}},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "/a",
       nullptr,
       "GET http://127.0.0.1:{P}/a HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"gateway no slash",
       {{"Gateway/Server", "gw"}},
       "127.0.0.1:{P}",
       80,
       "",
       "POST",
       "a",
       &form,
       "POST http://127.0.0.1:{P}/a HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + agent + postHead +
           "9\r\n\r\na=1&b=two"},
      {"email empty",
       {{"Reg/RegEMail", ""}},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "/",
       nullptr,
       "GET / HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + std::string(kAgent) + "\r\n\r\n"},
      {"email set",
       {{"Reg/RegEMail", "me@example.org"}},
       "127.0.0.1:{P}",
       80,
       "",
       "GET",
       "/",
       nullptr,
       "GET / HTTP/1.0\r\nHost: 127.0.0.1:{P}\r\nAccept: */*\r\n" + std::string(kAgent) +
           "me@example.org\r\n\r\n"},
      // The proxy replaces the host and any port of the host text.
      {"proxy",
       {{"Proxy/Server", "127.0.0.1"}, {"Proxy/Port", "{P}"}},
       "www.example.invalid:8080",
       80,
       "",
       "GET",
       "/a",
       nullptr,
       "GET /a HTTP/1.0\r\nHost: www.example.invalid:8080\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"proxy bare colon",
       {{"Proxy/Server", "127.0.0.1"}, {"Proxy/Port", "{P}"}},
       "www.example.invalid:",
       80,
       "www.example.invalid",
       "GET",
       "/a",
       nullptr,
       "GET /a HTTP/1.0\r\nHost: www.example.invalid\r\nAccept: */*\r\n" + agent + "\r\n"},
      {"proxy and gateway",
       {{"Proxy/Server", "localhost"}, {"Proxy/Port", "{P}"}, {"Gateway/Server", "x"}},
       "www.example.invalid",
       80,
       "",
       "GET",
       "/a",
       nullptr,
       "GET http://www.example.invalid/a HTTP/1.0\r\nHost: www.example.invalid\r\nAccept: */*\r\n" + agent +
           "\r\n"},
  };
  // The server is new for each row, so its first recorded request belongs to that row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the proxy, gateway and e-mail settings of the row before, which would otherwise
    // change this row's request.
    std::remove(SettingsFilePath().c_str());
    LoopbackServer server(LoopbackServer::Respond("HTTP/1.0 200 OK\r\n\r\nbody"));
    uint16_t port = server.Port();
    // Written after the server has started, because a value such as the proxy's port needs the
    // server's port.
    for (const auto& [name, value] : c.settings)
      WriteSettingText(name.substr(0, name.find('/')), name.substr(name.find('/') + 1),
                       WithPort(value, port));
    // A "Using Gateway" message left by an earlier proxy row would fail the check of a row without
    // a proxy.
    ui.status.clear();
    Fetch f = Get(WithPort(c.host, port), c.port ? c.port : port, c.method, c.path, c.post,
                  WithPort(c.server, port));
    // Stops here when nothing connected, since waiting for the server's request would then be
    // pointless.
    ASSERT_GE(f.socket, 0);
    EXPECT_GT(f.sent, 0);
    // The server closes after its answer, which ends the loop of Get with 0.
    EXPECT_EQ(f.last, 0);
    EXPECT_EQ(f.page, "HTTP/1.0 200 OK\r\n\r\nbody");
    // The server records on its own side of the connection, so its list is read after it reports
    // the connection done.
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.Requests().at(0), WithPort(c.expected, port));
    std::string proxy = ReadSettingText("Proxy", "Server", "");
    // The message names the proxy as the setting spells it, for example "Using Gateway:
    // localhost:" and the port, and is absent when no proxy is set.
    EXPECT_EQ(ui.status[platform::StatusPane::kMessage],
              proxy.empty() ? "" : "Using Gateway: " + proxy + ":" + std::to_string(port));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  }
}

// The small functions the requests are built from, asked without a connection, and the count of
// socket starts.
TEST_F(HttpClientTest, PureHelpers) {
  EXPECT_TRUE(IsDottedAddress("127.0.0.1"));
  // Five groups pass because the number of groups is not checked. Such a text gets as far as the
  // address lookup and fails there, as the "unreadable dotted" row below shows.
  EXPECT_TRUE(IsDottedAddress("1.2.3.4.5"));
  // The colon makes it false, so a host text must lose its port before it is asked about.
  EXPECT_FALSE(IsDottedAddress("127.0.0.1:80"));
  EXPECT_FALSE(IsDottedAddress("a1.example"));

  std::string prefix;
  // Without a Gateway server the result is false and the prefix stays empty, which leaves the path
  // alone in the request line.
  EXPECT_FALSE(RequestPrefix(prefix, "http", "S", "/a"));
  EXPECT_EQ(prefix, "");
  WriteSettingText("Gateway", "Server", "on");
  // The prefix ends in a slash because the path "a" has none, and an empty scheme still gets its
  // "://".
  EXPECT_TRUE(RequestPrefix(prefix, "", "S:81", "a"));
  EXPECT_EQ(prefix, "://S:81/");

  std::string host = "h";
  uint16_t port = 81;
  // Without a proxy both arguments keep what they held, so the caller can go on to the host
  // itself.
  EXPECT_FALSE(ReadProxy(host, port));
  EXPECT_EQ(host + std::to_string(port), "h81");
  WriteSettingText("Proxy", "Server", std::string(100, 'p'));  // read up to 89 bytes
  EXPECT_TRUE(ReadProxy(host, port));
  EXPECT_EQ(host, std::string(89, 'p'));
  // No Proxy/Port is set, so 80 takes the place of the 81 that port held before.
  EXPECT_EQ(port, 80);

  // The count goes from 1 to 2 here, then by the three stops to 1, 0 and still 0.
  EXPECT_EQ(StartSockets(), 0);
  EXPECT_EQ(SocketStartCount(), 2);  // SetUp started once
  StopSockets();
  StopSockets();
  StopSockets();  // below zero does nothing
  EXPECT_EQ(SocketStartCount(), 0);
  EXPECT_EQ(StartSockets(), 0);  // for TearDown
}

// Each row provokes one ending, checks the results, the bytes kept and the exact log, then makes
// an ordinary fetch with the same run to show that nothing of the failure is left over.
TEST_F(HttpClientTest, FailuresAreLoggedAndTheRunGoesOn) {
  using Mode = LoopbackServer::Mode;
  // Announces 100 bytes but carries 9. The row that uses it expects a normal end and no log line,
  // so the client does not hold the length received against the header.
  const std::string partial = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly part";
  struct Case {
    const char* name;
    std::string timeout;                           // [Network] Timeout, empty: absent
    std::optional<LoopbackServer::Script> script;  // none: nothing listens
    std::string host;                              // {P}: the server's port, or a free port
    std::string page;                              // page file, empty: the usual one
    // When false, the sent, last and pageBytes of the row are not compared; their zeros are
    // fillers.
    bool opens;
    // A successful SendRequest returns a descriptor whose number varies, so the rows write 1 for
    // any value above 0.
    int sent;  // -1 or above 0
    long last;
    std::string pageBytes;  // what the page file holds afterwards
    std::vector<std::string> log;
  };
  // The numbers that start the log lines are Linux error codes: 111 connection refused, 104
  // connection reset, 110 timed out. The 5 of the last row is instead the count of bytes received,
  // the length of "hello". Host lines name the host without its port.
  const Case cases[] = {
      {"refused",
       "",
       std::nullopt,
       "127.0.0.1:{P}",
       "",
       false,
       0,
       0,
       "",
       {"111 Error connecting socket.  Host 127.0.0.1"}},
      {"no such name",
       "",
       std::nullopt,
       "nowhere.invalid",
       "",
       false,
       0,
       0,
       "",
       {"Could not get IP address.  Host nowhere.invalid"}},
      {"unreadable dotted",
       "",
       std::nullopt,
       "1.2.3.4.5:{P}",
       "",
       false,
       0,
       0,
       "",
       {"Could not get IP address.  Host 1.2.3.4.5"}},
      {"nothing before the colon",
       "",
       std::nullopt,
       ":{P}",
       "",
       false,
       0,
       0,
       "",
       {"Could not get IP address.  Host "}},
      {"port text not a number",
       "",
       std::nullopt,
       "127.0.0.1:x",
       "",
       false,
       0,
       0,
       "",
       {"111 Error connecting socket.  Host 127.0.0.1"}},
      {"reset",
       "",
       LoopbackServer::Script{Mode::kReset, ""},
       "127.0.0.1:{P}",
       "",
       true,
       1,
       -1,
       "",
       {"104 Error occurred during recv()."}},
      {"stall",
       "1",
       LoopbackServer::Script{Mode::kStall, ""},
       "127.0.0.1:{P}",
       "",
       true,
       1,
       -1,
       "",
       {"110 Error occurred during recv()."}},
      {"part then stall",
       "1",
       LoopbackServer::Script{Mode::kSendThenStall, "HTTP/1.0 200 OK\r\n"},
       "127.0.0.1:{P}",
       "",
       true,
       1,
       -1,
       "HTTP/1.0 200 OK\r\n",
       {"110 Error occurred during recv()."}},
      {"part then close", "", LoopbackServer::Respond(partial), "127.0.0.1:{P}", "", true, 1, 0, partial, {}},
      {"body without headers",
       "",
       LoopbackServer::Respond("<a href=x>x</a>"),
       "127.0.0.1:{P}",
       "",
       true,
       1,
       0,
       "<a href=x>x</a>",
       {}},
      {"closed at once",
       "",
       LoopbackServer::Script{Mode::kCloseAtOnce, ""},
       "127.0.0.1:{P}",
       "",
       true,
       1,
       0,
       "",
       {}},
      {"page file in a missing directory",
       "",
       LoopbackServer::Respond("x"),
       "127.0.0.1:{P}",
       "/missing/dir/page.tmp",
       true,
       -1,
       0,
       "",
       {"Error occurred opening file /missing/dir/page.tmp  Query: /p"}},
      {"page file write fails",
       "",
       LoopbackServer::Respond("hello"),
       "127.0.0.1:{P}",
       "/dev/full",
       true,
       1,
       -1,
       "",
       {"5 Error occurred during recv()."}},
  };
  // Lives through all rows and answers the fetch that follows each failure.
  LoopbackServer good(LoopbackServer::Respond("fine"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the time-out of one second set by a stall row would stay in force for the rows
    // after it.
    std::remove(SettingsFilePath().c_str());
    if (!c.timeout.empty()) WriteSettingText("Network", "Timeout", c.timeout);
    std::optional<LoopbackServer> server;
    if (c.script) server.emplace(*c.script);
    // A row without a script gets a port nobody listens on, so that its connect is refused.
    uint16_t port = server ? server->Port() : testsupport::FreeLoopbackPort();
    // The follow-up fetch of the row before wrote "fine" to this same path. Without the removal, a
    // row that expects an empty page could read that.
    std::remove(pagePath.c_str());

    Fetch f = Get(WithPort(c.host, port), 80, "GET", "/p", nullptr, "", c.page);
    EXPECT_EQ(f.socket >= 0, c.opens);
    if (c.opens) {
      // Any descriptor counts as 1, while -1 stays as it is.
      EXPECT_EQ(f.sent > 0 ? 1 : f.sent, c.sent);
      EXPECT_EQ(f.last, c.last);
      // The usual page file says nothing about a row that names another one, and a failed
      // SendRequest leaves no page to compare.
      if (c.sent > 0 && c.page.empty()) {
        EXPECT_EQ(f.page, c.pageBytes);
      }
      // Every row that opens a connection has a script, so server holds a value here.
      EXPECT_TRUE(server->WaitForConnections(1));  // the request went out first
    }
    // Compared as a whole list: a failure gives exactly one line, and a server that merely closes
    // early gives none.
    EXPECT_EQ(TakeLog(), c.log);

    // The next fetch is not disturbed.
    Fetch next = Get("127.0.0.1:" + std::to_string(good.Port()), 80);
    EXPECT_EQ(next.page, "fine");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  }
}

// A page longer than the bytes gathered for one write: the write that fails is noticed
// there, and its line names the bytes that call received (never 0).
TEST_F(HttpClientTest, AFailedWriteOfALongPageNamesTheBytesReceived) {
  // 204800 bytes without headers, enough to need 41 chunks of at most 5000 bytes.
  LoopbackServer server(LoopbackServer::Respond(std::string(200 * 1024, 'x')));
  // Opening /dev/full works, but each write to it fails as if the disk were full.
  Fetch f = Get("127.0.0.1:" + std::to_string(server.Port()), 80, "GET", "/p", nullptr, "", "/dev/full");
  EXPECT_EQ(f.last, -1);
  // Holds for up to 40 good chunks (200000 bytes), one fewer than the whole page needs.
  EXPECT_LT(f.chunks * 5000, 200 * 1024);  // it did not receive the whole page first
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  // The number is what stands before the first blank; the rest of the line must match exactly.
  const size_t blank = log[0].find(' ');
  ASSERT_NE(blank, std::string::npos);
  EXPECT_EQ(log[0].substr(blank), " Error occurred during recv().");
  const long bytes = std::stol(log[0].substr(0, blank));
  EXPECT_GT(bytes, 0);
  // One call receives at most 5000 bytes, so a larger number would be a running total and not the
  // bytes of that call.
  EXPECT_LE(bytes, 5000);
}

TEST_F(HttpClientTest, ConnectThatMakesNoProgressTimesOut) {
  // A listener whose backlog is full and never accepts: further connects get no answer.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the initialisation, which lets the system choose a free one; getsockname
  // reads it back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The smallest backlog, so that a few waiting connections are enough to fill it.
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hold up the test
    // itself.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)!connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  // One second, which keeps the test short.
  WriteSettingText("Network", "Timeout", "1");
  // Set to 0 just before the connect, so the count checked below comes from its waiting.
  ui.dispatches = 0;
  // The address holds the port in network byte order, while OpenConnection takes it in host order.
  EXPECT_EQ(OpenConnection(run, "127.0.0.1", ntohs(address.sin_port)), -1);
  EXPECT_GT(ui.dispatches, 0);  // the window was served while waiting
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"110 Error connecting socket.  Host 127.0.0.1"});
  // The fillers stay open until the connect has timed out, since they are what keeps the queue
  // full.
  for (int fd : fillers) close(fd);
  close(listener);
}

// Socket -1 makes the send fail with error 9, bad file descriptor. The page file must not exist
// afterwards: it is opened once the request has gone out, so a failed send leaves no empty page.
TEST_F(HttpClientTest, SendErrorIsLoggedWithThePath) {
  int file = SendRequest(run, "http", "h", -1, "GET", "/q?x", nullptr, pagePath);
  EXPECT_EQ(file, -1);
  EXPECT_FALSE(testsupport::Exists(pagePath));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"9 Error occurred during send().  Query: /q?x"});
}

// A Stop between connecting and sending is not an error: SendRequest returns 0 and not -1, and
// ReceiveChunk given that 0 returns 0, so the usual receive loop ends at once.
TEST_F(HttpClientTest, StopBeforeSendingSendsNothing) {
  LoopbackServer server(LoopbackServer::Respond("never asked"));
  int socket = OpenConnection(run, "127.0.0.1", server.Port());
  ASSERT_GE(socket, 0);
  // Set after the connection is open, so that it is SendRequest that meets the Stop.
  runState = kRunStopping;
  int file = SendRequest(run, "http", "127.0.0.1", socket, "GET", "/", nullptr, pagePath);
  EXPECT_EQ(file, 0);
  EXPECT_EQ(ReceiveChunk(run, socket, file), 0);
  CloseConnection(socket);
  EXPECT_FALSE(testsupport::Exists(pagePath));
  ASSERT_TRUE(server.WaitForConnections(1));
  // The connection was made, but not one byte of a request came over it.
  EXPECT_EQ(server.Requests().at(0), "");
}

// The server sends one part and then stays silent with the connection open, so what ends the
// receive is the Stop request seen while waiting.
TEST_F(HttpClientTest, StopDuringASlowReceiveKeepsWhatArrived) {
  const std::string first = "HTTP/1.0 200 OK\r\n\r\nfirst part";
  LoopbackServer server(LoopbackServer::Script{LoopbackServer::Mode::kSendThenStall, first});
  bool gotFirst = false;
  // Called while the client waits. It holds back until the first part has been handed over,
  // otherwise the Stop could come before anything was received.
  ui.onDispatch = [&] {
    if (gotFirst) runState = kRunStopping;  // the user chose Stop Search
  };
  int socket = OpenConnection(run, "127.0.0.1", server.Port());
  ASSERT_GE(socket, 0);
  runState = kRunRunning;
  int file = SendRequest(run, "http", "127.0.0.1", socket, "GET", "/", nullptr, pagePath);
  ASSERT_GT(file, 0);
  std::string received;
  long n;
  while ((n = ReceiveChunk(run, socket, file)) > 0) {
    received += std::to_string(n) + " ";
    // From here on the next dispatch sets the Stop, which falls inside the following ReceiveChunk.
    gotFirst = true;
  }
  CloseConnection(socket);
  // A stopped receive ends with 0 like a complete page; -1 is kept for failures, which also write
  // a log line.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(file, 0);
  // A single chunk of 29 bytes, the whole of first.
  EXPECT_EQ(received, std::to_string(first.size()) + " ");
  // Bytes still gathered for a later write must reach the file when a Stop ends the fetch.
  EXPECT_EQ(ReadFile(pagePath), first);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

// Adds a directory for nginx to serve, with one large binary page whose bytes and time of change
// are known.
class HttpPeersTest : public HttpClientTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and the test body does not run after it.
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    HttpClientTest::SetUp();
    root = testsupport::MakeTempDir(
        "root-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Bytes of every value, several chunks long.
    for (int i = 0; i < 300000; ++i) body += static_cast<char>((i * 7 + i / 251) & 0xFF);
    testsupport::WriteFile(root + "/page.bin", body);
    // The access time and the time of change. nginx sends the latter as Last-Modified, which gives
    // the test a fixed header to look for.
    timeval times[2] = {{784111777, 0}, {784111777, 0}};  // Sun, 06 Nov 1994 08:49:37 GMT
    ASSERT_EQ(utimes((root + "/page.bin").c_str(), times), 0);
  }
  std::string root, body;
};

// Fetches the page whole and then asks for its headers alone, against a server that answers in
// HTTP/1.1 although the request says 1.0.
TEST_F(HttpPeersTest, FetchFromNginx) {
  testsupport::NginxServer nginx(root);
  ASSERT_NE(nginx.Port(), 0) << nginx.Error();
  Fetch f = Get("127.0.0.1:" + std::to_string(nginx.Port()), 80, "GET", "/page.bin");
  EXPECT_EQ(f.last, 0);
  // 300000 bytes at 5000 each make 60 chunks before the headers are counted.
  EXPECT_GE(f.chunks, 60);  // at most 5000 bytes a chunk
  // The page file begins with the status line: headers are kept in front of the body.
  EXPECT_EQ(f.page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(f.page.find("\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos);
  // Compared inside EXPECT_TRUE so that a difference does not print 300000 bytes.
  EXPECT_TRUE(testsupport::ResponseBody(f.page) == body);

  // The path has no leading slash, and the 200 shows that the request supplied it.
  Fetch head = Get("127.0.0.1:" + std::to_string(nginx.Port()), 80, "HEAD", "page.bin");
  EXPECT_EQ(head.page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(testsupport::ResponseBody(head.page), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

// Joins the proxy settings, the gateway form of the request line and two real servers; the host
// text still names nginx, while the connection goes to tinyproxy.
TEST_F(HttpPeersTest, FetchThroughTinyproxy) {
  if (!testsupport::TinyproxyServer::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  testsupport::NginxServer nginx(root);
  ASSERT_NE(nginx.Port(), 0) << nginx.Error();
  testsupport::TinyproxyServer proxy;
  ASSERT_NE(proxy.Port(), 0) << proxy.Error();
  WriteSettingText("Proxy", "Server", "127.0.0.1");
  WriteSettingText("Proxy", "Port", std::to_string(proxy.Port()));
  WriteSettingText("Gateway", "Server", "on");  // a proxy wants the absolute form
  Fetch f = Get("127.0.0.1:" + std::to_string(nginx.Port()), 80, "GET", "/page.bin");
  EXPECT_EQ(f.last, 0);
  // The Via header is added by the proxy, so finding it right after the status line proves the
  // answer came through it.
  EXPECT_EQ(f.page.rfind("HTTP/1.1 200 OK\r\nVia: 1.0 ", 0), 0u) << f.page.substr(0, 300);
  EXPECT_TRUE(testsupport::ResponseBody(f.page) == body);
  // The proxy's own log confirms the same from the other side.
  EXPECT_NE(proxy.Log().find("page.bin"), std::string::npos);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Bounds on what one server can make a fetch do, each ending the fetch with its error line
// while the run goes on: the time in all (a byte every 200 ms never trips the time-out of
// no progress), and the bytes of one page.
TEST_F(HttpClientTest, OneFetchIsBounded) {
  using Mode = LoopbackServer::Mode;
  // One setting, a server that would run past it, and the one log line expected. The numbers are
  // Linux error codes: 62 timer expired, 27 file too large.
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    LoopbackServer::Script script;
    const char* line;
  } cases[] = {
      {"time in all",
       "MaxFetchSeconds",
       "1",
       {Mode::kDrip, std::string(100, 'd')},
       "62 Error occurred during recv()."},
      {"page size",
       "MaxPageBytes",
       "100000",
       {Mode::kStream, "HTTP/1.0 200 OK\r\n\r\n"},
       "27 Error occurred during recv()."},
  };
  // The drip would need about 20 seconds for its 100 bytes at 200 ms each, so the bound of one
  // second ends it after a handful.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one bound set per row, so that the line logged can come from that bound alone.
    std::remove(SettingsFilePath().c_str());
    WriteSettingText("Network", c.key, c.value);
    LoopbackServer server(c.script);
    Fetch f = Get("127.0.0.1:" + std::to_string(server.Port()), 80);
    EXPECT_EQ(f.last, -1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{c.line});
    // A loose limit, twice the page bound of 100000, which shows that the stream was cut off.
    EXPECT_LT(f.page.size(), 200000u);
  }
  std::remove(SettingsFilePath().c_str());
}

// Two runs receiving at the same time, chunk for chunk: each fetch keeps the bounds read at
// its own SendRequest and its own bytes on their way to its page file.
TEST_F(HttpClientTest, TwoRunsFetchingAtOnceKeepTheirOwnBoundsAndBytes) {
  // Both responses are about three times the bound given to the first run, and each body is made
  // of one letter, so bytes that strayed into the other page would show.
  const std::string responseA = LoopbackServer::HttpResponse(std::string(300000, 'a'));
  const std::string responseB = LoopbackServer::HttpResponse(std::string(300000, 'b'));
  LoopbackServer serverA(LoopbackServer::Respond(responseA));
  LoopbackServer serverB(LoopbackServer::Respond(responseB));
  // A second run with its own context. It shares the run state and the log file with the first, so
  // TakeLog sees the lines of both.
  RunContext other;
  other.runState = &runState;
  other.log.path = logPath;
  other.log.errorLogging = true;
  const std::string pageA = pagePath, pageB = dir + "/other.tmp";

  const int socketA = OpenConnection(run, "127.0.0.1", serverA.Port());
  const int socketB = OpenConnection(other, "127.0.0.1", serverB.Port());
  ASSERT_GE(socketA, 0);
  ASSERT_GE(socketB, 0);
  // Set after both connections are open and in force for the first SendRequest only, because that
  // is where a fetch reads its bounds.
  WriteSettingText("Network", "MaxPageBytes", "100000");
  int fileA = SendRequest(run, "http", "127.0.0.1", socketA, "GET", "/a", nullptr, pageA);
  std::remove(SettingsFilePath().c_str());  // the other run's fetch has the default bound
  int fileB = SendRequest(other, "http", "127.0.0.1", socketB, "GET", "/b", nullptr, pageB);
  ASSERT_GT(fileA, 0);
  ASSERT_GT(fileB, 0);
  // Start above 0 so that each fetch is asked at least once.
  long a = 1, b = 1;
  // The calls alternate while both fetches run; one that has ended is not asked again, and its
  // last result stays for the checks below.
  while (a > 0 || b > 0) {
    if (a > 0) a = ReceiveChunk(run, socketA, fileA);
    if (b > 0) b = ReceiveChunk(other, socketB, fileB);
  }
  CloseConnection(socketA);
  CloseConnection(socketB);

  // The first run hits its bound, while the second receives all its bytes under the default one.
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 0);
  // The log is shared, so this single line also shows that the second run reported nothing.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"27 Error occurred during recv()."});
  const std::string gotA = ReadFile(pageA);
  EXPECT_LE(gotA.size(), 100000u);
  // The page must be an exact beginning of the first response: cut short, but with nothing missing
  // or mixed in.
  EXPECT_TRUE(responseA.compare(0, gotA.size(), gotA) == 0);  // only its own bytes
  EXPECT_TRUE(ReadFile(pageB) == responseB);
}

}  // namespace
