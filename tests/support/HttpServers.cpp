// The loopback test servers: our scripted TCP server and the nginx and tinyproxy peers.
#include "support/HttpServers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "support/TestSupport.h"

namespace testsupport {

namespace {

// How long a request may pause before the server takes what arrived as the whole request.
constexpr int kRequestIdleMs = 5000;
// How long nginx and tinyproxy may take to accept connections.
constexpr int kStartMs = 10000;

// A scratch directory of its own for each server started by this process.
std::string ServerDir(const std::string& kind) {
  // The process id keeps test processes running side by side apart, and the counter, shared by all
  // kinds, separates servers within one: nginx-1234-1, then tinyproxy-1234-2.
  static std::atomic<int> counter{0};
  return MakeTempDir(kind + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
}

bool CanConnect(uint16_t port) {
  const int fd = ConnectLoopback(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Waits until the started program accepts connections on port. On failure the program is
// ended (when still running) and error says why.
bool AwaitListening(pid_t& pid, uint16_t port, const std::string& outputPath, std::string& error) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The exit check comes before the connection attempt: if another process took the port,
    // connecting would succeed although the started program had already given up.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // The child has been reaped, so its number may be reused by the system; -1 keeps a later
      // Stop from signalling it.
      pid = -1;
      error = "exited before listening: " + ReadFile(outputPath);
      return false;
    }
    if (CanConnect(port)) return true;
    usleep(20 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
  error = "not listening after " + std::to_string(kStartMs) + " ms: " + ReadFile(outputPath);
  return false;
}

// Ends the program and reaps it: SIGTERM first, then up to 250 checks 20 ms apart, about 5
// seconds, then SIGKILL. The guard matters because kill with 0 or -1 would signal a whole group of
// processes.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 250; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    usleep(20 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool IsExecutable(const char* path) { return access(path, X_OK) == 0; }

}  // namespace

std::string ResponseBody(const std::string& page) {
  // The first empty line ends the header block, so later ones stay in the body. For "HTTP/1.0 200
  // OK\r\n\r\nhi" end is 15 and the body starts at 19.
  const size_t end = page.find("\r\n\r\n");
  return end == std::string::npos ? "" : page.substr(end + 4);
}

std::string LoopbackServer::HttpResponse(const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.0 200 OK\r\n" + extraHeaders + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

LoopbackServer::LoopbackServer(Script script) : LoopbackServer(std::vector<Script>{std::move(script)}) {}

LoopbackServer::LoopbackServer(std::vector<Script> scripts, std::function<void(size_t)> onRequest)
    : m_scripts(std::move(scripts)), m_onRequest(std::move(onRequest)) {
  // An empty list becomes one default script, an empty kRespond, because Serve computes size() - 1
  // and needs an element to pick.
  if (m_scripts.empty()) m_scripts.push_back(Script{});
  // Started last, since Serve runs on the server's thread and reads both members.
  Start();
}

// Stopped here and not left to the base class, whose destructor runs when the scripts and the
// callback are already gone.
LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Serve(int fd, size_t index) {
  // With two scripts, connections 0 and 1 get their own and connection 5 gets script 1.
  const Script& script = m_scripts[std::min(index, m_scripts.size() - 1)];
  std::string request;
  char buffer[65536];
  // npos is the largest size_t, so the size test cannot end the loop before RequestLength gives a
  // real length.
  size_t wanted = std::string::npos;  // the whole request's length once the header block is in
  while (request.size() < wanted && WaitReadable(fd, kRequestIdleMs)) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // The peer finished sending or the connection failed; what arrived until then still counts as
    // the request.
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
    wanted = RequestLength(request);
  }
  // Recorded before the callback and before any answer, so a client that holds its response can
  // rely on its request being on record.
  Record(request);
  if (m_onRequest) m_onRequest(index);

  if (script.mode == Mode::kReset) {
    // Lingering switched on with a time of zero makes close drop the connection with a reset
    // instead of an orderly end.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
    return;
  }
  // Sends all of bytes; false when the peer went away or the server is being destroyed.
  auto sendAll = [&](const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
      // test process. MSG_DONTWAIT moves the waiting for a slow reader into the poll below, which
      // can be woken.
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        // Waits without a time limit for room to send or for the wake descriptor. After an
        // interrupted poll revents is still 0, so the send is simply tried again.
        pollfd p[2] = {{fd, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) return false;
        if (p[1].revents) return false;
        continue;
      }
      return false;
    }
    return true;
  };
  if (script.mode == Mode::kRespond || script.mode == Mode::kSendThenStall) (void)sendAll(script.bytes);
  if (script.mode == Mode::kStream && sendAll(script.bytes)) {
    const std::string block(64 * 1024, 'x');
    // Ends only when sendAll fails; a peer that stops reading holds the loop inside its poll.
    while (sendAll(block)) {
    }
  }
  if (script.mode == Mode::kDrip) {
    for (char c : script.bytes) {
      if (!sendAll(std::string(1, c))) break;
      pollfd wake{WakeFd(), POLLIN, 0};
      // This poll is also the pause between bytes: a timeout returns 0 and the next byte follows,
      // so three bytes take about 600 ms.
      if (poll(&wake, 1, 200) > 0) break;  // the server is being destroyed
    }
  }
  if (script.mode == Mode::kSendThenStall || script.mode == Mode::kStall) {
    WaitUntilStopped();
  } else if (script.mode == Mode::kRespond) {
    // Half-close, then let the client close first: closing with its bytes unread would
    // turn the end of the response into a reset.
    shutdown(fd, SHUT_WR);
    // Discards what the client still sends until it closes or stays quiet for the idle time.
    while (WaitReadable(fd, kRequestIdleMs) && recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  // kCloseAtOnce matches no branch above and arrives here directly, with its request read but
  // nothing sent.
  close(fd);
}

bool NginxServer::Available() { return IsExecutable(kBinary); }

NginxServer::NginxServer(const std::string& documentRoot, const NginxOptions& options) {
  if (!Available()) {
    m_error = std::string(kBinary) + " is not installed";
    return;
  }
  m_dir = ServerDir("nginx");
  const std::string& d = m_dir;
  // A certificate without a key, or the reverse, gives plain HTTP.
  const bool tls = !options.certificate.empty() && !options.key.empty();
  const std::string tlsLines = tls ? "    ssl_certificate \"" + options.certificate +
                                         "\";\n    ssl_certificate_key \"" + options.key + "\";\n"
                                   : "";
  // Another process may take the free port between our release and nginx's bind: try again.
  for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
    uint16_t port = FreeLoopbackPort();
    // One foreground process means m_pid is nginx itself, so waitpid sees its exit and Stop's
    // signals reach it. The pid file, logs and temporary paths are all set so that nginx needs no
    // write access to system directories.
    std::string conf =
        "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        "pid " +
        d + "/nginx.pid;\nerror_log " + d +
        "/error.log warn;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  access_log " +
        d +
        "/access.log;\n"
        "  client_body_temp_path " +
        d +
        "/client_body;\n"
        "  proxy_temp_path " +
        d +
        "/proxy;\n"
        "  fastcgi_temp_path " +
        d +
        "/fastcgi;\n"
        "  uwsgi_temp_path " +
        d +
        "/uwsgi;\n"
        "  scgi_temp_path " +
        d +
        "/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  sendfile on;\n"
        "  server {\n"
        "    listen 127.0.0.1:" +
        std::to_string(port) + (tls ? " ssl" : "") +
        ";\n"
        "    root \"" +
        documentRoot + "\";\n" + tlsLines + options.serverDirectives +
        "\n"
        "  }\n"
        "}\n";
    WriteFile(d + "/nginx.conf", conf);
    std::string output = d + "/output.log";
    // The error log is also named on the command line because the error_log directive applies only
    // once the configuration has been read.
    m_pid = StartProcess({kBinary, "-p", d + "/", "-e", d + "/error.log", "-c", d + "/nginx.conf"}, output);
    if (m_pid < 0) {
      m_error = "could not start " + std::string(kBinary);
      // Not retried, unlike a failure to listen: another port would not help a program that cannot
      // be started.
      return;
    }
    if (AwaitListening(m_pid, port, output, m_error)) {
      // Set only once nginx accepts connections; a nonzero port also ends the loop.
      m_port = port;
      // Drops the message an earlier attempt may have left.
      m_error.clear();
    } else {
      m_error = "nginx " + m_error + ReadFile(d + "/error.log");
    }
  }
}

NginxServer::~NginxServer() { Stop(m_pid); }

bool TinyproxyServer::Available() { return IsExecutable(kBinary); }

TinyproxyServer::TinyproxyServer() {
  if (!Available()) {
    m_error = std::string(kBinary) + " is not installed";
    return;
  }
  m_dir = ServerDir("tinyproxy");
  for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
    uint16_t port = FreeLoopbackPort();
    std::string conf = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 16\n"
                       "LogFile \"" +
                       m_dir + "/tinyproxy.log\"\nLogLevel Info\n";
    WriteFile(m_dir + "/tinyproxy.conf", conf);
    std::string output = m_dir + "/output.log";
    // With -d the proxy stays in the foreground, so m_pid is the process to watch and to stop.
    m_pid = StartProcess({kBinary, "-d", "-c", m_dir + "/tinyproxy.conf"}, output);
    if (m_pid < 0) {
      m_error = "could not start " + std::string(kBinary);
      return;
    }
    if (AwaitListening(m_pid, port, output, m_error)) {
      m_port = port;
      m_error.clear();
    } else {
      // AwaitListening has already ended and reaped the process, so the next attempt can overwrite
      // m_pid and the configuration file.
      m_error = "tinyproxy " + m_error + Log();
    }
  }
}

TinyproxyServer::~TinyproxyServer() { Stop(m_pid); }

// Read anew on each call, so a test sees the lines written since its last look.
std::string TinyproxyServer::Log() const { return ReadFile(m_dir + "/tinyproxy.log"); }

}  // namespace testsupport
