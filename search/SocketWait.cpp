// Sliced waits on a socket with window messages dispatched between the slices.
#include "search/SocketWait.h"

#include <poll.h>

#include <cerrno>

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "search/RunContext.h"

namespace socketwait {

std::chrono::milliseconds NoProgressLimit() {
  return std::chrono::seconds(ReadPositiveSettingNumber(platform::settings::kNetworkTimeout));
}

WaitResult WaitForSocket(int fd, short events, const RunContext* run,
                         std::optional<Clock::time_point> hardDeadline) {
  const Clock::time_point start = Clock::now();
  // Most waits end within their first slice: the settings file is read only for the
  // others, not once per chunk of a fast page.
  std::optional<Clock::time_point> deadline;
  for (;;) {
    pollfd p{fd, events, 0};
    int ready = poll(&p, 1, kSliceMs);
    if (ready > 0) return WaitResult::kReady;  // errors and hang-ups show in the next call
    if (ready < 0 && errno != EINTR) return WaitResult::kFailed;
    platform::DispatchPendingMessagesIfDue();
    if (run && run->StopRequested()) return WaitResult::kStopped;
    if (!deadline) deadline = start + NoProgressLimit();
    if (hardDeadline && *hardDeadline < *deadline) deadline = hardDeadline;
    if (Clock::now() >= *deadline) return WaitResult::kTimedOut;
  }
}

}  // namespace socketwait
