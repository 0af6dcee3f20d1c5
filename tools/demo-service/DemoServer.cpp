// Sockets and threads of the demo search service.
#include "tools/demo-service/DemoServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "tools/demo-service/HttpRequest.h"
#include "tools/demo-service/RequestHandler.h"

namespace demo {

namespace {

enum class ReadResult { kData, kClosed, kTimeout, kError };

// Waits up to timeoutMs for fd to be readable and reads what is there into buffer.
ReadResult ReadSome(int fd, int timeoutMs, std::string* buffer) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ReadResult::kTimeout;
  if (ready < 0) return ReadResult::kError;
  char chunk[16384];
  ssize_t n;
  do {
    n = recv(fd, chunk, sizeof chunk, 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return ReadResult::kClosed;
  if (n < 0) return ReadResult::kError;
  buffer->append(chunk, static_cast<size_t>(n));
  return ReadResult::kData;
}

// Sends all of bytes; gives up when the peer takes nothing for timeoutMs or fails.
void SendAll(int fd, const std::string& bytes, int timeoutMs) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int ready = poll(&p, 1, timeoutMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    return;
  }
}

// Ends our side and reads what the peer still sends for a moment, so that closing does
// not reset the connection before the peer has read our response. Leaves fd open.
void FinishGracefully(int fd) {
  shutdown(fd, SHUT_WR);
  std::string discard;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until && discard.size() < 1024 * 1024) {
    if (ReadSome(fd, 200, &discard) != ReadResult::kData) break;
    discard.clear();
  }
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

using Clock = std::chrono::steady_clock;

// How long the next wait for request bytes may last: the idle time, but never past the
// request's deadline (0 once the deadline has passed).
int WaitBudgetMs(int idleTimeoutMs, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(idleTimeoutMs, left + 1));
}

// Reads one request from fd. The whole request must have arrived by deadline, so a
// client that sends a byte now and then cannot hold the connection for ever. On success
// returns 0 and fills request; otherwise the status of the error response to send (with
// its message), or -1 when the peer left having sent nothing (no response at all).
int ReadRequest(int fd, int idleTimeoutMs, Clock::time_point deadline, HttpRequest* request,
                std::string* message) {
  const char* const kLate = "The request did not arrive in time.";
  std::string buffer;
  size_t headEnd = 0;
  size_t scanned = 0;
  while ((headEnd = FindHeadEnd(buffer, scanned)) == 0) {
    scanned = buffer.size();
    if (buffer.size() > kMaxHeadBytes) {
      *message = "The request's header block is larger than 64 KB.";
      return 400;
    }
    const int budget = WaitBudgetMs(idleTimeoutMs, deadline);
    if (budget == 0) {
      *message = kLate;
      return 408;
    }
    switch (ReadSome(fd, budget, &buffer)) {
      case ReadResult::kData:
        break;
      case ReadResult::kTimeout:
        *message = budget < idleTimeoutMs ? kLate : "No complete request arrived in time.";
        return 408;
      case ReadResult::kClosed:
      case ReadResult::kError:
        if (buffer.empty()) return -1;
        *message = "The request ended before its header block did.";
        return 400;
    }
  }
  if (headEnd > kMaxHeadBytes) {
    *message = "The request's header block is larger than 64 KB.";
    return 400;
  }
  Status parsed = ParseRequestHead(buffer.substr(0, headEnd), request);
  if (!parsed.ok()) {
    *message = "Malformed request: " + parsed.message() + ".";
    return 400;
  }
  size_t length = 0;
  Status announced = BodyLength(*request, &length);
  if (!announced.ok()) {
    *message = "Malformed request: " + announced.message() + ".";
    return 400;
  }
  if (request->method == "POST" && request->Header("Content-Length") == nullptr) {
    *message = "A POST request needs a Content-Length.";
    return 400;
  }
  while (buffer.size() - headEnd < length) {
    const int budget = WaitBudgetMs(idleTimeoutMs, deadline);
    if (budget == 0) {
      *message = kLate;
      return 408;
    }
    switch (ReadSome(fd, budget, &buffer)) {
      case ReadResult::kData:
        break;
      case ReadResult::kTimeout:
        *message = budget < idleTimeoutMs ? kLate : "The request body did not arrive in time.";
        return 408;
      case ReadResult::kClosed:
      case ReadResult::kError:
        *message = "The request ended before its body did.";
        return 400;
    }
  }
  request->body = buffer.substr(headEnd, length);
  return 0;
}

}  // namespace

