// HTTPS connections of the HTTP client: CONNECT through a proxy, the TLS handshake, and the
// TLS sessions of the open sockets, with what of each response has arrived.
#include "search/SecureConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "search/HttpResponse.h"
#include "search/Log.h"
#include "search/RequestText.h"
#include "search/RunContext.h"
#include "search/SocketWait.h"
#include "search/TlsChannel.h"

namespace {

using socketwait::Clock;
using socketwait::WaitForSocket;
using socketwait::WaitResult;

// The most a proxy's answer to CONNECT may have before its empty line.
constexpr size_t kMaxTunnelAnswer = 16 * 1024;
// The most of the answer's status line that an error line quotes.
constexpr size_t kQuotedStatusBytes = 200;

// The most of a response's head that is kept to find its length.
constexpr size_t kMaxResponseHead = 64 * 1024;

// How much of the HTTP response on a TLS session has arrived: enough to tell a whole one
// from one cut short when the server closes the connection without ending the session.
class ArrivedResponse {
 public:
  void Add(const char* data, size_t size) {
    if (m_headRead) {
      m_body += static_cast<long long>(size);
      return;
    }
    if (m_lengthUnknown) return;
    // The empty line may begin in the bytes before.
    const size_t from = m_head.size() > 2 ? m_head.size() - 2 : 0;
    m_head.append(data, size);
    const size_t end = HeaderBlockEnd(m_head.data() + from, m_head.size() - from);
    if (end == std::string::npos) {
      if (m_head.size() > kMaxResponseHead) {
        m_lengthUnknown = true;
        std::string().swap(m_head);
      }
      return;
    }
    m_headRead = true;
    m_body = static_cast<long long>(m_head.size() - from - end);
    m_length = LengthOf(m_head.substr(0, from + end));
    std::string().swap(m_head);
  }
  // True when the response named its length and that many bytes of body arrived.
  bool Whole() const { return m_length >= 0 && m_body >= m_length; }

 private:
  // The Content-Length of a head; -1 when it names none, or none that counts (a transfer
  // coding, or lengths that disagree).
  static long long LengthOf(const std::string& head) {
    long long length = -1;
    size_t position = 0;
    (void)ReadHeaderLine(head.data(), head.size(), position);  // the status line
    for (;;) {
      const std::string line = ReadHeaderLine(head.data(), head.size(), position);
      if (line.empty()) return length;
      std::string value;
      if (HeaderValue(line, "Transfer-Encoding", value)) return -1;
      if (!HeaderValue(line, "Content-Length", value)) continue;
      const long long named = ContentLengthOf(value);
      if (named < 0 || (length >= 0 && named != length)) return -1;
      length = named;
    }
  }

  std::string m_head;  // the bytes so far, while the head is not whole
  bool m_headRead = false;
  bool m_lengthUnknown = false;  // the head was too long to be kept
  long long m_length = -1;
  long long m_body = 0;
};

// A socket's TLS session and the response that arrives on it.
struct Session {
  std::unique_ptr<tls::Channel> channel;
  ArrivedResponse response;
};

// The TLS session of each open socket that has one.
std::unordered_map<int, Session> g_sessions;

Session* SessionOf(int socket) {
  if (g_sessions.empty()) return nullptr;
  auto found = g_sessions.find(socket);
  return found == g_sessions.end() ? nullptr : &found->second;
}

tls::Channel* ChannelOf(int socket) {
  Session* session = SessionOf(socket);
  return session ? session->channel.get() : nullptr;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void ReportLine(RunContext& run, const std::string& line) {
  WriteLog(run.log, line, kLogError);
  SetStatusText(line);
}

// The host named here is the server's, even when the connection runs through a proxy.
void ReportTls(RunContext& run, const tls::Failure& failure, const char* during, const std::string& host,
               bool verifying) {
  ReportLine(run, std::to_string(failure.number) + " TLS error during " + during + ": " + failure.reason +
                      (verifying ? "" : " (certificate verification is off)") + ".  Host " + host);
}

// The wait's failure as an error number: 0 when it was ready, -1 when it was stopped.
int WaitError(WaitResult wait) {
  switch (wait) {
    case WaitResult::kReady:
      return 0;
    case WaitResult::kStopped:
      return -1;
    case WaitResult::kTimedOut:
      return ETIMEDOUT;
    case WaitResult::kFailed:
      break;
  }
  // poll's own error, still in errno because WaitForSocket returns at once when poll fails. Call
  // this before anything else that may set errno.
  return errno;
}

// Asks the proxy on socket for a tunnel to target ("host:port") and reads its answer, up to
// and including its empty line (nothing of what follows, the server's TLS, is taken).
bool OpenTunnel(RunContext& run, int socket, const std::string& target, const std::string& proxyHost,
                Clock::time_point deadline) {
  const std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target +
                              "\r\nUser-Agent: " + BuildUserAgent() + "\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    int error = n < 0 ? errno : EPIPE;
    if (error == EINTR) continue;
    if (WouldBlock(error)) {
      error = WaitError(WaitForSocket(socket, POLLOUT, &run, deadline));
      if (error == 0) continue;
      if (error < 0) return false;
    }
    ReportLine(run, std::to_string(error) + " Error sending CONNECT " + target + ".  Host " + proxyHost);
    return false;
  }

  std::string answer;
  for (;;) {
    char buffer[1024];
    const ssize_t n = recv(socket, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      const size_t before = answer.size();
      answer.append(buffer, static_cast<size_t>(n));
      const size_t end = HeaderBlockEnd(answer.data(), answer.size());
      const size_t take = end == std::string::npos ? static_cast<size_t>(n) : end - before;
      answer.resize(before + take);
      // What was peeked is there: this takes exactly it.
      if (recv(socket, buffer, take, MSG_DONTWAIT) != static_cast<ssize_t>(take)) {
        ReportLine(run, std::to_string(errno) + " Error reading the answer to CONNECT " + target +
                            ".  Host " + proxyHost);
        return false;
      }
      if (end != std::string::npos) break;
      if (answer.size() > kMaxTunnelAnswer) {
        ReportLine(run, std::to_string(EMSGSIZE) + " Proxy answered CONNECT " + target +
                            " with an over-long header.  Host " + proxyHost);
        return false;
      }
      continue;
    }
    int error = n < 0 ? errno : ECONNRESET;
    if (error == EINTR) continue;
    if (WouldBlock(error)) {
      error = WaitError(WaitForSocket(socket, POLLIN, &run, deadline));
      if (error == 0) continue;
      if (error < 0) return false;
    }
    ReportLine(run,
               std::to_string(error) + " Proxy gave no answer to CONNECT " + target + ".  Host " + proxyHost);
    return false;
  }

  std::string status = answer.substr(0, answer.find_first_of("\r\n"));
  const int code = StatusCodeOf(status);
  if (code >= 200 && code <= 299) return true;
  ReportLine(run, std::to_string(code) + " Proxy refused CONNECT " + target + ": " +
                      platform::CutUtf8(status, kQuotedStatusBytes) + ".  Host " + proxyHost);
  return false;
}

}  // namespace

