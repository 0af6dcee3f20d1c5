// A whole search run against the demo search service on loopback: 200 searches in four
// subjects through RunAllSubjects, as the Search menu starts it, three times, each into a
// fresh results table; every fetched page goes to a new file of its own (the run's
// temporary page file, removed after each search). Reports the min-median-max of the runs'
// seconds and searches per second, the links recorded, and the longest gap between two
// window-message dispatches during the runs (the window's worst stall).
//
// The service is the built trawl-demo-service (TRAWL_BIN_DIR, default the build's bin/)
// over the bundled corpus (TRAWL_SOURCE_DIR, default this checkout). --quick runs 40
// searches. Files go to a fresh directory under TRAWL_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "app/SearchCommands.h"
#include "bench/BenchSupport.h"
#include "platform/Interaction.h"
#include "results/Recording.h"
#include "results/ResultRecord.h"
#include "results/ResultsTable.h"
#include "tests/support/DemoService.h"
#include "tests/support/TestSupport.h"

namespace {

int g_searches = 200;
std::string g_dir;

// Nobody at the screen; every dispatch is timed.
class TimedDispatch : public platform::BatchInteraction {
 public:
  void DispatchMessages() override {
    auto now = std::chrono::steady_clock::now();
    if (m_counting) m_longest = std::max(m_longest, now - m_last);
    m_last = now;
    ++m_dispatches;
  }
  void Start() {
    m_counting = true;
    m_last = std::chrono::steady_clock::now();
    m_longest = {};
    m_dispatches = 0;
  }
  void Stop() {
    DispatchMessages();  // the end of the run closes the last gap
    m_counting = false;
  }
  double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
  long Dispatches() const { return m_dispatches; }

 private:
  bool m_counting = false;
  long m_dispatches = 0;
  std::chrono::steady_clock::time_point m_last;
  std::chrono::steady_clock::duration m_longest{};
};

const char* const kKeywords[] = {"audio",         "library", "compression", "server", "image",
                                 "font",          "python",  "network",     "editor", "data",
                                 "file",          "tool",    "video",       "text",   "system",
                                 "documentation", "perl",    "development", "player", "archive"};

// Four subjects of searches that ask the service at port.
std::string WriteProject(uint16_t port) {
  const std::string data = g_dir + "/BENCH.DIR";
  std::filesystem::create_directories(data);
  const int perSubject = g_searches / 4;
  for (int s = 0; s < 4; ++s) {
    std::string text = "[Header]\r\nTitle=Subject " + std::to_string(s + 1) + "\r\n";
    for (int i = 0; i < perSubject; ++i) {
      const std::string a = kKeywords[(s * perSubject + i) % std::size(kKeywords)];
      const std::string b = kKeywords[(s * 7 + i * 3 + 1) % std::size(kKeywords)];
      text += "[" + std::to_string(i + 1) + "]\r\nTitle=WebCrawler-" + a + " " + b + " " + std::to_string(i) +
              "\r\nScheme=http\r\nType=POST\r\nServer=127.0.0.1:" + std::to_string(port) +
              "\r\nURL=/cgi-bin/WebQuery\r\nPOST=searchText=" + a + "+" + b +
              "&maxHits=25\r\nE0=SWebCrawler/WebQuery.html\r\n";
    }
    testsupport::WriteFile(data + "/SUBJ" + std::to_string(s + 1) + ".TPK", text);
  }
  const std::string project = g_dir + "/BENCH.TRW";
  testsupport::WriteFile(project, "[TRAWL]\r\nVersion=1.1\r\nTitle=Bench\r\nDir=" + data + "\r\n");
  return project;
}

void AllSubjects(benchmark::State& state) {
  testsupport::DemoService service;
  if (!service.Running()) {
    state.SkipWithError(("the demo service did not start: " + service.Error()).c_str());
    return;
  }
  const std::string project = WriteProject(service.Port());
  TimedDispatch ui;
  platform::InstallInteraction(&ui);
  results::InitEngine();
  double longest = 0;
  std::vector<double> runSeconds;
  long links = 0, dispatches = 0;
  for (auto _ : state) {
    // A fresh table each time: every run records all its links anew.
    std::filesystem::remove(g_dir + "/BENCH.DIR/BENCH.DBF");
    std::filesystem::remove(g_dir + "/BENCH.DIR/BENCH.CDX");
    CIsDoc doc;
    doc.m_bExitWhenDone = true;  // the pane is not filled at the end: only the run is timed
    if (OpenProject(doc, project) != 1) {
      state.SkipWithError("the project did not open");
      break;
    }
    ui.Start();
    auto start = std::chrono::steady_clock::now();
    RunAllSubjects(doc);
    const double seconds = bench::Seconds(start);
    runSeconds.push_back(seconds);
    ui.Stop();
    state.SetIterationTime(seconds);
    longest = std::max(longest, ui.LongestMs());
    dispatches = ui.Dispatches();
    links = 0;
    results::ResultRecord record;
    while (results::LoadResult(static_cast<uint32_t>(links + 1), record, *doc.m_pResults) == 0) ++links;
  }
  platform::InstallInteraction(nullptr);
  const bench::Spread s = bench::SpreadOf(runSeconds);
  state.counters["searches"] = g_searches;
  state.counters["searches_per_s"] = s.median > 0 ? g_searches / s.median : 0;
  state.counters["links"] = static_cast<double>(links);
  state.counters["dispatches"] = static_cast<double>(dispatches);
  state.counters["longest_gap_ms"] = longest;
  if (s.min <= 0) return;
  std::printf(
      "runs of %d searches: %.3f-%.3f-%.3f s (min-median-max), %.1f-%.1f-%.1f searches/s, %ld links, longest "
      "gap between dispatches %.1f ms\n",
      g_searches, s.min, s.median, s.max, g_searches / s.max, g_searches / s.median, g_searches / s.min,
      links, longest);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_searches = 40;
  g_dir = bench::MakeBenchDir("trawl-run-bench");
  if (g_dir.empty()) return 1;
  setenv("TRAWL_TEST_TMP", (g_dir + "/scratch").c_str(), 1);
  setenv("TRAWL_BIN_DIR", (bench::ExecutableDir() + "/../bin").c_str(), 0);
  const std::string source =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
  setenv("TRAWL_SOURCE_DIR", source.c_str(), 0);

  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RegisterBenchmark("SearchRun/AllSubjects", AllSubjects)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
