// What the fetch benchmarks share: a large file of pseudo-random bytes for a server to
// serve, our client's fetch of it as a search run drives it, curl's fetch of it, a fresh
// page file for every fetch, and the min-median-max of a case's runs.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Interaction.h"
#include "search/HttpClient.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"
#include "support/ScriptedInteraction.h"

extern char** environ;

namespace bench {

inline long long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A page file for one fetch: DIR/NAME-N.tmp, N counting up, so that every fetch, ours or
// curl's, writes a file of its own, never one the page cache still holds from the fetch
// before. The caller removes it (RemovePage) once the fetch has been timed.
inline std::string FreshPage(const std::string& dir, const std::string& name) {
  static long count = 0;
  return dir + "/" + name + "-" + std::to_string(++count) + ".tmp";
}

inline void RemovePage(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Writes bytes pseudo-random bytes to path.
inline bool WriteRandomFile(const std::string& path, long long bytes) {
  std::vector<char> block(1 << 20);
  std::mt19937 random(42);
  for (char& c : block) c = static_cast<char>(random());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long long left = bytes; left > 0 && out; left -= static_cast<long long>(block.size()))
    out.write(block.data(), static_cast<std::streamsize>(std::min<long long>(left, block.size())));
  return static_cast<bool>(out);
}

// Writes DIR/root/large.bin of bytes pseudo-random bytes and serves DIR/root with nginx on
// loopback (nginx's own files under DIR/servers). The server, or null after saying on
// standard error why not.
inline std::unique_ptr<testsupport::NginxServer> ServeRandomFile(
    const std::string& dir, long long bytes, const testsupport::NginxOptions& options = {}) {
  std::error_code ec;
  std::filesystem::create_directories(dir + "/root", ec);
  setenv("TRAWL_TEST_TMP", (dir + "/servers").c_str(), 1);
  if (!testsupport::NginxServer::Available()) {
    std::fprintf(stderr, "nginx is not installed\n");
    return nullptr;
  }
  if (!WriteRandomFile(dir + "/root/large.bin", bytes)) {
    std::fprintf(stderr, "could not write %s/root/large.bin\n", dir.c_str());
    return nullptr;
  }
  auto nginx = std::make_unique<testsupport::NginxServer>(dir + "/root", options);
  if (nginx->Port() == 0) {
    std::fprintf(stderr, "nginx did not start: %s\n", nginx->Error().c_str());
    return nullptr;
  }
  return nginx;
}

// Fetches http://HOST/PATH into page with our client as a search run drives it:
// OpenConnection, SendRequest, ReceiveChunk while above 0 with window messages let run by
// time between chunks, CloseConnection; over TLS to port 443 when secure, else to port 80
// (a ":PORT" in host overrides either). The bytes received, or -1 when the connection could
// not be made or the response failed.
inline long long FetchWithTrawl(RunContext& run, const std::string& host, const std::string& path,
                                const std::string& page, bool secure = false) {
  const int socket = OpenConnection(run, host, secure ? 443 : 80, secure);
  if (socket < 0) return -1;
  int file = SendRequest(run, secure ? "https" : "http", host, socket, "GET", path, nullptr, page);
  long long received = 0;
  long n;
  while ((n = ReceiveChunk(run, socket, file)) > 0) {
    received += n;
    platform::DispatchPendingMessagesIfDue();
  }
  CloseConnection(socket);
  return n == 0 ? received : -1;
}

// Runs curl with argv (argv[0] "curl"); whether it ran and succeeded.
inline bool RunCurl(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int status = 0;
  return posix_spawnp(&pid, "curl", nullptr, nullptr, args.data(), environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `curl -s -o PAGE URL`; whether it ran and succeeded.
inline bool FetchWithCurl(const std::string& url, const std::string& page) {
  return RunCurl({"curl", "-s", "-o", page, url});
}

// Runs the benchmarks that registerCases registers, with sockets started and a scripted
// interaction installed (the fetches answer no questions), then prints the summary.
inline void RunFetchBenchmarks(std::vector<char*>& args, void (*registerCases)(), void (*printSummary)()) {
  testsupport::ScriptedInteraction ui;
  (void)StartSockets();
  RunBenchmarks(args, registerCases);
  StopSockets();
  printSummary();
}

}  // namespace bench
