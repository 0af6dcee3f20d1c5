// Starting other programs detached, with no shell in between, and the original
// launcher's result codes.
#include "platform/Launcher.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/FileNames.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

extern char** environ;

namespace platform {

namespace {

bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file to execute for a program name: a name with '/' as it stands; otherwise the
// first executable file of that name on PATH, else the first file of that name at all
// (executing it then reports why it cannot run). Empty when PATH has no such file.
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* pathEnv = std::getenv("PATH");
  std::string path = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  std::string firstExisting;
  size_t start = 0;
  for (;;) {
    size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = JoinPath(dir.empty() ? "." : dir, name);
    if (IsExecutableFile(candidate)) return candidate;
    struct stat st;
    if (firstExisting.empty() && ::stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
      firstExisting = candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return firstExisting;
}

int CodeForErrno(int error, const std::string& file) {
  switch (error) {
    case ENOENT: {
      std::string dir = DirectoryPart(file);
      return (dir.empty() || DirectoryExists(dir)) ? kLaunchFileNotFound : kLaunchPathNotFound;
    }
    case ENOTDIR:
      return kLaunchPathNotFound;
    case EACCES:
    case EPERM:
      return kLaunchAccessDenied;
    case ENOMEM:
      return kLaunchOutOfMemory;
    case ENOEXEC:
      return kLaunchBadFormat;
    default:
      return kLaunchOtherError;
  }
}

// Writes error to the report pipe and ends the process without running exit handlers
// (they belong to the parent).
[[noreturn]] void ReportAndExit(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsWordBreak(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      size_t close = line.find('\'', i + 1);
      size_t end = close == std::string_view::npos ? line.size() : close;
      word.append(line.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? line.size() : close + 1;
    } else if (c == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' || line[i + 1] == '`')) {
          word += line[i + 1];
          i += 2;
        } else {
          word += line[i++];
        }
      }
      if (i < line.size()) ++i;  // the closing quote
    } else if (c == '\\') {
      if (i + 1 < line.size()) {
        word += line[i + 1];
        i += 2;
      } else {
        word += c;  // a backslash that ends the line stands for itself
        ++i;
      }
    } else {
      word += c;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

int LaunchProgram(std::string_view commandLine) { return LaunchArgv(SplitCommandWords(commandLine)); }

int LaunchArgv(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return kLaunchFileNotFound;
  std::string file = ResolveProgram(argv[0]);
  if (file.empty()) return kLaunchFileNotFound;

  // Everything the children need is made here: after fork they only make system calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return CodeForErrno(errno, file);

  pid_t middle = ::fork();
  if (middle < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return CodeForErrno(error, file);
  }
  if (middle == 0) {
    // The middle process starts the program and exits at once, so the program is
    // adopted by init and never stays behind as our zombie.
    ::close(report[0]);
    ::setsid();
    pid_t child = ::fork();
    if (child < 0) ReportAndExit(report[1], errno);
    if (child > 0) ::_exit(0);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0 && devnull != 0) {
      ::dup2(devnull, 0);
      ::close(devnull);
    }
    // The program gets no descriptor of ours beyond the standard three.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
    ::execve(file.c_str(), args.data(), environ);
    ReportAndExit(report[1], errno);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return CodeForErrno(error, file);
  if (got != 0) return kLaunchOtherError;
  return kLaunchOk;
}

int OpenWithDesktop(const std::string& pathOrUrl) { return LaunchArgv({"xdg-open", pathOrUrl}); }

}  // namespace platform
