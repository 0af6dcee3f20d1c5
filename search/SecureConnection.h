// HTTPS for the HTTP client: the tunnel through a proxy (CONNECT host:port), the TLS
// handshake in the client's sliced waits, and the TLS session of each open socket that the
// client's sends and receives go through.
//
// A TLS failure is one ERROR line (also shown in the status bar): an error number, OpenSSL's
// short reason and the host, "<n> TLS error during handshake: certificate has expired.  Host
// www.example.org", with " (certificate verification is off)" after the reason when the
// settings file turned the check off.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct RunContext;

constexpr uint16_t kHttpsPort = 443;

// True for "https" (a search's Scheme) and "https:" (the scheme text of an address), in
// any letter case.
bool IsSecureScheme(const std::string& scheme);

// Makes socket (connected, non-blocking) a TLS connection to host:port; through a proxy
// (proxyHost not empty, socket connected to it) a CONNECT tunnel to host:port comes first.
// False, with its ERROR line, on failure; false without a line when the run's Stop request
// ended it. Every wait is the client's: short slices, window messages, the time-out (which
// also bounds the tunnel's answer and the handshake in all).
bool StartSecureConnection(RunContext& run, int socket, const std::string& host, uint16_t port,
                           const std::string& proxyHost);

// True when socket carries a TLS session.
bool IsSecureConnection(int socket);

// recv and send with MSG_DONTWAIT (MSG_NOSIGNAL for send) on socket, through its TLS
// session when it has one: then a step that must wait gives -1 with errno EAGAIN and sets
// waitFor to the poll events it waits for, a clean end of the session gives 0, and a TLS
// failure gives -1 with errno EPROTO (ReportSecureFailure writes its line). A connection
// closed without ending the session (no close_notify) ends the response (0) only when the
// whole Content-Length of its body arrived; otherwise the response may be cut short and it
// fails so.
ssize_t PeerReceive(int socket, char* buffer, size_t size, short& waitFor);
ssize_t PeerSend(int socket, const char* data, size_t size, short& waitFor);

// When the last step of socket's TLS session failed in TLS: writes its ERROR line (during
// names the call, "send()" or "recv()") and true. False, and nothing written, otherwise.
bool ReportSecureFailure(RunContext& run, int socket, const char* during);

// Ends the TLS session of socket, when it has one; the socket itself stays open.
void EndSecureConnection(int socket);
