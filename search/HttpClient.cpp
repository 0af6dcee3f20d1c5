// The HTTP/1.0 client of a search run over POSIX sockets, and over TLS for https
// (search/SecureConnection.h): connect, send one request, stream the response into the page
// file chunk by chunk. Every wait is cut into short slices with pending window messages
// dispatched between them, and ends after the settings file's time-out without progress.
#include "search/HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "platform/Utf8.h"
#include "search/Log.h"
#include "search/RequestText.h"
#include "search/RunContext.h"
#include "search/SecureConnection.h"
#include "search/SocketWait.h"

namespace {

int g_startCount = 0;

constexpr size_t kMaxHostBytes = 255;
constexpr size_t kChunkBytes = 5000;

using socketwait::Clock;
using socketwait::kSliceMs;
using socketwait::NoProgressLimit;
using socketwait::WaitForSocket;
using socketwait::WaitResult;

// The port of a host text's ":PORT": its leading digits as a 16-bit number (0 when it does
// not begin with a digit), wrapping as the 16-bit port of the original platform did.
uint16_t LeadingPort(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value);
}

// The first IPv4 address of a host name, asked of the system's resolver (which may wait
// on a name server). False when it has none.
bool ResolveName(const std::string& host, in_addr& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// ResolveName on a thread of its own, so that a slow name server cannot freeze the window:
// the caller waits in slices with window messages dispatched, for at most the time-out. A
// lookup given up on ends by itself and its answer is dropped.
bool LookUpName(const std::string& host, in_addr& address) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    in_addr address{};
  };
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, host] {
      in_addr found{};
      bool ok = ResolveName(host, found);
      std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->done = true;
      lookup->found = ok;
      lookup->address = found;
      lookup->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return ResolveName(host, address);  // no thread to be had: look it up here
  }
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> deadline;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(lookup->mutex);
      if (lookup->finished.wait_for(lock, std::chrono::milliseconds(kSliceMs),
                                    [&] { return lookup->done; })) {
        address = lookup->address;
        return lookup->found;
      }
    }
    platform::DispatchPendingMessagesIfDue();
    if (!deadline) deadline = start + NoProgressLimit();
    if (Clock::now() >= *deadline) return false;
  }
}

// Resolves host to an IPv4 address (network order). False when it has none.
bool ResolveHost(const std::string& host, in_addr& address) {
  // A dotted address is used as it stands: connecting needs no reverse lookup. inet_aton
  // reads the forms inet_addr reads, and tells 255.255.255.255 from a failure.
  if (IsDottedAddress(host)) return inet_aton(host.c_str(), &address) != 0;
  return LookUpName(host, address);
}

// Connects fd without blocking the window. 0, or the error number.
int ConnectSocket(int fd, const sockaddr_in& address) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  switch (WaitForSocket(fd, POLLOUT, nullptr)) {
    case WaitResult::kReady:
      break;
    case WaitResult::kFailed:
      return errno;
    default:
      return ETIMEDOUT;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// What SendAll gives when the run's Stop request ended it.
constexpr int kSendStopped = -1;

// Sends all of bytes, however many calls it takes. 0, or the error number; with a run,
// kSendStopped when its Stop request ended a wait.
int SendAll(int fd, const std::string& bytes, const RunContext* run) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    short waitFor = POLLOUT;
    ssize_t n = PeerSend(fd, bytes.data() + sent, bytes.size() - sent, waitFor);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitResult wait = WaitForSocket(fd, waitFor, run);
      if (wait == WaitResult::kStopped) return kSendStopped;
      if (wait == WaitResult::kFailed) return errno;
      if (wait != WaitResult::kReady) return ETIMEDOUT;
      continue;
    }
    return n < 0 ? errno : EPIPE;
  }
  return 0;
}

}  // namespace

int StartSockets() {
  // POSIX sockets need nothing loaded; only the count is kept.
  ++g_startCount;
  return 0;
}

void StopSockets() {
  if (g_startCount > 0) --g_startCount;
}

int SocketStartCount() { return g_startCount; }

int OpenConnection(RunContext& run, const std::string& hostText, uint16_t port, bool secure) {
  std::string host = platform::CutUtf8(hostText, kMaxHostBytes);
  size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    std::string portText = host.substr(colon + 1);
    host.resize(colon);
    if (!portText.empty()) port = LeadingPort(portText);
  }
  const std::string target = host;
  const uint16_t targetPort = port;
  const bool proxied = ReadProxy(host, port);
  if (proxied) SetStatusText("Using Gateway: " + host + ":" + std::to_string(port));

  sockaddr_in address{};
  if (!ResolveHost(host, address.sin_addr)) {
    WriteLog(run.log, "Could not get IP address.  Host " + host, kLogError);
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    WriteLog(run.log, "Invalid socket.  Host " + host, kLogError);
    return -1;
  }
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  int error = ConnectSocket(fd, address);
  if (error != 0) {
    WriteLog(run.log, std::to_string(error) + " Error connecting socket.  Host " + host, kLogError);
    close(fd);
    return -1;
  }
  if (secure && !StartSecureConnection(run, fd, target, targetPort, proxied ? host : std::string())) {
    close(fd);
    return -1;
  }
  return fd;
}

void CloseConnection(int socket) {
  if (socket == -1) return;
  EndSecureConnection(socket);
  close(socket);
}

