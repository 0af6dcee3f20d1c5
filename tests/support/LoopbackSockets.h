// Sockets on 127.0.0.1 for the tests' own servers and clients: a free port, a connection to
// a port, and what our scripted servers (plain and TLS) share: the listening socket, the
// threads that accept and serve connections, the record of the requests, and the pipe whose
// end tells every waiting thread that the server is being destroyed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A free TCP port on 127.0.0.1 right now (bound to port 0 and released), 0 on failure.
uint16_t FreeLoopbackPort();

// A socket connected to port of 127.0.0.1, or -1 when nothing accepted it.
int ConnectLoopback(uint16_t port);

// How many bytes the request that begins with bytes has in all: the end of its header
// block plus its Content-length body (any letter case); npos while the header block has
// not all arrived. For servers that read a request before they answer it.
size_t RequestLength(const std::string& bytes);

// A server listening on a free port of 127.0.0.1. Each connection it accepts is served by
// Serve on a thread of its own. A server class starts listening with Start at the end of its
// constructor, and calls Stop first in its destructor, so no connection thread is left
// running over the members it destroys.
class LoopbackListener {
 public:
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // 0 when the server could not start.
  uint16_t Port() const { return m_port; }
  // The bytes of each request recorded so far, in the order they were complete.
  std::vector<std::string> Requests() const;
  // Waits until count requests have been recorded; false after timeoutMs without them.
  bool WaitForConnections(size_t count, int timeoutMs = 5000) const;

 protected:
  LoopbackListener() = default;
  virtual ~LoopbackListener();

  // Listens and starts accepting; Port() stays 0 when the socket could not be made.
  void Start();
  // Wakes every waiting thread, and waits for the accepting thread and every connection's.
  void Stop();
  // Serves connection number index (0 for the first accepted) on fd, and closes it.
  virtual void Serve(int fd, size_t index) = 0;
  // Records a connection's request and wakes WaitForConnections.
  void Record(const std::string& request);
  // Waits for fd to become readable or for the server to be stopped; false on stop or after
  // timeoutMs (-1: no limit).
  bool WaitReadable(int fd, int timeoutMs) const;
  // Waits until the server is being destroyed.
  void WaitUntilStopped() const { (void)WaitReadable(m_wake[0], -1); }
  // The read end of the pipe that becomes readable once the server is being destroyed.
  int WakeFd() const { return m_wake[0]; }

 private:
  void AcceptLoop();

  int m_listen = -1;
  int m_wake[2] = {-1, -1};  // a pipe whose closing write end wakes every waiting thread
  uint16_t m_port = 0;
  std::thread m_acceptThread;
  std::vector<std::thread> m_connections;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_recorded;
  std::vector<std::string> m_requests;
};

}  // namespace testsupport
