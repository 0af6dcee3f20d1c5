// The test certificates (made with the openssl command) and the scripted TLS server.
#include "support/TlsPeers.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {

namespace {

// Makes a small certificate authority with server certificates, and runs a TLS server that plays
// one scripted behaviour to its clients. The certificates are made on the first call of Get and
// shared from then on; a server without a pair of its own takes the good one. The constructor
// prepares the OpenSSL context before it starts listening, and Serve then handles each connection,
// recording the server name and the request before it answers, except in garbage mode, which sends
// first. This limit bounds the waits on a silent client.
constexpr int kIoTimeoutMs = 5000;

// Runs the openssl command in dir; false (with error set) when it fails.
bool Openssl(const std::string& dir, const std::vector<std::string>& args, std::string& error) {
  // RunProcess does not search PATH, so the program needs its full path.
  std::vector<std::string> argv = {"/usr/bin/openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = RunProcess(argv, {}, 60, dir);
  if (result.exitCode == 0) return true;
  error = "openssl " + args.at(0) + " failed: " + result.err;
  return false;
}

TestCertificates MakeCertificates() {
  TestCertificates made;
  // MakeTempDir empties what it finds, so the process id keeps test programs running side by side
  // out of each other's directory.
  const std::string dir = MakeTempDir("certificates-" + std::to_string(getpid()));
  const std::string names = "subjectAltName=DNS:localhost,IP:127.0.0.1";
  WriteFile(dir + "/server.ext", names + "\n");
  WriteFile(dir + "/other.ext", "subjectAltName=DNS:other.invalid\n");
  // With -nodes the keys are written unencrypted, so nothing asks for a passphrase.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto req = [&](std::vector<std::string> args) {
    // The key options go in right after the subcommand: "req -x509 ..." becomes "req -newkey ec
    // ... -nodes -x509 ...".
    args.insert(args.begin() + 1, ec.begin(), ec.end());
    return args;
  };
  // Signs server.csr with the CA for `days` (negative: it ended before it began).
  auto sign = [&](const std::string& out, const std::string& ext, int days) {
    // Every certificate signed here comes from the same server.csr, which is why they all go with
    // server.key.
    return std::vector<std::string>{"x509",
                                    "-req",
                                    "-in",
                                    "server.csr",
                                    "-CA",
                                    "ca.pem",
                                    "-CAkey",
                                    "ca.key",
                                    "-CAcreateserial",
                                    "-out",
                                    out,
                                    "-days",
                                    std::to_string(days),
                                    "-extfile",
                                    ext};
  };
  // The order matters: signing needs the CA and the request, and the self-signed certificate needs
  // server.key. The chain stops at the first failure, whose message stays in error. The untrusted
  // certificate has the same key and names as the good one, so only its issuer sets it apart.
  const bool ok =
      Openssl(dir,
              req({"req", "-x509", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                   "/CN=Trawl Test CA"}),
              made.error) &&
      Openssl(dir, req({"req", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"}),
              made.error) &&
      Openssl(dir, sign("good.pem", "server.ext", 2), made.error) &&
      Openssl(dir, sign("expired.pem", "server.ext", -1), made.error) &&
      Openssl(dir, sign("other.pem", "other.ext", 2), made.error) &&
      Openssl(dir,
              {"req", "-x509", "-key", "server.key", "-out", "untrusted.pem", "-days", "2", "-subj",
               "/CN=localhost", "-addext", names},
              made.error);
  // The paths stay empty on failure, so a server given such a pair cannot load it and does not
  // start.
  if (!ok) return made;
  made.caFile = dir + "/ca.pem";
  const std::string key = dir + "/server.key";
  made.good = {dir + "/good.pem", key};
  made.expired = {dir + "/expired.pem", key};
  made.otherName = {dir + "/other.pem", key};
  made.untrusted = {dir + "/untrusted.pem", key};
  return made;
}

}  // namespace

const TestCertificates& TestCertificates::Get() {
  // Initialised once even when several threads ask at the same time; a failure is kept as well and
  // not tried again.
  static const TestCertificates made = MakeCertificates();
  return made;
}

TlsLoopbackServer::TlsLoopbackServer(Options options) : m_options(std::move(options)) {
  if (m_options.pair.certificate.empty()) m_options.pair = TestCertificates::Get().good;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return;
  m_ctx = ctx;
  if (m_options.minVersion) SSL_CTX_set_min_proto_version(ctx, m_options.minVersion);
  if (m_options.maxVersion) SSL_CTX_set_max_proto_version(ctx, m_options.maxVersion);
  // Old protocols and weak ciphers are offered only below OpenSSL's default security level.
  if (!m_options.ciphers.empty() && SSL_CTX_set_cipher_list(ctx, m_options.ciphers.c_str()) != 1) return;
  // Depends on minVersion alone: with 0 there, a low maxVersion leaves the security level as it
  // was.
  if (m_options.minVersion && m_options.minVersion < TLS1_2_VERSION) SSL_CTX_set_security_level(ctx, 0);
  // The certificate is loaded first, so that OpenSSL checks the key against it and refuses one
  // that does not match.
  if (SSL_CTX_use_certificate_chain_file(ctx, m_options.pair.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, m_options.pair.key.c_str(), SSL_FILETYPE_PEM) != 1)
    return;
  Start();
}

TlsLoopbackServer::~TlsLoopbackServer() {
  // Comes before the context is freed and the members go, because a connection still being served
  // uses them. The context is null if it could not be made, which SSL_CTX_free accepts.
  Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
}

std::vector<std::string> TlsLoopbackServer::ServerNames() const {
  std::lock_guard<std::mutex> lock(m_namesMutex);
  return m_serverNames;
}

void TlsLoopbackServer::Serve(int fd, size_t) {
  const Mode mode = m_options.mode;
  std::string request, serverName;
  // The name first: a test that has waited for the request finds its name beside it.
  auto record = [&] {
    {
      std::lock_guard<std::mutex> lock(m_namesMutex);
      m_serverNames.push_back(serverName);
    }
    Record(request);
  };
  // The bytes go out without waiting for the hello; request and name are recorded as empty
  // strings. MSG_NOSIGNAL turns a client that has already left into an error instead of a SIGPIPE
  // that would end the test program.
  if (mode == Mode::kGarbage) {
    (void)!send(fd, m_options.bytes.data(), m_options.bytes.size(), MSG_NOSIGNAL);
    record();
    close(fd);
    return;
  }
  if (mode == Mode::kCloseAfterHello || mode == Mode::kStallInHandshake) {
    // Closed with the hello read, the end is a plain end of stream, never a reset.
    char hello[4096];
    if (WaitReadable(fd, kIoTimeoutMs)) (void)!recv(fd, hello, sizeof hello, 0);
    record();
    // The connection is held open and silent, so the client has to rely on its own timeout.
    if (mode == Mode::kStallInHandshake) WaitUntilStopped();
    close(fd);
    return;
  }
  // 5000 ms gives 5 seconds for each socket read or write, so SSL_accept, SSL_read and SSL_write
  // fail rather than hang on a silent client.
  timeval limit{kIoTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_ctx));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    serverName = name ? name : "";
    char buffer[16384];
    // The largest value forces a first read; after each read the target is worked out again from
    // the bytes so far, as a request may arrive in pieces.
    size_t wanted = std::string::npos;
    while (request.size() < wanted) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
      wanted = RequestLength(request);
    }
    // Recorded before the response goes out, so a client that has its answer can already find its
    // request here.
    record();
    size_t sent = 0;
    while (sent < m_options.bytes.size()) {
      const int n =
          SSL_write(ssl, m_options.bytes.data() + sent, static_cast<int>(m_options.bytes.size() - sent));
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (mode == Mode::kRespondThenStall) WaitUntilStopped();
    // kRespondWithoutClose skips this and goes straight to close, so the client sees the stream
    // end without a close_notify.
    if (mode == Mode::kRespond) {
      (void)SSL_shutdown(ssl);
      // Ends only the sending side; reading goes on below, since closing a socket with unread data
      // can send a reset and cost the client the end of the response.
      shutdown(fd, SHUT_WR);
      // Let the client close first, so the end of the response is no reset.
      while (WaitReadable(fd, kIoTimeoutMs) && recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
    }
  } else {
    // A failed handshake still leaves an entry, with request and name both empty, so the two lists
    // stay in step.
    record();
  }
  // OpenSSL's error queue belongs to the thread, and leftovers could be taken for errors of the
  // next connection served on it.
  ERR_clear_error();
  SSL_free(ssl);
  // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
  close(fd);
}

}  // namespace testsupport
