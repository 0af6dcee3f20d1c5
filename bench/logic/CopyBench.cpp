// Benchmark of Edit > Copy over a generated project whose one subject holds N results
// (bench/ResultsProjects.h), every line of the Results pane selected:
//   SelectedResultUrls/N   the clipboard text of all N selected lines (each line's record
//                          read from the table), N = 10^4 and 10^5: what Copy does before it
//                          hands the text to the clipboard
// --quick (or TRAWL_BENCH_QUICK=1) runs only N = 10^4.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/ClipboardCopy.h"
#include "app/ProjectCommands.h"
#include "bench/BenchSupport.h"
#include "bench/ResultsProjects.h"
#include "results/Recording.h"
#include "support/ScriptedInteraction.h"

namespace {

std::string g_dir;
std::vector<long> g_sizes = {10000, 100000};

void BM_SelectedResultUrls(benchmark::State& state) {
  const long n = state.range(0);
  const std::string dir = g_dir + "/copy" + std::to_string(n);
  if (std::string error = bench::BuildResultsProject(dir, n); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  CIsDoc doc;
  if (OpenProject(doc, bench::ResultsProjectPath(dir)) != 1) {
    state.SkipWithError("the project did not open");
    return;
  }
  doc.ResultsPane().List().SetSel(true, -1);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = SelectedResultUrls(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["lines"] = static_cast<double>(doc.ResultsPane().List().GetSelCount());
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_sizes = {10000};
  g_dir = bench::MakeBenchDir("trawl-copy-bench");
  if (g_dir.empty()) return 1;
  testsupport::ScriptedInteraction ui;
  results::InitEngine();
  for (long n : g_sizes)
    benchmark::RegisterBenchmark("SelectedResultUrls", BM_SelectedResultUrls)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
