// Termination signals turned into one call on the main thread.
#include "platform/Termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/ProgramPaths.h"

namespace platform {

namespace {

// Splits the handling of a signal in two: Noted, in signal context, only stores the number and
// writes a byte to the pipe, and RunPendingTermination later calls the handler from ordinary code.
// There is one slot for the number, so when SIGINT and then SIGTERM arrive before a run, the
// handler gets only 15.
volatile std::sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};
std::function<void(int)> g_onSignal;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void Noted(int signal) {
  g_signal = signal;
  if (g_pipe[1] >= 0) {
    // The pipe does not block, so a full one costs only this byte; g_signal still carries the
    // signal.
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
  }
}

}  // namespace

void SetTerminationHandler(std::function<void(int signal)> onSignal) {
  g_onSignal = std::move(onSignal);
  if (!g_onSignal) {
    for (int s : kSignals) std::signal(s, SIG_DFL);
    return;
  }
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = Noted;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

int WakeFd() { return g_pipe[0]; }

void RunPendingTermination() {
  if (g_signal == 0 || !g_onSignal) return;
  const int signal = g_signal;
  // Cleared before the handler runs, so that a signal arriving during it stays noted for the next
  // call.
  g_signal = 0;
  char drain[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], drain, sizeof drain) > 0) {
  }
  // A copy: the handler may end the process or replace itself.
  std::function<void(int)> onSignal = g_onSignal;
  onSignal(signal);
}

// SIGTERM, number 15, ends with status 143.
void ExitForSignal(int signal) {
  RemovePrivateTempDir();
  std::_Exit(128 + signal);
}

}  // namespace platform
