// The demo search service's HTTP/1.0 server: listens on 127.0.0.1 only, answers each
// connection on a thread of its own with one response and closes it. A request that is
// malformed, too large (head or body above 64 KB), idle too long or not complete in time
// gets an error response; nothing a client sends can stop the server, and a client that
// trickles its request holds its connection for a bounded time only. When every place is
// taken, a new connection is served in the place of the oldest one that is still sending
// its request or being sent its answer (that one is told 503 and closed), so slow clients
// cannot lock others out; only when every place is busy working out an answer is the new
// one told 503.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tools/demo-service/Corpus.h"
#include "tools/demo-service/SearchIndex.h"
#include "tools/demo-service/Status.h"

namespace demo {

struct ServerOptions {
  int idleTimeoutMs = 30000;     // a connection that sends nothing this long is closed
  int requestTimeoutMs = 30000;  // the whole request must arrive this soon after the connect
  size_t maxConnections = 256;   // served at once; beyond, the oldest slow one makes room
};

class DemoServer {
 public:
  // corpus and index must outlive the server.
  DemoServer(const Corpus& corpus, const SearchIndex& index, ServerOptions options);
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Binds 127.0.0.1:port (0 = a free port) and listens. On failure returns an error with
  // the cause (for example "Address already in use") and nothing is bound.
  Status Listen(uint16_t port);
  // The port listened on, 0 before Listen succeeded.
  uint16_t Port() const { return m_port; }

  // Answers connections until stopFd becomes readable (or reports an error); then ends
  // the connections still open and returns once their threads have finished.
  void Run(int stopFd);

 private:
  // Where a connection's thread is; a connection is dropped only while it waits on its
  // client.
  enum class Phase { kReading, kAnswering, kSending };
  struct Connection {
    std::chrono::steady_clock::time_point accepted;
    Phase phase = Phase::kReading;
    bool dropped = false;  // made room for a newer one: its client is told 503
  };

  // accepted: when the connection was taken, which the request's deadline counts from.
  void ServeConnection(int fd, std::chrono::steady_clock::time_point accepted);
  // Records fd as served, dropping the oldest slow connection when every place is taken.
  // False when there is no room (m_mutex held).
  bool Admit(int fd, std::chrono::steady_clock::time_point accepted);
  // Moves fd's connection on to phase; false when it was dropped meanwhile.
  bool Enter(int fd, Phase phase);
  void Release(int fd);

  const Corpus& m_corpus;
  const SearchIndex& m_index;
  ServerOptions m_options;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_idle;    // signalled when a connection thread ends
  std::map<int, Connection> m_open;  // by socket: the connections whose threads run
};

}  // namespace demo
