// Waiting on a non-blocking socket without freezing the window: every wait is cut into
// short slices with pending window messages dispatched between them, ends after the
// settings file's time-out without progress ([Network] Timeout), and, given a run, ends at
// once when its Stop request is seen. The HTTP client and its TLS layer wait through here.
#pragma once

#include <chrono>
#include <optional>

struct RunContext;

namespace socketwait {

using Clock = std::chrono::steady_clock;

// The longest single wait between two dispatches of window messages.
constexpr int kSliceMs = 10;

enum class WaitResult { kReady, kTimedOut, kStopped, kFailed };

// Seconds a connect, send or receive may go without progress; read at every call.
std::chrono::milliseconds NoProgressLimit();

// Waits until fd is ready for `events` (poll events), for at most the time-out and never
// past hardDeadline when given. With a run, its Stop request seen between slices ends the
// wait. On kFailed errno holds the poll error.
WaitResult WaitForSocket(int fd, short events, const RunContext* run,
                         std::optional<Clock::time_point> hardDeadline = std::nullopt);

}  // namespace socketwait