namespace {

// The bytes that may not stand as they are in a request line or a header: controls (line
// breaks among them), the blank and DEL.
bool BreaksRequestLine(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// path as a request target: control bytes, blanks and DEL percent-encoded, so that an
// address holding line breaks (as a page may write a link) can never end the request
// line and add header lines of its own; every other byte goes as it is.
std::string RequestTarget(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  target.reserve(path.size());
  for (unsigned char c : path) {
    if (BreaksRequestLine(c)) {
      target += '%';
      target += kHex[c >> 4];
      target += kHex[c & 15];
    } else {
      target += static_cast<char>(c);
    }
  }
  return target;
}

}  // namespace

int SendRequest(RunContext& run, const std::string& scheme, const std::string& server, int socket,
                const std::string& method, const std::string& path, const std::string* postData,
                const std::string& pageFile) {
  std::string prefix;
  RequestPrefix(prefix, scheme, server, path);
  if (run.StopRequested()) return 0;
  // A host name with a line break or blank in it (through a gateway it is sent, not looked
  // up) would add header lines of its own.
  const std::string target = RequestTarget(path);
  if (std::any_of(server.begin(), server.end(),
                  [](char c) { return BreaksRequestLine(static_cast<unsigned char>(c)); })) {
    WriteLog(run.log, "The host name of the address is not valid.  Query: " + target, kLogError);
    return -1;
  }

  std::string request = method + " " + prefix + target + " HTTP/1.0\r\n";
  request += "Host: " + server + "\r\n";
  request += "Accept: */*\r\n";
  request += "User-Agent: " + BuildUserAgent() + "\r\n";
  if (method == "POST") {
    const std::string body = postData ? *postData : std::string();
    request += "Content-type: application/x-www-form-urlencoded\r\n";
    request += "Content-length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
  } else {
    // GET, HEAD and any other method: the header block alone.
    request += "\r\n";
  }

  // Only a TLS send can be held up long enough for Stop to matter.
  int error = SendAll(socket, request, IsSecureConnection(socket) ? &run : nullptr);
  if (error == kSendStopped) return 0;
  if (error != 0) {
    if (!ReportSecureFailure(run, socket, "send()"))
      WriteLog(run.log, std::to_string(error) + " Error occurred during send().  Query: " + path, kLogError);
    return -1;
  }

  int fd = open(pageFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd == 0) {
    // 0 means "no page file" to ReceiveChunk: move the file to another number.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    close(fd);
    fd = moved;
  }
  if (fd < 0) {
    WriteLog(run.log, "Error occurred opening file " + pageFile + "  Query: " + path, kLogError);
    return -1;
  }
  run.fetch.Begin(fd);
  return fd;
}

long ReceiveChunk(RunContext& run, int socket, int& pageFile) {
  if (pageFile <= 0) {
    pageFile = 0;
    return 0;
  }
  PageFetch& fetch = run.fetch;
  if (run.StopRequested()) {
    fetch.Close(pageFile);
    return 0;
  }
  const bool bounded = fetch.Bounded(pageFile);
  // A server that keeps a fetch going past its time, or sends more than a page may have,
  // ends the fetch (ETIME, EFBIG); the run goes on with the next.
  auto endFetch = [&](int error) {
    fetch.Close(pageFile);
    WriteLog(run.log, std::to_string(error) + " Error occurred during recv().", kLogError);
    return -1L;
  };
  if (bounded && Clock::now() >= fetch.Deadline()) return endFetch(ETIME);
  char buffer[kChunkBytes];
  for (;;) {
    short waitFor = POLLIN;
    ssize_t n = PeerReceive(socket, buffer, sizeof buffer, waitFor);
    if (n > 0 && bounded && !fetch.Count(n)) return endFetch(EFBIG);
    if (n > 0) {
      if (!fetch.Append(pageFile, buffer, static_cast<size_t>(n))) {
        // The line names the bytes this call received, as for an unbuffered write.
        fetch.Close(pageFile);
        WriteLog(run.log, std::to_string(n) + " Error occurred during recv().", kLogError);
        return -1;
      }
      return static_cast<long>(n);
    }
    if (n == 0) {
      if (fetch.Close(pageFile)) return 0;
      WriteLog(run.log, std::to_string(fetch.Unwritten()) + " Error occurred during recv().", kLogError);
      return -1;
    }
    if (errno == EINTR) continue;
    int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      WaitResult wait =
          WaitForSocket(socket, waitFor, &run, bounded ? std::optional(fetch.Deadline()) : std::nullopt);
      if (wait == WaitResult::kReady) continue;
      if (wait == WaitResult::kStopped) {
        fetch.Close(pageFile);
        return 0;
      }
      if (wait == WaitResult::kTimedOut && bounded && Clock::now() >= fetch.Deadline())
        return endFetch(ETIME);
      error = wait == WaitResult::kTimedOut ? ETIMEDOUT : errno;
    }
    fetch.Close(pageFile);
    if (!ReportSecureFailure(run, socket, "recv()"))
      WriteLog(run.log, std::to_string(error) + " Error occurred during recv().", kLogError);
    return -1;
  }
}

bool ReadProxy(std::string& host, uint16_t& port) {
  std::string proxy = ReadSetting(platform::settings::kProxyServer);
  if (proxy.empty()) return false;
  host = proxy;
  port = static_cast<uint16_t>(ReadSettingNumber(platform::settings::kProxyPort));
  return true;
}

bool IsDottedAddress(const std::string& host) {
  for (char c : host)
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}
