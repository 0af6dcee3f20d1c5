// TLS peers on 127.0.0.1 for tests: certificates made with the openssl command in a scratch
// directory (never kept), and a scripted TLS server (OpenSSL's server side) for exact
// request bytes and broken handshakes. nginx serving TLS is NginxServer with NginxOptions.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackSockets.h"

namespace testsupport {

// A test CA and server certificates, all for one key, made once per process.
struct TestCertificates {
  struct Pair {
    std::string certificate, key;  // PEM files
  };
  std::string caFile;  // the test CA's certificate
  Pair good;           // localhost and 127.0.0.1, from the CA
  Pair expired;        // localhost and 127.0.0.1, from the CA, no longer valid
  Pair otherName;      // other.invalid only, from the CA
  Pair untrusted;      // localhost and 127.0.0.1, signed by itself
  std::string error;   // why they could not be made; empty when they were

  static const TestCertificates& Get();
};

// A TLS server with a background thread; every connection gets the same script.
class TlsLoopbackServer : public LoopbackListener {
 public:
  enum class Mode {
    kRespond,              // handshake, read the request, send bytes, close_notify, close
    kCloseAfterHello,      // read the client's hello, then close: no handshake
    kGarbage,              // send bytes that are no TLS at all, then close
    kStallInHandshake,     // read the client's hello and answer nothing until destroyed
    kRespondThenStall,     // handshake, read the request, send bytes, then nothing until destroyed
    kRespondWithoutClose,  // handshake, read the request, send bytes, close without close_notify
  };
  struct Options {
    Mode mode = Mode::kRespond;
    std::string bytes;
    TestCertificates::Pair pair;  // default: the good pair
    int minVersion = 0;           // TLS1_VERSION, ...: 0 leaves OpenSSL's choice
    int maxVersion = 0;
    std::string ciphers;  // TLS 1.2 cipher list; empty leaves OpenSSL's choice
  };

  // Requests() holds the decrypted bytes of each request. Port() is 0 when the server could
  // not start.
  explicit TlsLoopbackServer(Options options);
  ~TlsLoopbackServer() override;

  // The server names (SNI) the clients sent, "" for none, in the order of Requests().
  std::vector<std::string> ServerNames() const;

 private:
  void Serve(int fd, size_t index) override;

  Options m_options;
  void* m_ctx = nullptr;  // SSL_CTX
  mutable std::mutex m_namesMutex;
  std::vector<std::string> m_serverNames;
};

}  // namespace testsupport
