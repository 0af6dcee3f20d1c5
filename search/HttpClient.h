// The HTTP/1.0 client of a search run: one request per connection, every byte of the
// response (status line, headers, body) streamed as it arrives into a page file that the
// caller reads afterwards. Nothing of the response is interpreted here.
//
// Calling order: StartSockets once per run; per page OpenConnection, SendRequest, then
// ReceiveChunk while it returns more than 0, then CloseConnection; StopSockets at the end.
// Failures are written to the run's log as ERROR lines (search/Log.h) and never shown in a
// box; a Stop request of the run ends a send or receive early. What a fetch holds between
// SendRequest and its last ReceiveChunk (its bounds, its bytes not yet written) is kept in
// the run context (RunContext::fetch): runs fetch side by side without sharing it. A run
// fetches one page at a time: a page file of the run still received into after another
// SendRequest of the same run is no longer bounded (its bytes still all arrive).
//
// Waiting: a connect or receive waits in short slices and lets pending window messages
// run between them, so the window never freezes; one that makes no progress for the
// time-out of the settings file ([Network] Timeout, seconds, default 60) fails with its
// error line (error number ETIMEDOUT). A caller that receives in a loop lets messages run
// between chunks too (DispatchPendingMessagesIfDue), so a steady stream cannot block it.
#pragma once

#include <cstdint>
#include <string>

struct RunContext;

// 0 when the socket layer started (the start count goes up), 1 when it did not.
int StartSockets();
// Lowers the start count when it is above 0; otherwise does nothing.
void StopSockets();
// The number of StartSockets calls not yet matched by StopSockets.
int SocketStartCount();

// Connects to host (at most 255 bytes; a trailing ":PORT" overrides port, a bare ":" keeps
// it) or to the configured proxy instead. Returns the connected socket, or -1.
// secure: the connection is TLS to host (search/SecureConnection.h), through a proxy by a
// CONNECT tunnel; sends and receives on the socket then go through TLS.
int OpenConnection(RunContext& run, const std::string& host, uint16_t port, bool secure = false);
// Closes a socket from OpenConnection (closesocket), ending its TLS session; -1 is ignored.
void CloseConnection(int socket);

// Sends the request and creates (or truncates) the page file. postData is null for GET and
// HEAD. Returns the page file's handle (never 0), -1 on failure, 0 when a Stop request was
// pending (nothing sent, no file made).
int SendRequest(RunContext& run, const std::string& scheme, const std::string& server, int socket,
                const std::string& method, const std::string& path, const std::string* postData,
                const std::string& pageFile);

// Receives at most 5000 bytes and appends them to the page file. Returns the byte count
// (above 0); 0 at the end of the response, for a zero handle or on a Stop request; -1 on
// failure. On 0 or -1 the page file is closed and pageFile is set to 0. One fetch is
// bounded by the settings file's [Network] MaxFetchSeconds (in all, from SendRequest) and
// MaxPageBytes: past either it fails with its error line (error number ETIME or EFBIG).
long ReceiveChunk(RunContext& run, int socket, int& pageFile);

// When [Proxy] Server is set: host becomes it and port [Proxy] Port (default 80); true.
bool ReadProxy(std::string& host, uint16_t& port);
// True when every character of host is a digit or a dot.
bool IsDottedAddress(const std::string& host);
