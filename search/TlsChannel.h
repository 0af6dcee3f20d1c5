// A TLS client session over a connected non-blocking socket, with OpenSSL. Every step
// (handshake, read, write) returns at once with what it needs before it can go on, so the
// caller waits in its own slices; nothing here waits, logs or reads the run.
//
// Trust: the server's certificate chain is checked against the system's store (Debian's
// ca-certificates) and the settings file's [Network] TrustedCA (a PEM file or a hashed
// directory, trusted besides the system's store), and the host name (or address) against
// the certificate. [Network] VerifyCertificates=0 turns the check off for the
// installation. TLS below 1.2 and what OpenSSL's defaults refuse are never offered. No
// secret of a session is written anywhere.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct ssl_st SSL;

namespace tls {

// What a step needs before it can go on, or how it ended.
enum class Step {
  kDone,       // finished (a read or write moved bytes)
  kWantRead,   // call again once the socket is readable
  kWantWrite,  // call again once the socket is writable
  kClosed,     // the server ended the session cleanly (close_notify)
  kFailed,     // see Channel::LastFailure
};

// Why a step failed: the certificate check's result code, OpenSSL's reason code or the
// system's error number, with OpenSSL's short text ("certificate has expired").
struct Failure {
  long number = 0;
  std::string reason;
};

class Channel {
 public:
  // A session on fd for host (a name, or a dotted address): SNI carries a name, and the
  // certificate must be valid for host. Null, with failure set, when the session cannot be
  // set up (a TrustedCA that cannot be read, ...). The socket stays the caller's.
  static std::unique_ptr<Channel> Open(int fd, const std::string& host, Failure& failure);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Step Handshake();
  // At most size bytes; done holds the count on kDone.
  Step Read(char* buffer, size_t size, size_t& done);
  Step Write(const char* data, size_t size, size_t& done);
  // Sends close_notify when it can go out at once; never waits.
  void Close();

  const Failure& LastFailure() const { return m_failure; }
  // True when the last step failed because the connection ended without the session's
  // close_notify (which is how many servers end a response).
  bool EndedWithoutNotify() const { return m_endedWithoutNotify; }
  // False when the settings file turned the certificate check off for this session.
  bool Verifying() const { return m_verifying; }
  const std::string& Host() const { return m_host; }

 private:
  Channel(SSL* ssl, std::string host, bool verifying);
  // The step of an OpenSSL call's result; on kFailed m_failure says why.
  Step StepOf(int result, int savedErrno);

  SSL* m_ssl;
  std::string m_host;
  bool m_verifying;
  Failure m_failure;
  bool m_endedWithoutNotify = false;
};

}  // namespace tls
