// Reading and writing the crontab through the crontab program.
#include "unattended/Crontab.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// Runs a program with its standard streams on pipes and uses that to list and replace the user's
// crontab. RunProgram spawns the child, serves the three pipes from one poll loop until they are
// closed, then reaps the child; ReadCrontab and WriteCrontab turn its status and error text into
// success or a message. Writing replaces the whole table, so a caller that changes one entry must
// pass the others back as well. While the loop runs, SIGPIPE is ignored for the whole process.
extern char** environ;

namespace {

void CloseBoth(int fds[2]) {
  // Ends still at -1 were never opened, as when a later pipe2 call fails.
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) ::close(fds[i]);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

ProgramOutput RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  ProgramOutput result;
  if (argv.empty()) return result;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps the spare pipe ends out of the child. If it inherited the write end of its
  // own input, it would never see end of file. The copies made by dup2 below do not carry the
  // flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    // Read before the closes, which may change errno.
    result.err = std::strerror(errno);
    CloseBoth(in);
    CloseBoth(out);
    CloseBoth(err);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno.
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent's copies of the child's ends are closed next; a write end left open here would keep
  // the reads below from reaching end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    result.err = argv[0] + ": " + std::strerror(spawned);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }

  // Feeds the input and drains both outputs together, so neither side can block the other.
  size_t written = 0;
  int inFd = in[1];
  // Closing at once gives the child an immediate end of input.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = out[0], errFd = err[0];
  // A program that stops reading must not end this process with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // A hang-up or error also sets revents, so a closed output still reaches the read below and
      // is seen as ended.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        // A write may take just part: if 4096 of 10000 bytes go, the next one starts at offset
        // 4096.
        if (w > 0) written += static_cast<size_t>(w);
        // A child that closed its input is no failure here; the rest counts as written so the pipe
        // gets closed.
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written >= input.size()) {
          ::close(inFd);
          inFd = -1;
        }
      } else {
        char buffer[4096];
        ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) {
          ::close(fds[i].fd);
          (fds[i].fd == outFd ? outFd : errFd) = -1;
        } else {
          (fds[i].fd == outFd ? result.out : result.err).append(buffer, static_cast<size_t>(r));
        }
      }
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  // A signal can interrupt the wait, which is then repeated so the child is reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit code of 1 gives 1; a kill by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool ReadCrontab(std::string* text, std::string* error) {
  ProgramOutput r = RunProgram({"crontab", "-l"});
  if (r.status == 0) {
    *text = r.out;
    return true;
  }
  // Debian's crontab says "no crontab for USER" and fails when the user has none yet.
  if (r.status > 0 && r.err.find("no crontab for") != std::string::npos) {
    text->clear();
    return true;
  }
  *error = Trimmed(r.err.empty() ? "crontab -l failed with status " + std::to_string(r.status) : r.err);
  return false;
}

bool WriteCrontab(const std::string& text, std::string* error) {
  // The "-" makes crontab take the new table from standard input, so no temporary file is needed.
  ProgramOutput r = RunProgram({"crontab", "-"}, text);
  if (r.status == 0) return true;
  *error = Trimmed(r.err.empty() ? "crontab failed with status " + std::to_string(r.status) : r.err);
  return false;
}
