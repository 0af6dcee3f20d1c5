// Real HTTP peers on 127.0.0.1 for tests: our own scripted loopback server (exact request
// bytes, broken responses), Debian's nginx serving a directory, and Debian's tinyproxy.
// Every server listens on a free port of 127.0.0.1 only and stops when destroyed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/LoopbackSockets.h"

namespace testsupport {

// The body of a whole response as a page file holds it: what follows its header block's
// empty line; "" when there is none.
std::string ResponseBody(const std::string& page);

// A TCP server with a background thread. Each connection first has its request read and
// recorded (up to the end of the header block plus a Content-length body, or until the
// peer stops sending), then gets the behaviour of its script.
class LoopbackServer : public LoopbackListener {
 public:
  enum class Mode {
    kRespond,        // send bytes, then close
    kCloseAtOnce,    // close without sending anything
    kReset,          // close with a reset (SO_LINGER 0), nothing sent
    kSendThenStall,  // send bytes, then keep the connection open until the server is destroyed
    kStall,          // send nothing and keep the connection open until the server is destroyed
    kStream,         // send bytes, then blocks of 'x' without end, as fast as the peer reads
    kDrip,           // send bytes one byte every 200 ms, then close
  };
  struct Script {
    Mode mode = Mode::kRespond;
    std::string bytes;
  };
  static Script Respond(std::string bytes) { return {Mode::kRespond, std::move(bytes)}; }
  // A whole response: status line 200, the given extra header lines (each ending in CR LF),
  // Content-Length, an empty line and the body.
  static std::string HttpResponse(const std::string& body, const std::string& extraHeaders = "");

  // One script for every connection.
  explicit LoopbackServer(Script script);
  // Connection i gets scripts[i]; later connections get the last one. onRequest (when given)
  // is called on the server's thread with i once a request is in, before it is answered.
  explicit LoopbackServer(std::vector<Script> scripts, std::function<void(size_t)> onRequest = nullptr);
  ~LoopbackServer() override;

 private:
  void Serve(int fd, size_t index) override;

  std::vector<Script> m_scripts;
  std::function<void(size_t)> m_onRequest;
};

// What an nginx server does besides serving its directory over plain HTTP.
struct NginxOptions {
  std::string certificate, key;  // both set: it serves TLS with them
  std::string serverDirectives;  // more lines of its server block
};

// Debian's nginx (/usr/sbin/nginx) as a foreground single process with a generated
// configuration in its own scratch directory (logs, pid file and all temporary paths there),
// serving documentRoot on 127.0.0.1. Last-Modified comes from the files' mtimes.
class NginxServer {
 public:
  static constexpr const char* kBinary = "/usr/sbin/nginx";
  static bool Available();

  explicit NginxServer(const std::string& documentRoot, const NginxOptions& options = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // 0 when nginx did not start; Error() then says why.
  uint16_t Port() const { return m_port; }
  const std::string& Error() const { return m_error; }

 private:
  pid_t m_pid = -1;
  uint16_t m_port = 0;
  std::string m_dir;
  std::string m_error;
};

// Debian's tinyproxy (/usr/bin/tinyproxy) in the foreground (-d) with its own configuration
// file: Listen 127.0.0.1, a free port, Allow 127.0.0.1, its log in a scratch directory.
class TinyproxyServer {
 public:
  static constexpr const char* kBinary = "/usr/bin/tinyproxy";
  static bool Available();

  TinyproxyServer();
  ~TinyproxyServer();
  TinyproxyServer(const TinyproxyServer&) = delete;
  TinyproxyServer& operator=(const TinyproxyServer&) = delete;

  // 0 when tinyproxy did not start; Error() then says why.
  uint16_t Port() const { return m_port; }
  const std::string& Error() const { return m_error; }
  // The proxy's log so far.
  std::string Log() const;

 private:
  pid_t m_pid = -1;
  uint16_t m_port = 0;
  std::string m_dir;
  std::string m_error;
};

}  // namespace testsupport
