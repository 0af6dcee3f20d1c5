// The sockets on 127.0.0.1 and the listening half of the tests' scripted servers.
#include "support/LoopbackSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testsupport {

namespace {

// Where a request's header block ends (the index after its empty line), or npos.
size_t HeaderEnd(const std::string& bytes) {
  size_t crlf = bytes.find("\r\n\r\n");
  size_t lf = bytes.find("\n\n");
  if (crlf == std::string::npos && lf == std::string::npos) return std::string::npos;
  // Whichever empty line comes first ends the block, so a body that contains the other form does
  // not move the end. With "\r\n\r\n" at 30 and "\n\n" at 50 the result is 34.
  if (lf == std::string::npos || (crlf != std::string::npos && crlf < lf)) return crlf + 4;
  return lf + 2;
}

// The Content-length of a header block (any letter case), 0 when there is none.
size_t ContentLength(const std::string& header) {
  std::string lower = header;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading newline ties the match to the start of a line, so a name that merely ends in
  // content-length does not count. Lowering keeps every offset, so the 16 characters matched here
  // can be skipped in header itself.
  size_t at = lower.find("\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(header.c_str() + at + 16, nullptr, 10);
}

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// A 40-byte header block with "Content-length: 5" gives 45, even while part of the body is still
// to come; a reader goes on until it holds that many bytes.
size_t RequestLength(const std::string& bytes) {
  const size_t end = HeaderEnd(bytes);
  return end == std::string::npos ? end : end + ContentLength(bytes.substr(0, end));
}

uint16_t FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  // Port 0 lets the kernel choose; getsockname then writes the chosen port back into address.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  // From here on the port is unreserved, so another process may take it before the caller binds
  // it.
  close(fd);
  return port;
}

int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

LoopbackListener::~LoopbackListener() {
  Stop();
  // The descriptors the threads poll are closed only after Stop has joined those threads.
  if (m_listen >= 0) close(m_listen);
  if (m_wake[0] >= 0) close(m_wake[0]);
}

void LoopbackListener::Start() {
  if (pipe2(m_wake, O_CLOEXEC) != 0) return;
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0) return;
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listen, 64) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(m_listen);
    m_listen = -1;
    return;
  }
  m_port = ntohs(address.sin_port);
  // The thread starts last because it uses m_listen and m_wake without a lock.
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

void LoopbackListener::Stop() {
  if (m_wake[1] >= 0) close(m_wake[1]);  // every waiting thread sees the pipe's end
  // With -1 here a second Stop, as from the base destructor after a derived one, closes nothing
  // twice.
  m_wake[1] = -1;
  // The accepting thread is joined first: it alone adds to m_connections, so the loop below needs
  // no lock.
  if (m_acceptThread.joinable()) m_acceptThread.join();
  for (std::thread& t : m_connections) t.join();
  m_connections.clear();
}

std::vector<std::string> LoopbackListener::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

bool LoopbackListener::WaitForConnections(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The condition is tested before waiting, so requests recorded earlier count too.
  return m_recorded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_requests.size() >= count; });
}

void LoopbackListener::Record(const std::string& request) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
  }
  m_recorded.notify_all();
}

bool LoopbackListener::WaitReadable(int fd, int timeoutMs) const {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    int ready = poll(p, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // Nothing is written to the pipe; its closed write end shows up as a hang-up in revents. A
    // stop wins even when fd is readable as well.
    return ready > 0 && !p[1].revents;
  }
}

void LoopbackListener::AcceptLoop() {
  size_t index = 0;
  while (WaitReadable(m_listen, -1)) {
    int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Each thread gets its own copy, since index moves on while it runs.
    const size_t number = index++;
    m_connections.emplace_back([this, fd, number] { Serve(fd, number); });
  }
}

}  // namespace testsupport
