// The built demo search service ($TRAWL_BIN_DIR/trawl-demo-service) run for a test: started
// on a free port of 127.0.0.1 with the bundled corpus, waited for until it listens, and
// stopped (SIGTERM, then SIGKILL if it lingers) when the object is destroyed.
//
//   testsupport::DemoService service;
//   ASSERT_TRUE(service.Running()) << service.Error();
//   ... connect to 127.0.0.1:service.Port() ...
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

class DemoService {
 public:
  // The bundled corpus of the checkout ($TRAWL_SOURCE_DIR/tools/demo-service/corpus.txt).
  static std::string BundledCorpus() { return SourceDir() + "/tools/demo-service/corpus.txt"; }

  // Starts the service with the bundled corpus.
  DemoService() : DemoService(BundledCorpus()) {}

  // Starts the service with corpusPath and any further options (for example
  // {"--idle-timeout", "1"}). Waits up to 20 seconds for it to listen; on failure
  // Running() is false and Error() says why (with what the service wrote to stderr).
  explicit DemoService(const std::string& corpusPath, const std::vector<std::string>& extraArgs = {}) {
    // A scratch directory of its own, so several services may run in one test.
    static std::atomic<int> started{0};
    m_dir = MakeTempDir("demo-service-" + std::to_string(getpid()) + "-" + std::to_string(++started));
    const std::string portFile = m_dir + "/port";
    const std::string outFile = m_dir + "/stdout";
    const std::string errFile = m_dir + "/stderr";
    std::vector<std::string> args{
        BinDir() + "/trawl-demo-service", "--port", "0", "--port-file", portFile, "--corpus", corpusPath};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Everything the child needs is made before fork: after it, only plain system calls.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0) {
      m_error = "fork failed";
      return;
    }
    if (m_pid == 0) {
      // The child: output to files of the scratch directory, nothing inherited on stdin.
      int in = open("/dev/null", O_RDONLY);
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in >= 0) dup2(in, 0);
      if (out >= 0) dup2(out, 1);
      if (err >= 0) dup2(err, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (Exists(portFile)) {
        m_port = static_cast<uint16_t>(std::atoi(ReadFile(portFile).c_str()));
        if (m_port != 0) return;
      }
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_error = "trawl-demo-service ended before listening (exit status " +
                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                  "): " + ReadFile(errFile);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_error = "trawl-demo-service did not listen within 20 seconds";
    Stop();
  }

  ~DemoService() { Stop(); }
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  bool Running() const { return m_pid > 0 && m_port != 0; }
  // The port on 127.0.0.1; 0 when the service did not start.
  uint16_t Port() const { return m_port; }
  // "127.0.0.1:PORT", as a subject file's Server key names it.
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
  const std::string& Error() const { return m_error; }
  // What the service has written to its standard output so far.
  std::string Output() const { return ReadFile(m_dir + "/stdout"); }
  pid_t Pid() const { return m_pid; }

  // Stops the service and returns its exit status (128 + signal when killed), -1 when
  // it was not running.
  int Stop() {
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    m_port = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string m_dir;
  std::string m_error;
  pid_t m_pid = -1;
  uint16_t m_port = 0;
};

}  // namespace testsupport
