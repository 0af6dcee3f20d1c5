// Benchmarks of the link scanner over generated result pages held in memory:
//   Scan/<page>     ScanLinks with every link handed to an in-memory sink (the results
//                   table would dominate; ResultsBench measures recording on its own)
//   Memchr/<page>   the floor: a plain memchr pass from one "<" to the next over the same
//                   bytes, which any scanner of tags must at least do
// Pages: Page1MB, Page10MB, Page200MB look like a search service's result pages (an HTTP
// header, markup and text, a link every few hundred bytes among other tags that hold A, H,
// R, E, F letters and slashes); Dense10MB, Dense200MB hold a link every 200 bytes or so,
// written in mixed case, quoted, single-quoted and unquoted, with other attributes before
// HREF (a scan of one stops with an error unless it finds every link); Links1e6 is 10^6
// bare links one after another. After the run a summary gives each page's MB/s (MB = 10^6
// bytes) for the best pass of each kind, their ratio and the links found; each case scans
// once untimed before it is timed. --quick (or TRAWL_BENCH_QUICK=1) leaves out the 200 MB
// pages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ResultPages.h"
#include "project/CSearch.h"
#include "search/LinkScanner.h"
#include "search/RunContext.h"

namespace {

enum class Kind { kRealistic, kDense, kBareLinks };

struct PageCase {
  std::string name;
  Kind kind;
  size_t bytes;  // size of the page; unused for the bare-links page
  int iterations;
};

std::vector<PageCase> g_cases = {
    {"Page1MB", Kind::kRealistic, 1000000, 200},   {"Page10MB", Kind::kRealistic, 10000000, 20},
    {"Page200MB", Kind::kRealistic, 200000000, 3}, {"Dense10MB", Kind::kDense, 10000000, 20},
    {"Dense200MB", Kind::kDense, 200000000, 3},    {"Links1e6", Kind::kBareLinks, 0, 5}};

struct Page {
  std::string text;
  long links = -1;  // the links it holds, where known
};
std::map<std::string, Page> g_pages;

// The best pass of each kind: the machine is shared, and the fastest pass is the one least
// disturbed by others.
struct Figures {
  double scanSeconds = 0, memchrSeconds = 0;  // 0: none yet
  long links = 0;
  size_t bytes = 0;
};

void KeepBest(double* best, double seconds) {
  if (*best == 0 || seconds < *best) *best = seconds;
}
std::map<std::string, Figures> g_figures;

// The sink: counts links and touches their texts as a recorder would.
long g_sinkLinks = 0;
size_t g_sinkBytes = 0;
void Sink(RunContext&, CSearch&, const std::string& title, const std::string& url, bool rejected) {
  ++g_sinkLinks;
  g_sinkBytes += title.size() + url.size() + (rejected ? 1 : 0);
}

const Page& PageOf(const PageCase& c) {
  Page& page = g_pages[c.name];
  if (!page.text.empty()) return page;
  switch (c.kind) {
    case Kind::kRealistic:
      page.text = bench::RealisticPage(c.bytes);
      break;
    case Kind::kDense:
      page.text = bench::LinkDensePage(c.bytes, &page.links);
      break;
    case Kind::kBareLinks:
      page.links = 1000000;
      page.text = bench::BareLinks(page.links);
      break;
  }
  return page;
}

void Scan(benchmark::State& state, const PageCase* c) {
  const Page& held = PageOf(*c);
  const std::string& page = held.text;
  CSearch search(nullptr, 1, "Web");
  RunContext run;
  Figures& f = g_figures[c->name];
  benchmark::DoNotOptimize(ScanLinks(run, page.data(), page.size(), search, Sink));  // warm-up, not timed
  for (auto _ : state) {
    g_sinkLinks = 0;
    auto start = std::chrono::steady_clock::now();
    long accepted = ScanLinks(run, page.data(), page.size(), search, Sink);
    double seconds = bench::Seconds(start);
    benchmark::DoNotOptimize(accepted);
    state.SetIterationTime(seconds);
    KeepBest(&f.scanSeconds, seconds);
  }
  if (held.links >= 0 && g_sinkLinks != held.links) {
    const std::string error =
        "found " + std::to_string(g_sinkLinks) + " links of " + std::to_string(held.links);
    state.SkipWithError(error.c_str());
    return;
  }
  f.links = g_sinkLinks;
  f.bytes = page.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["links"] = static_cast<double>(g_sinkLinks);
}

void Memchr(benchmark::State& state, const PageCase* c) {
  const std::string& page = PageOf(*c).text;
  Figures& f = g_figures[c->name];
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const char* p = page.data();
    const char* end = p + page.size();
    long tags = 0;
    while (const void* hit = std::memchr(p, '<', static_cast<size_t>(end - p))) {
      ++tags;
      p = static_cast<const char*>(hit) + 1;
    }
    double seconds = bench::Seconds(start);
    benchmark::DoNotOptimize(tags);
    state.SetIterationTime(seconds);
    KeepBest(&f.memchrSeconds, seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void PrintSummary() {
  std::printf("\n%-10s %10s %9s %12s %12s %8s\n", "page", "MB", "links", "scan MB/s", "memchr MB/s", "ratio");
  for (const PageCase& c : g_cases) {
    auto it = g_figures.find(c.name);
    if (it == g_figures.end() || it->second.scanSeconds == 0 || it->second.memchrSeconds == 0) continue;
    const Figures& f = it->second;
    double mb = static_cast<double>(f.bytes) / 1e6;
    double scan = mb / f.scanSeconds;
    double floor = mb / f.memchrSeconds;
    std::printf("%-10s %10.1f %9ld %12.0f %12.0f %8.2f\n", c.name.c_str(), mb, f.links, scan, floor,
                scan / floor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args))
    std::erase_if(g_cases, [](const PageCase& c) { return c.bytes >= 200000000; });
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  for (const PageCase& c : g_cases) {
    benchmark::RegisterBenchmark(("Scan/" + c.name).c_str(), Scan, &c)
        ->Iterations(c.iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Memchr/" + c.name).c_str(), Memchr, &c)
        ->Iterations(c.iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