bool IsSecureScheme(const std::string& scheme) {
  std::string lower = scheme;
  // Folds ASCII letters only, so the result does not depend on the locale.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "https" || lower == "https:";
}

bool StartSecureConnection(RunContext& run, int socket, const std::string& host, uint16_t port,
                           const std::string& proxyHost) {
  EndSecureConnection(socket);  // a session left by an earlier socket of the same number
  const Clock::time_point deadline = Clock::now() + socketwait::NoProgressLimit();
  if (!proxyHost.empty() && !OpenTunnel(run, socket, host + ":" + std::to_string(port), proxyHost, deadline))
    return false;

  tls::Failure failure;
  std::unique_ptr<tls::Channel> channel = tls::Channel::Open(socket, host, failure);
  if (!channel) {
    ReportTls(run, failure, "handshake", host, ReadSetting(platform::settings::kVerifyCertificates) != "0");
    return false;
  }
  for (;;) {
    if (run.StopRequested()) return false;
    const tls::Step step = channel->Handshake();
    if (step == tls::Step::kDone) break;
    if (step == tls::Step::kFailed) {
      ReportTls(run, channel->LastFailure(), "handshake", host, channel->Verifying());
      return false;
    }
    const WaitResult wait =
        WaitForSocket(socket, step == tls::Step::kWantWrite ? POLLOUT : POLLIN, &run, deadline);
    const int error = WaitError(wait);
    if (error < 0) return false;
    if (error > 0) {
      const std::string reason = wait == WaitResult::kTimedOut ? "no answer in time" : std::strerror(error);
      ReportTls(run, {error, reason}, "handshake", host, channel->Verifying());
      return false;
    }
  }
  g_sessions[socket] = Session{std::move(channel), {}};
  return true;
}

bool IsSecureConnection(int socket) { return ChannelOf(socket) != nullptr; }

namespace {

// Turns a TLS step into the return value and errno of recv or send, so callers can treat plain and
// TLS sockets alike. waitFor is changed only when the step has to wait.
ssize_t ResultOf(tls::Step step, size_t done, short& waitFor) {
  switch (step) {
    case tls::Step::kDone:
      return static_cast<ssize_t>(done);
    case tls::Step::kClosed:
      return 0;
    case tls::Step::kWantRead:
    case tls::Step::kWantWrite:
      // A receive can have to wait for POLLOUT and a send for POLLIN, because TLS may exchange
      // messages of its own in between.
      waitFor = step == tls::Step::kWantRead ? POLLIN : POLLOUT;
      errno = EAGAIN;
      return -1;
    case tls::Step::kFailed:
      break;
  }
  errno = EPROTO;
  return -1;
}

}  // namespace

ssize_t PeerReceive(int socket, char* buffer, size_t size, short& waitFor) {
  Session* session = SessionOf(socket);
  if (!session) return recv(socket, buffer, size, MSG_DONTWAIT);
  size_t done = 0;
  const tls::Step step = session->channel->Read(buffer, size, done);
  if (step == tls::Step::kDone) session->response.Add(buffer, done);
  // Many servers close the connection without ending the session once the response is
  // sent: that is the end of a whole response, and a cut one is still refused.
  if (step == tls::Step::kFailed && session->channel->EndedWithoutNotify() && session->response.Whole())
    return 0;
  return ResultOf(step, done, waitFor);
}

// May accept fewer bytes than given, with or without TLS; the caller sends the rest.
ssize_t PeerSend(int socket, const char* data, size_t size, short& waitFor) {
  tls::Channel* channel = ChannelOf(socket);
  if (!channel) return send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  size_t done = 0;
  const tls::Step step = channel->Write(data, size, done);
  return ResultOf(step, done, waitFor);
}

bool ReportSecureFailure(RunContext& run, int socket, const char* during) {
  tls::Channel* channel = ChannelOf(socket);
  // An empty reason means that no TLS step has failed, so the error belongs to the socket and the
  // caller reports it.
  if (!channel || channel->LastFailure().reason.empty()) return false;
  ReportTls(run, channel->LastFailure(), during, channel->Host(), channel->Verifying());
  return true;
}

void EndSecureConnection(int socket) {
  auto found = g_sessions.find(socket);
  if (found == g_sessions.end()) return;
  found->second.channel->Close();
  g_sessions.erase(found);
}
