// What the program does when it is told to end (SIGTERM from a logout or shutdown, SIGINT
// from Ctrl+C, SIGHUP when its terminal goes): not die in the middle of a change, but run
// one handler on the main thread, between two steps of whatever it was doing, and end.
#pragma once

#include <functional>

namespace platform {

// Installs handlers for SIGTERM, SIGINT and SIGHUP that note the signal and wake
// WakeFd(). The notes are acted on by RunPendingTermination, which
// DispatchPendingMessages calls, and which the window's event loop calls when WakeFd
// becomes readable. onSignal runs there, once, with the signal number; it is expected to
// write what must not be lost and end the process. Null: the signals' default actions.
void SetTerminationHandler(std::function<void(int signal)> onSignal);

// The read end of the wake-up pipe; -1 before a handler was set.
int WakeFd();

// Runs the handler when a signal was noted since; otherwise does nothing.
void RunPendingTermination();

// Ends the process for signal, for a handler once it has written what must not be lost:
// removes the private temporary directory (the exit hooks that would remove it do not
// run) and exits with 128 + signal, the status a shell gives a process a signal ended.
[[noreturn]] void ExitForSignal(int signal);

}  // namespace platform
