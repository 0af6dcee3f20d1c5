// trawl-demo-service: a small local search service for trying and testing trawl with no
// internet. It answers the full-text search module's query program from a bundled corpus
// of documents and serves those documents, on 127.0.0.1 only, until SIGTERM or SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/demo-service/Corpus.h"
#include "tools/demo-service/DemoServer.h"
#include "tools/demo-service/SearchIndex.h"

#ifndef TRAWL_DEMO_CORPUS
// The build can define another path. This fallback is relative, so it is looked up in the
// directory the service is started from.
#define TRAWL_DEMO_CORPUS "corpus.txt"
#endif

namespace {

constexpr uint16_t kDefaultPort = 8642;

constexpr const char kHelp[] =
    "Usage: trawl-demo-service [options]\n"
    "\n"
    "A local search service for trying trawl without the internet. It listens on\n"
    "127.0.0.1 only and answers:\n"
    "  POST or GET /cgi-bin/WebQuery   form fields searchText (words, '+' for blanks;\n"
    "                                  at most 1024 bytes and 64 words), maxHits\n"
    "                                  (default 25, at most 500), andOr=and\n"
    "                                  (every word required; otherwise any word)\n"
    "  GET /, /WebCrawler/WebQuery.html  a search form\n"
    "  GET or HEAD /doc/NNNNN.html     a document, with its Last-Modified date\n"
    "It runs until it receives SIGTERM or SIGINT (Ctrl+C).\n"
    "\n"
    "Options:\n"
    "  --port N           port to listen on (default 8642; 0 picks a free port)\n"
    "  --corpus FILE      the documents (default: the corpus.txt of the sources)\n"
    "  --port-file FILE   write the port listened on to FILE once listening\n"
    "  --idle-timeout S   close a connection that sends nothing for S seconds (default 30)\n"
    "  --request-timeout S\n"
    "                     answer 408 to a connection whose whole request has not\n"
    "                     arrived S seconds after it was made (default 30)\n"
    "  --max-connections N\n"
    "                     serve at most N connections at once (default 256); beyond,\n"
    "                     the oldest one still sending its request or being sent its\n"
    "                     answer is told 503 and closed to make room\n"
    "  --help             show this text\n";

// Read end, then write end. It is global because a signal handler is given nothing but the signal
// number: OnStopSignal writes to the second, and main hands the first to the server's Run.
int g_stopPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed; printing,
// allocating or locking here could deadlock.
void OnStopSignal(int) {
  const char byte = 1;
  // Nothing to do when the pipe is full: a stop is already on its way.
  [[maybe_unused]] ssize_t n = write(g_stopPipe[1], &byte, 1);
}

// Accepts plain digits only, with no sign or blanks. At most nine characters are read, so n stays
// below 1000000000 and cannot overflow even a 32-bit unsigned long; ten characters are refused
// even when they are leading zeros. On failure value keeps what it held.
bool ReadWholeNumber(std::string_view text, unsigned long max, unsigned long* value) {
  if (text.empty() || text.size() > 9) return false;
  unsigned long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}

// Returns the exit status for a wrong command line, 2, so main can return the call directly.
// Failures after the options are read give 1.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "trawl-demo-service: %s (see --help)\n", problem.c_str());
  return 2;
}

