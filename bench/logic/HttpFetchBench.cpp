// Benchmark of the HTTP client on loopback: one large file served by nginx (NginxServer of
// the test support library), fetched in turns
//   Trawl   with our client as a search run drives it: OpenConnection, SendRequest,
//           ReceiveChunk while above 0 with DispatchPendingMessagesIfDue between chunks,
//           CloseConnection; the response streamed into a page file
//   curl    with `curl -s -o FILE` on the same address, into a file in the same place
// Each run fetches with ours, then with curl, each into a new file of its own (removed
// once timed); three runs. After the run a summary gives the min-median-max of each one's
// MB/s (MB = 10^6 bytes of page file, headers included) and of the ratio of ours to curl's
// in each run. The file is 200 MB; --quick (or TRAWL_BENCH_QUICK=1) makes it 20 MB. Files
// go to a fresh directory under TRAWL_BENCH_DIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Fetching.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"

namespace {

constexpr int kRuns = 3;

long long g_fileBytes = 200LL * 1000 * 1000;
std::string g_dir;
std::unique_ptr<testsupport::NginxServer> g_nginx;

// MB/s of each run, and the ratio of ours to curl's in each.
std::vector<double> g_trawl, g_curl, g_ratios;

void Fetch(benchmark::State& state) {
  const std::string host = "127.0.0.1:" + std::to_string(g_nginx->Port());
  const std::string url = "http://" + host + "/large.bin";
  RunContext run;
  for (auto _ : state) {
    const std::string page = bench::FreshPage(g_dir, "trawl-page");
    auto start = std::chrono::steady_clock::now();
    const long long received = bench::FetchWithTrawl(run, host, "/large.bin", page);
    const double seconds = bench::Seconds(start);
    const long long written = bench::FileSize(page);
    bench::RemovePage(page);
    if (received < 0) {
      state.SkipWithError("OpenConnection failed");
      return;
    }
    if (received < g_fileBytes || written != received) {
      state.SkipWithError("the page file is short");
      return;
    }
    state.SetIterationTime(seconds);

    const std::string curlPage = bench::FreshPage(g_dir, "curl-page");
    start = std::chrono::steady_clock::now();
    const bool fetched = bench::FetchWithCurl(url, curlPage);
    const double curlSeconds = bench::Seconds(start);
    const long long curlWritten = bench::FileSize(curlPage);
    bench::RemovePage(curlPage);
    if (!fetched) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    if (curlWritten != g_fileBytes) {
      state.SkipWithError("curl's file is short");
      return;
    }
    g_trawl.push_back(static_cast<double>(received) / 1e6 / seconds);
    g_curl.push_back(static_cast<double>(g_fileBytes) / 1e6 / curlSeconds);
    g_ratios.push_back(g_trawl.back() / g_curl.back());
    state.counters["MB_per_s"] = g_trawl.back();
  }
}

void Register() {
  benchmark::RegisterBenchmark("Fetch/Trawl-then-curl", Fetch)
      ->Iterations(kRuns)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void PrintSummary() {
  std::printf("\n%-16s %10s %10s %10s\n", "MB/s", "min", "median", "max");
  for (const auto& [name, values] : {std::pair{"Fetch/Trawl", &g_trawl}, std::pair{"Fetch/curl", &g_curl},
                                     std::pair{"ratio Trawl/curl", &g_ratios}}) {
    if (values->empty()) continue;
    const bench::Spread s = bench::SpreadOf(*values);
    std::printf("%-16s %10.2f %10.2f %10.2f\n", name, s.min, s.median, s.max);
  }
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
