// TLS client sessions with OpenSSL over the client's own non-blocking sockets.
#include "search/TlsChannel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/SettingsFile.h"

namespace tls {

namespace {

// The trust of one installation, as the settings file gives it, with what identifies the
// CA file's content (a replaced file gets a new context).
struct Trust {
  // While no CA is set, the file fields below keep their zeros and only verify can make two values
  // differ.
  std::string caPath;
  bool verify = true;
  dev_t device = 0;
  ino_t inode = 0;
  long long modified = 0;
  long long size = 0;

  bool operator==(const Trust&) const = default;
};

// One context, kept while the trust settings stay the same: loading the system's store
// costs more than a handshake.
struct CachedContext {
  Trust trust;
  SSL_CTX* ctx = nullptr;
};
// Replaced only once a new context has been made, so a failed reload leaves the earlier one in
// place.
CachedContext g_context;

std::string ReasonOf(unsigned long code) {
  const char* text = ERR_reason_error_string(code);
  // OpenSSL has no text for some codes; those are shown as their hexadecimal number.
  if (text) return text;
  char hex[32];
  std::snprintf(hex, sizeof hex, "OpenSSL error %08lX", code);
  return hex;
}

// The trust settings now; false (with failure) when TrustedCA names nothing readable.
bool ReadTrust(Trust& trust, Failure& failure) {
  std::string verify = ReadSetting(platform::settings::kVerifyCertificates);
  // Only the exact value "0" turns verification off; anything else, an empty value included,
  // leaves it on.
  trust.verify = verify != "0";
  trust.caPath = ReadSetting(platform::settings::kTrustedCA);
  if (trust.caPath.empty()) return true;
  struct stat st {};
  // An unreadable CA fails the connection even when verification is off, rather than being
  // ignored.
  if (stat(trust.caPath.c_str(), &st) != 0) {
    failure = {errno, "cannot read the trusted CA " + trust.caPath + " (" + std::strerror(errno) + ")"};
    return false;
  }
  trust.device = st.st_dev;
  trust.inode = st.st_ino;
  // Whole nanoseconds, so two writes within one second still differ: 2 s and 5 ns give 2000000005.
  trust.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  trust.size = static_cast<long long>(st.st_size);
  return true;
}

SSL_CTX* MakeContext(const Trust& trust, Failure& failure) {
  // OpenSSL's error queue belongs to the thread and keeps old entries. It is emptied first so that
  // the code read after a failure comes from this call.
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    failure = {static_cast<long>(ERR_GET_REASON(ERR_peek_error())), ReasonOf(ERR_peek_error())};
    ERR_clear_error();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
  // Behave as send does: a write may move part of the bytes, and is then called with the
  // rest from another place.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Take what the socket has in one read rather than a record header and its body apart.
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_verify(ctx, trust.verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
  // The system's store is loaded first and the configured CA is added to it, not put in its place.
  bool loaded = SSL_CTX_set_default_verify_paths(ctx) == 1;
  if (loaded && !trust.caPath.empty()) {
    struct stat st {};
    // OpenSSL loads a directory of certificates and a single file through different calls, so the
    // path's kind decides.
    const bool directory = stat(trust.caPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    loaded = directory ? SSL_CTX_load_verify_dir(ctx, trust.caPath.c_str()) == 1
                       : SSL_CTX_load_verify_file(ctx, trust.caPath.c_str()) == 1;
  }
  if (!loaded) {
    const unsigned long code = ERR_peek_error();
    failure = {static_cast<long>(ERR_GET_REASON(code)), "cannot read the trusted CA " +
                                                            (trust.caPath.empty() ? "store" : trust.caPath) +
                                                            " (" + ReasonOf(code) + ")"};
    ERR_clear_error();
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// The settings are read at every call, so a change applies to the next connection without a
// restart. verify is set only when the settings could be read.
SSL_CTX* ContextNow(bool& verify, Failure& failure) {
  Trust trust;
  if (!ReadTrust(trust, failure)) return nullptr;
  verify = trust.verify;
  if (g_context.ctx && g_context.trust == trust) return g_context.ctx;
  SSL_CTX* ctx = MakeContext(trust, failure);
  if (!ctx) return nullptr;
  // Drops just the cache's own reference. Sessions made from the old context hold references too,
  // so it lives until the last of them is freed.
  if (g_context.ctx) SSL_CTX_free(g_context.ctx);
  g_context = {trust, ctx};
  return ctx;
}

// The socket's bytes for OpenSSL: send and recv, never blocking and never raising SIGPIPE
// when the server has gone (OpenSSL's own socket BIO writes with write()).
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// Counts an interrupted call as one to repeat, so a signal does not end the session.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int SocketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = send(SocketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
  // The retry flag is how OpenSSL tells a full socket from a broken one. Without it, SSL_get_error
  // would report a failure instead of SSL_ERROR_WANT_WRITE.
  if (n < 0 && WouldBlock(errno)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int SocketRead(BIO* bio, char* buffer, int size) {
  BIO_clear_retry_flags(bio);
  // A result of 0, the peer's close, gets no retry flag, so OpenSSL sees it as the end of the
  // data.
  const ssize_t n = recv(SocketOf(bio), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
  if (n < 0 && WouldBlock(errno)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

// OpenSSL flushes its output during the handshake and takes 0 as an error, so flush must answer 1
// although nothing is buffered here.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
  // BIO_read and BIO_write refuse a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketMethod() {
  // Built once for the process. If that fails, the null result is kept and every later Open fails
  // too.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "trawl socket");
    if (m) {
      BIO_meth_set_write(m, SocketWrite);
      BIO_meth_set_read(m, SocketRead);
      BIO_meth_set_ctrl(m, SocketControl);
      BIO_meth_set_create(m, SocketCreate);
    }
    return m;
  }();
  return method;
}

bool IsAddress(const std::string& host) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

}  // namespace

// Prepares the session without any network traffic; the first bytes move in Handshake. The
// descriptor is only borrowed: nothing here or in the destructor closes it.
std::unique_ptr<Channel> Channel::Open(int fd, const std::string& host, Failure& failure) {
  bool verify = true;
  SSL_CTX* ctx = ContextNow(verify, failure);
  if (!ctx) return nullptr;
  ERR_clear_error();
  SSL* ssl = SSL_new(ctx);
  BIO* bio = SocketMethod() ? BIO_new(SocketMethod()) : nullptr;
  bool ready = ssl && bio;
  if (ready) {
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    // Passing the same BIO for reading and writing hands over a single reference, which SSL_free
    // releases.
    SSL_set_bio(ssl, bio, bio);
    bio = nullptr;  // the session owns it now
    const bool address = IsAddress(host);
    // Names travel in SNI; an address may not (RFC 6066).
    if (!address) ready = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    if (ready && verify) {
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      // Refuses wildcards that cover only part of a label, such as "w*.example.org".
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      ready = address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                      : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
    }
    // Sets the client role, which SSL_do_handshake needs to know beforehand.
    SSL_set_connect_state(ssl);
  }
  if (!ready) {
    // The oldest entry of the queue is normally the root cause. A code of 0 means that OpenSSL
    // recorded nothing, hence the text of our own.
    const unsigned long code = ERR_peek_error();
    failure = {static_cast<long>(ERR_GET_REASON(code)),
               code ? ReasonOf(code) : "cannot set up TLS for " + host};
    ERR_clear_error();
    // Non-null only when the BIO was never handed to the session, so it is not freed twice.
    if (bio) BIO_free(bio);
    if (ssl) SSL_free(ssl);
    return nullptr;
  }
  return std::unique_ptr<Channel>(new Channel(ssl, host, verify));
}

Channel::Channel(SSL* ssl, std::string host, bool verifying)
    : m_ssl(ssl), m_host(std::move(host)), m_verifying(verifying) {}

Channel::~Channel() { SSL_free(m_ssl); }

Step Channel::StepOf(int result, int savedErrno) {
  switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_NONE:
      return Step::kDone;
    case SSL_ERROR_WANT_READ:
      return Step::kWantRead;
    case SSL_ERROR_WANT_WRITE:
      return Step::kWantWrite;
    case SSL_ERROR_ZERO_RETURN:
      return Step::kClosed;
    default:
      break;
  }
  const unsigned long code = ERR_peek_error();
  const long verify = SSL_get_verify_result(m_ssl);
  m_endedWithoutNotify = false;
  if (m_verifying && verify != X509_V_OK && ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
    m_failure = {verify, X509_verify_cert_error_string(verify)};
  } else if (code != 0) {
    m_failure = {static_cast<long>(ERR_GET_REASON(code)), ReasonOf(code)};
    m_endedWithoutNotify = ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
  } else if (savedErrno != 0 && !WouldBlock(savedErrno)) {
    m_failure = {savedErrno, std::strerror(savedErrno)};
  } else {  // the connection ended without the session's close_notify
    m_failure = {SSL_R_UNEXPECTED_EOF_WHILE_READING, "unexpected eof while reading"};
    m_endedWithoutNotify = true;
  }
  ERR_clear_error();
  return Step::kFailed;
}

Step Channel::Handshake() {
  ERR_clear_error();
  errno = 0;
  const int result = SSL_do_handshake(m_ssl);
  Step step = StepOf(result, errno);
  // A clean close is a normal end for Read, but before the handshake is done it leaves no usable
  // session, so it becomes a failure.
  if (step == Step::kClosed) {
    m_failure = {ECONNRESET, "the server closed the connection during the handshake"};
    step = Step::kFailed;
  }
  return step;
}

// Call this before waiting on the socket: with read-ahead the session may already hold bytes that
// poll cannot see. Wait only after kWantRead or kWantWrite.
Step Channel::Read(char* buffer, size_t size, size_t& done) {
  done = 0;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_read_ex(m_ssl, buffer, size, &done);
  return result == 1 ? Step::kDone : StepOf(result, errno);
}

// kDone may come with done below size, since partial writes are on; the caller then goes on from
// data + done.
Step Channel::Write(const char* data, size_t size, size_t& done) {
  done = 0;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_write_ex(m_ssl, data, size, &done);
  return result == 1 ? Step::kDone : StepOf(result, errno);
}

void Channel::Close() {
  // OpenSSL forbids SSL_shutdown after a fatal error, and before the handshake ends there is no
  // session to close. The call is made once and the peer's answer is not awaited, so closing does
  // not hold up the window.
  if (SSL_is_init_finished(m_ssl) && m_failure.reason.empty()) (void)SSL_shutdown(m_ssl);
  ERR_clear_error();
}

}  // namespace tls