DemoServer::DemoServer(const Corpus& corpus, const SearchIndex& index, ServerOptions options)
    : m_corpus(corpus), m_index(index), m_options(options) {}

DemoServer::~DemoServer() {
  if (m_listen >= 0) close(m_listen);
}

Status DemoServer::Listen(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::Error(std::string("cannot create a socket: ") + std::strerror(errno));
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0) {
    const int error = errno;
    close(fd);
    return Status::Error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(error));
  }
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    close(fd);
    return Status::Error(std::string("cannot read the port listened on: ") + std::strerror(error));
  }
  m_listen = fd;
  m_port = ntohs(address.sin_port);
  return Status::Ok();
}

void DemoServer::Run(int stopFd) {
  while (true) {
    pollfd p[2] = {{m_listen, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready = poll(p, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents != 0) break;
    if ((p[0].revents & POLLIN) == 0) continue;
    int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    const Clock::time_point accepted = Clock::now();
    if (fd < 0) {
      // Out of descriptors or a connection gone before it was taken: try again shortly.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    bool admitted;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      admitted = Admit(fd, accepted);
    }
    if (admitted) {
      try {
        std::thread([this, fd, accepted] { ServeConnection(fd, accepted); }).detach();
        continue;
      } catch (const std::system_error&) {
        // No thread to be had (out of memory or of threads): answered as when busy.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(fd);
      }
    }
    HttpResponse response = RequestHandler::Error(503, "Too many connections at once; try again shortly.");
    SendAll(fd, response.Serialize(Now()), 100);
    close(fd);
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  for (const auto& [fd, connection] : m_open) shutdown(fd, SHUT_RDWR);
  m_idle.wait(lock, [this] { return m_open.empty(); });
}

bool DemoServer::Admit(int fd, Clock::time_point accepted) {
  size_t serving = 0;
  auto slowest = m_open.end();
  for (auto it = m_open.begin(); it != m_open.end(); ++it) {
    if (it->second.dropped) continue;
    ++serving;
    if (it->second.phase != Phase::kAnswering &&
        (slowest == m_open.end() || it->second.accepted < slowest->second.accepted))
      slowest = it;
  }
  if (serving >= m_options.maxConnections) {
    // Dropped ones end at once, but are counted until they have: threads stay bounded.
    if (slowest == m_open.end() || m_open.size() >= 2 * m_options.maxConnections) return false;
    slowest->second.dropped = true;
    // A reader sees its request end and answers 503; a sender's send fails.
    shutdown(slowest->first, slowest->second.phase == Phase::kReading ? SHUT_RD : SHUT_RDWR);
  }
  m_open[fd] = Connection{accepted, Phase::kReading, false};
  return true;
}

bool DemoServer::Enter(int fd, Phase phase) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Connection& connection = m_open.at(fd);
  if (connection.dropped) return false;
  connection.phase = phase;
  return true;
}

void DemoServer::ServeConnection(int fd, Clock::time_point accepted) {
  HttpRequest request;
  std::string message;
  const int error =
      ReadRequest(fd, m_options.idleTimeoutMs,
                  accepted + std::chrono::milliseconds(m_options.requestTimeoutMs), &request, &message);
  if (!Enter(fd, Phase::kAnswering)) {
    const HttpResponse response = RequestHandler::Error(
        503, "Too many connections at once: this one, the slowest, was closed to make room; try again.");
    SendAll(fd, response.Serialize(Now()), 1000);
  } else if (error >= 0) {
    HttpResponse response;
    if (error == 0) {
      const RequestHandler handler(m_corpus, m_index, "127.0.0.1:" + std::to_string(m_port));
      response = handler.Handle(request);
    } else {
      response = RequestHandler::Error(error, message);
    }
    if (Enter(fd, Phase::kSending)) SendAll(fd, response.Serialize(Now()), m_options.idleTimeoutMs);
  }
  FinishGracefully(fd);
  // Forgotten before it is closed, so a new connection given the same number is never
  // taken for this one.
  Release(fd);
  close(fd);
}

void DemoServer::Release(int fd) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_open.erase(fd);
  // Notified under the lock: once Run sees the set empty it may destroy the server, and
  // this thread touches nothing of it after the lock is released.
  m_idle.notify_all();
}

}  // namespace demo