// Writes the port to path through a new file renamed over it, so a reader never sees
// half of it. The new file gets a name of its own beside path and is created exclusively:
// whatever already lies there (a file or a symbolic link someone planted) is never
// written through. errno tells the cause of a failure.
bool WritePortFile(const std::string& path, uint16_t port) {
  // mkstemp needs the six X at the end and overwrites them in place with the name it chose, which
  // rename and unlink use below.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  const std::string text = std::to_string(port) + "\n";
  // mkstemp creates the file readable by its owner only; the mode is widened so that other users
  // can read the port as well.
  bool written =
      fchmod(fd, 0644) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved at once, because close and unlink may overwrite errno before the caller reads it.
  int error = errno;
  // A failed close counts as a failed write, but its cause is taken only if nothing went wrong
  // earlier, so the first cause is the one reported.
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written) error = errno;
  // Each failure after the file was created ends here, so no temporary file is left beside path.
  unlink(temporary.c_str());
  errno = error;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long port = kDefaultPort;
  unsigned long idleSeconds = 30;
  unsigned long requestSeconds = 30;
  // Taken from ServerOptions rather than repeated here. The help text states the default as a
  // fixed number and has to be changed along with it.
  unsigned long maxConnections = demo::ServerOptions().maxConnections;
  std::string corpusPath = TRAWL_DEMO_CORPUS;
  std::string portFile;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    // Splits --port=80 into the name and its value. Only the first = counts, so --corpus=a=b names
    // the file a=b. The views point into argv, which lasts as long as main, so nothing is copied.
    if (const size_t equals = arg.find('='); arg.substr(0, 2) == "--" && equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    if (arg == "--help" && !hasValue) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    // Unknown names are turned away before a value is fetched, so a following argument is not
    // swallowed. It also means the last else below can only be --port-file; a new option has to be
    // added to both places.
    if (arg != "--port" && arg != "--corpus" && arg != "--port-file" && arg != "--idle-timeout" &&
        arg != "--request-timeout" && arg != "--max-connections")
      return Usage("unknown option '" + std::string(argv[i]) + "'");
    if (!hasValue) {
      // The next argument is taken whatever it looks like: --corpus --port makes "--port" the file
      // name.
      if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
      value = argv[++i];
    }
    if (arg == "--port") {
      if (!ReadWholeNumber(value, 65535, &port)) return Usage("--port needs a number from 0 to 65535");
    } else if (arg == "--idle-timeout") {
      if (!ReadWholeNumber(value, 86400, &idleSeconds) || idleSeconds == 0)
        return Usage("--idle-timeout needs a number of seconds from 1 to 86400");
    } else if (arg == "--request-timeout") {
      if (!ReadWholeNumber(value, 86400, &requestSeconds) || requestSeconds == 0)
        return Usage("--request-timeout needs a number of seconds from 1 to 86400");
    } else if (arg == "--max-connections") {
      if (!ReadWholeNumber(value, 4096, &maxConnections) || maxConnections == 0)
        return Usage("--max-connections needs a number from 1 to 4096");
    } else if (value.empty()) {
      // Only the two file options get this far, as the numeric ones are handled above and
      // ReadWholeNumber refuses empty text.
      return Usage(std::string(arg) + " needs a file name");
    } else if (arg == "--corpus") {
      corpusPath = value;
    } else {
      portFile = value;
    }
  }

  demo::Corpus corpus;
  demo::Status loaded = corpus.Load(corpusPath);
  if (!loaded.ok()) {
    std::fprintf(stderr, "trawl-demo-service: %s\n", loaded.message().c_str());
    return 1;
  }
  // Built only after Load, since the constructor reads the documents and the index keeps a
  // reference to corpus. Being declared later, it is also destroyed first.
  const demo::SearchIndex index(corpus);

  // Created before the handlers are installed, as they would otherwise write to descriptor -1 and
  // the stop would be lost. O_NONBLOCK keeps the handler from hanging on a full pipe.
  if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "trawl-demo-service: cannot create a pipe: %s\n", std::strerror(errno));
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A signal that arrives from here on, even before Run starts, leaves its byte waiting in the
  // pipe.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Writing to a connection the client has closed then fails with EPIPE instead of ending the
  // whole process.
  signal(SIGPIPE, SIG_IGN);

  demo::ServerOptions options;
  // The options allow at most 86400 seconds, so the product is at most 86400000 and fits an int.
  options.idleTimeoutMs = static_cast<int>(idleSeconds * 1000);
  options.requestTimeoutMs = static_cast<int>(requestSeconds * 1000);
  options.maxConnections = maxConnections;
  demo::DemoServer server(corpus, index, options);
  demo::Status listening = server.Listen(static_cast<uint16_t>(port));
  if (!listening.ok()) {
    std::fprintf(stderr, "trawl-demo-service: %s\n", listening.message().c_str());
    return 1;
  }
  // Written only after Listen has succeeded, so whoever reads the file can connect. The port is
  // asked of the server because --port 0 leaves the choice open until then.
  if (!portFile.empty() && !WritePortFile(portFile, server.Port())) {
    std::fprintf(stderr, "trawl-demo-service: cannot write the port file %s: %s\n", portFile.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::printf("trawl-demo-service listening on 127.0.0.1:%u\n", server.Port());
  // Into a pipe or file stdout is fully buffered, so without the flush a program waiting for this
  // line would not see it while Run is working.
  std::fflush(stdout);
  server.Run(g_stopPipe[0]);
  return 0;
}
