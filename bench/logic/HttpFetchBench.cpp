// Benchmark of the HTTP client on loopback: one large file served by nginx (NginxServer of
// the test support library), fetched
//   Fetch/Trawl   with our client as a search run drives it: OpenConnection, SendRequest,
//                 ReceiveChunk while above 0 with DispatchPendingMessagesIfDue between chunks,
//                 CloseConnection; the response streamed into a page file
//   Fetch/curl    with `curl -s -o FILE` on the same address, into a file in the same place
// Each case runs five times; after the run a summary gives each one's MB/s (MB = 10^6
// bytes of page file, headers included) and the ratio of ours to curl's.
// The file is 200 MB; --quick (or TRAWL_BENCH_QUICK=1) makes it 20 MB. Files go to a fresh
// directory under TRAWL_BENCH_DIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Fetching.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"

namespace {

constexpr int kIterations = 5;

long long g_fileBytes = 200LL * 1000 * 1000;
std::string g_dir;
std::unique_ptr<testsupport::NginxServer> g_nginx;

struct Figures {
  double bytes = 0;
  double seconds = 0;
};
std::map<std::string, Figures> g_figures;

void Record(benchmark::State& state, const std::string& name, double bytes, double seconds) {
  state.SetIterationTime(seconds);
  Figures& f = g_figures[name];
  f.bytes += bytes;
  f.seconds += seconds;
  state.counters["MB_per_s"] = f.bytes / 1e6 / f.seconds;  // over the iterations so far
}

void FetchTrawl(benchmark::State& state) {
  const std::string page = g_dir + "/trawl-page.tmp";
  const std::string host = "127.0.0.1:" + std::to_string(g_nginx->Port());
  RunContext run;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const long long received = bench::FetchWithTrawl(run, host, "/large.bin", page);
    double seconds = bench::Seconds(start);
    if (received < 0) {
      state.SkipWithError("OpenConnection failed");
      return;
    }
    if (received < g_fileBytes || bench::FileSize(page) != received) {
      state.SkipWithError("the page file is short");
      return;
    }
    Record(state, "Fetch/Trawl", static_cast<double>(received), seconds);
  }
}

void FetchCurl(benchmark::State& state) {
  const std::string page = g_dir + "/curl-page.tmp";
  const std::string url = "http://127.0.0.1:" + std::to_string(g_nginx->Port()) + "/large.bin";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!bench::FetchWithCurl(url, page)) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    double seconds = bench::Seconds(start);
    if (bench::FileSize(page) != g_fileBytes) {
      state.SkipWithError("curl's file is short");
      return;
    }
    Record(state, "Fetch/curl", static_cast<double>(g_fileBytes), seconds);
  }
}

void Register() {
  for (auto* b : {benchmark::RegisterBenchmark("Fetch/Trawl", FetchTrawl),
                  benchmark::RegisterBenchmark("Fetch/curl", FetchCurl)})
    b->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void PrintSummary() {
  std::printf("\n%-12s %10s %10s\n", "case", "MB", "MB/s");
  double ours = 0, theirs = 0;
  for (const auto& [name, f] : g_figures) {
    double rate = f.seconds > 0 ? f.bytes / 1e6 / f.seconds : 0;
    std::printf("%-12s %10.0f %10.1f\n", name.c_str(), f.bytes / 1e6 / kIterations, rate);
    (name == "Fetch/Trawl" ? ours : theirs) = rate;
  }
  if (ours > 0 && theirs > 0) std::printf("ratio Trawl/curl: %.2f\n", ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_fileBytes = 20LL * 1000 * 1000;
  g_dir = bench::MakeBenchDir("trawl-http-bench");
  if (g_dir.empty()) return 1;
  g_nginx = bench::ServeRandomFile(g_dir, g_fileBytes);
  const int code = g_nginx ? 0 : 1;
  if (code == 0) {
    bench::RunFetchBenchmarks(args, Register, PrintSummary);
  }
  g_nginx.reset();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return code;
}
