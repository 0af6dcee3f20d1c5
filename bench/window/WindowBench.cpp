// Benchmarks of what the user sees, in the real main window (CMainFrame with its Qt list
// views, offscreen unless a display is chosen), each beside its figure without the window:
//   Load/N          RefreshResults of a subject with N results (10^4, 10^5, 10^6)
//                   in the window; Load/N/bare the same with no window (the panes' models
//                   alone)
//   Scan/Page200MB  ScanLinks of a 200 MB result page recorded nowhere, its status texts in
//                   the window's status bar, beside a memchr pass over the same bytes
//   Scan/Dense200MB the same over a 200 MB page with a link every 200 bytes or so (mixed
//                   case, quoted, single-quoted and unquoted addresses)
//   Fetch/Page200MB a 200 MB page fetched from nginx on loopback by our client in the
//                   window (window messages run between chunks), beside `curl -o`
//   MonitorWalk/N   the monitor scan of a subject of N results none of which is monitored
//   ResetWalk/N     the status reset of the same subject
//   SearchRun/N     Run Selected Subject of a subject of its own (ten searches, each a page
//                   of 200 new links from nginx on loopback) in the project of N results:
//                   every search's links committed, the run's reset, scan and reload
// For each case the longest gap between two turns of the window's event loop is measured
// (a 1 ms timer notes when it fires), which is how long the window could not answer.
// --quick (or TRAWL_BENCH_QUICK=1) leaves out the 10^6 cases and the 200 MB pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/CommitWaiter.h"
#include "app/ProjectCommands.h"
#include "app/ResultsPane.h"
#include "app/SearchCommands.h"
#include "app/SubjectPanes.h"
#include "bench/BenchSupport.h"
#include "bench/Fetching.h"
#include "bench/ResultPages.h"
#include "bench/ResultsProjects.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/qt/QtInteraction.h"
#include "project/CSearch.h"
#include "results/StatusReset.h"
#include "search/LinkScanner.h"
#include "search/MonitorScan.h"
#include "support/HttpServers.h"
#include "support/TestSupport.h"
#include "ui/CMainFrame.h"

namespace {

std::vector<long> g_sizes = {10000, 100000, 1000000};
constexpr long long kPageBytes = 200LL * 1000 * 1000;
std::unique_ptr<testsupport::NginxServer> g_nginx;
bool g_bigPage = true;
std::string g_dir;

// The window and the interaction the program would have.
struct Window {
  platform::qt::QtInteraction interaction;
  std::unique_ptr<CIsDoc> doc;
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<CommitWaiter> commits;  // the window answers while a commit syncs
};
std::unique_ptr<Window> g_window;
long g_openSize = 0;
std::unique_ptr<CIsDoc> g_bareDoc;  // a document with no window
long g_bareSize = 0;

// The longest time between two turns of the event loop while something runs.
class GapMeter {
 public:
  GapMeter() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(1);
    m_clock.start();
    m_last = m_clock.nsecsElapsed();
  }
  double LongestMs() {
    Tick();
    return m_longest / 1e6;
  }

 private:
  void Tick() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

struct Figure {
  double seconds = 0;  // the best pass
  double gapMs = 0;    // the longest gap of that pass
  long lines = 0;
};
std::map<std::string, Figure> g_figures;

void Keep(const std::string& name, double seconds, double gapMs, long lines) {
  Figure& f = g_figures[name];
  if (f.seconds == 0 || seconds < f.seconds) f = {seconds, gapMs, lines};
}

std::string ProjectDir(long n) { return g_dir + "/P" + std::to_string(n); }

bool Built(benchmark::State& state, long n) {
  static std::map<long, bool> built;
  if (built[n]) return true;
  // Built with no window open, so that its appends sync as a batch run's do.
  g_window.reset();
  g_openSize = 0;
  std::string error = bench::BuildResultsProject(ProjectDir(n), n);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return built[n] = true;
}

CIsDoc* WindowDoc(benchmark::State& state, long n) {
  if (!Built(state, n)) return nullptr;
  if (g_window && g_openSize == n) return g_window->doc.get();
  g_window.reset();
  g_window = std::make_unique<Window>();
  platform::InstallInteraction(&g_window->interaction);
  g_window->doc = std::make_unique<CIsDoc>();
  g_window->frame = std::make_unique<CMainFrame>(*g_window->doc);
  g_window->commits = std::make_unique<CommitWaiter>(*g_window->doc);
  CMainFrame* frame = g_window->frame.get();
  g_window->interaction.SetMainWindow(frame);
  g_window->interaction.SetStatusSink(
      [frame](platform::StatusPane pane, const std::string& text) { frame->SetPaneText(pane, text); });
  frame->resize(1000, 700);
  frame->show();
  QApplication::processEvents();
  if (OpenProject(*g_window->doc, bench::ResultsProjectPath(ProjectDir(n))) != 1) {
    state.SkipWithError("the project did not open");
    return nullptr;
  }
  g_openSize = n;
  return g_window->doc.get();
}

CIsDoc* BareDoc(benchmark::State& state, long n) {
  if (!Built(state, n)) return nullptr;
  if (g_bareDoc && g_bareSize == n) return g_bareDoc.get();
  g_window.reset();
  g_openSize = 0;
  platform::InstallInteraction(nullptr);
  g_bareDoc = std::make_unique<CIsDoc>();
  if (OpenProject(*g_bareDoc, bench::ResultsProjectPath(ProjectDir(n))) != 1) {
    state.SkipWithError("the project did not open");
    return nullptr;
  }
  g_bareSize = n;
  return g_bareDoc.get();
}

void Load(benchmark::State& state, bool inWindow) {
  const long n = state.range(0);
  CIsDoc* doc = inWindow ? WindowDoc(state, n) : BareDoc(state, n);
  if (!doc) return;
  for (auto _ : state) {
    GapMeter gaps;
    auto start = std::chrono::steady_clock::now();
    RefreshResults(*doc);
    const double seconds = bench::Seconds(start);
    if (inWindow) QApplication::processEvents();  // the window catches up with the last lines
    const double all = bench::Seconds(start);
    state.SetIterationTime(all);
    Keep(std::string(inWindow ? "Load/" : "Load(bare)/") + std::to_string(n), inWindow ? all : seconds,
         gaps.LongestMs(), doc->ResultsPane().List().GetCount());
  }
}
void LoadInWindow(benchmark::State& state) { Load(state, true); }
void LoadBare(benchmark::State& state) { Load(state, false); }

void Walk(benchmark::State& state, bool monitor) {
  const long n = state.range(0);
  CIsDoc* doc = WindowDoc(state, n);
  if (!doc) return;
  const std::string subject = bench::kSubject;
  for (auto _ : state) {
    GapMeter gaps;
    auto start = std::chrono::steady_clock::now();
    if (monitor)
      (void)MonitorScan(doc->m_run, subject);
    else
      (void)results::ResetStatus(*doc->m_pResults, &subject, results::kStat, 'N', results::kStat, 'N');
    const double seconds = bench::Seconds(start);
    state.SetIterationTime(seconds);
    Keep(std::string(monitor ? "MonitorWalk/" : "ResetWalk/") + std::to_string(n), seconds, gaps.LongestMs(),
         n);
  }
}
void MonitorWalk(benchmark::State& state) { Walk(state, true); }
void ResetWalk(benchmark::State& state) { Walk(state, false); }

// The searches of SearchRun: their subject file beside the project's, their pages on nginx.
constexpr int kRunSearches = 10;
constexpr int kRunLinks = 200;
std::unique_ptr<testsupport::NginxServer> g_runPages;
int g_runPass = 0;

// Pages of links no earlier pass had, so that every link of the run is a new result.
void WriteRunPages() {
  ++g_runPass;
  for (int k = 0; k < kRunSearches; ++k) {
    std::string page = "<html><body>\n";
    for (int i = 0; i < kRunLinks; ++i) {
      const std::string id = std::to_string(g_runPass) + "-" + std::to_string(k) + "-" + std::to_string(i);
      page += "<a href=\"http://run.example/" + id + ".html\">Run result " + id + "</a>\n";
    }
    testsupport::WriteFile(g_dir + "/runpages/run" + std::to_string(k) + ".html", page + "</body></html>\n");
  }
}

// The run's subject in the document of the project of n results, selected in the Subjects
// pane, with the window's completion step writing nothing and asking nothing.
bool PrepareRun(benchmark::State& state, CIsDoc* doc, long n) {
  if (!g_runPages) {
    std::filesystem::create_directories(g_dir + "/runpages");
    WriteRunPages();
    if (!testsupport::NginxServer::Available() ||
        (g_runPages = std::make_unique<testsupport::NginxServer>(g_dir + "/runpages"))->Port() == 0) {
      state.SkipWithError("nginx did not start");
      return false;
    }
  }
  const bool loaded = std::any_of(doc->m_subjects.begin(), doc->m_subjects.end(),
                                  [](const auto& subject) { return subject->m_szTitle == "Run"; });
  if (!loaded) {
    std::string subject = "[Header]\r\nTitle=Run\r\n";
    for (int k = 0; k < kRunSearches; ++k)
      subject += "[" + std::to_string(k + 1) + "]\r\nTitle=Run " + std::to_string(k) +
                 "\r\nType=GET\r\nScheme=http\r\nServer=127.0.0.1:" + std::to_string(g_runPages->Port()) +
                 "\r\nURL=/run" + std::to_string(k) + ".html\r\n";
    const std::string path = bench::ResultsDataDir(ProjectDir(n)) + "/RUN.TPK";
    testsupport::WriteFile(path, subject);
    const std::string project = bench::ResultsProjectPath(ProjectDir(n));
    for (const char* key : {"Output", "Notify"}) (void)platform::WriteProfileString(project, "W", key, "0");
    if (!LoadSubject(*doc, path)) {
      state.SkipWithError("the run's subject did not load");
      return false;
    }
  }
  platform::ListBoxModel& subjects = doc->SubjectsPane().List();
  subjects.SetCurSel(subjects.FindStringExact(-1, "Run"));
  CSubject* selected = SelectedSubject(*doc);
  if (!selected || selected->m_szTitle != "Run") {
    state.SkipWithError("the run's subject is not selected");
    return false;
  }
  return true;
}

void SearchRun(benchmark::State& state) {
  const long n = state.range(0);
  CIsDoc* doc = WindowDoc(state, n);
  if (!doc || !PrepareRun(state, doc, n)) return;
  for (auto _ : state) {
    state.PauseTiming();
    WriteRunPages();
    state.ResumeTiming();
    GapMeter gaps;
    auto start = std::chrono::steady_clock::now();
    RunSelectedSubject(*doc);
    QApplication::processEvents();
    const double seconds = bench::Seconds(start);
    if (doc->m_run.summary.newResults != kRunSearches * kRunLinks) {
      state.SkipWithError("the run did not record every link");
      return;
    }
    state.SetIterationTime(seconds);
    Keep("SearchRun/" + std::to_string(n), seconds, gaps.LongestMs(), doc->m_run.summary.newResults);
  }
}

void NoRecord(RunContext&, CSearch&, const std::string&, const std::string&, bool) {}

// The ratio of each pass of a scan case, memchr's time over the scan's.
std::map<std::string, std::vector<double>> g_scanRatios;

// Scans page in the window, then finds its every "<" with memchr (the floor), in turns;
// kept as Scan/NAME and Memchr/NAME. links: how many the page holds, -1 when not known (a
// scan that finds another count stops the case).
void ScanPage(benchmark::State& state, const std::string& page, const std::string& name, long links) {
  CIsDoc* doc = WindowDoc(state, g_sizes.front());
  if (!doc) return;
  CSearch search(nullptr, 1, "Web");
  RunContext run;
  for (auto _ : state) {
    GapMeter gaps;
    auto start = std::chrono::steady_clock::now();
    const long found = ScanLinks(run, page.data(), page.size(), search, NoRecord);
    const double seconds = bench::Seconds(start);
    if (links >= 0 && found != links) {
      state.SkipWithError(("found " + std::to_string(found) + " links of " + std::to_string(links)).c_str());
      return;
    }
    state.SetIterationTime(seconds);
    Keep("Scan/" + name, seconds, gaps.LongestMs(), found);
    start = std::chrono::steady_clock::now();
    long tags = 0;
    for (const char* p = page.data(); (p = static_cast<const char*>(std::memchr(
                                           p, '<', static_cast<size_t>(page.data() + page.size() - p))));
         ++p)
      ++tags;
    benchmark::DoNotOptimize(tags);
    const double floor = bench::Seconds(start);
    Keep("Memchr/" + name, floor, 0, tags);
    g_scanRatios[name].push_back(floor / seconds);
  }
}

void Scan(benchmark::State& state) {
  static const std::string page = bench::RealisticPage(200000000);
  ScanPage(state, page, "Page200MB", -1);
}

void ScanDense(benchmark::State& state) {
  static long links = 0;
  static const std::string page = bench::LinkDensePage(200000000, &links);
  ScanPage(state, page, "Dense200MB", links);
}

void Fetch(benchmark::State& state) {
  CIsDoc* doc = WindowDoc(state, g_sizes.front());
  if (!doc) return;
  const std::string host = "127.0.0.1:" + std::to_string(g_nginx->Port());
  RunContext run;
  for (auto _ : state) {
    // Each fetch into a new file of its own, removed once timed.
    const std::string page = bench::FreshPage(g_dir, "trawl-page");
    GapMeter gaps;
    auto start = std::chrono::steady_clock::now();
    const long long received = bench::FetchWithTrawl(run, host, "/large.bin", page);
    const double seconds = bench::Seconds(start);
    bench::RemovePage(page);
    if (received < kPageBytes) {
      state.SkipWithError("the fetch failed or was short");
      return;
    }
    state.SetIterationTime(seconds);
    Keep("Fetch/Page200MB", seconds, gaps.LongestMs(), 0);
    // The floor: curl into a file in the same place.
    const std::string curlPage = bench::FreshPage(g_dir, "curl-page");
    start = std::chrono::steady_clock::now();
    const bool fetched = bench::FetchWithCurl("http://" + host + "/large.bin", curlPage);
    const double curlSeconds = bench::Seconds(start);
    const long long written = bench::FileSize(curlPage);
    bench::RemovePage(curlPage);
    if (!fetched || written != kPageBytes) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    Keep("Curl/Page200MB", curlSeconds, 0, 0);
  }
}

void PrintSummary() {
  std::printf("\n%-22s %10s %10s %12s\n", "case", "seconds", "lines", "longest gap");
  for (const auto& [name, f] : g_figures)
    std::printf("%-22s %10.3f %10ld %9.1f ms\n", name.c_str(), f.seconds, f.lines, f.gapMs);
  for (const auto& [page, ratios] : g_scanRatios)
    std::printf("scan of %s in the window, of a memchr pass: %s (min-median-max)\n", page.c_str(),
                bench::SpreadText(ratios, "%.2f").c_str());
  auto fetch = g_figures.find("Fetch/Page200MB"), curl = g_figures.find("Curl/Page200MB");
  if (fetch != g_figures.end() && curl != g_figures.end() && fetch->second.seconds > 0)
    std::printf("fetch in the window: %.2f of curl's speed\n", curl->second.seconds / fetch->second.seconds);
  for (size_t i = 1; i < g_sizes.size(); ++i) {
    auto a = g_figures.find("Load/" + std::to_string(g_sizes[i - 1]));
    auto b = g_figures.find("Load/" + std::to_string(g_sizes[i]));
    if (a != g_figures.end() && b != g_figures.end() && a->second.seconds > 0)
      std::printf(
          "load growth %ld -> %ld: x%.1f (n log n: x%.1f)\n", g_sizes[i - 1], g_sizes[i],
          b->second.seconds / a->second.seconds,
          (static_cast<double>(g_sizes[i]) / g_sizes[i - 1]) *
              (std::log(static_cast<double>(g_sizes[i])) / std::log(static_cast<double>(g_sizes[i - 1]))));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) {
    g_sizes = {10000, 100000};
    g_bigPage = false;
  }
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  g_dir = bench::MakeBenchDir("trawl-window-bench");
  if (g_dir.empty()) return 1;
  for (long n : g_sizes) {
    benchmark::RegisterBenchmark("Load(bare)", LoadBare)
        ->Arg(n)
        ->Iterations(n >= 1000000 ? 1 : 3)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Load", LoadInWindow)
        ->Arg(n)
        ->Iterations(n >= 1000000 ? 1 : 3)
        ->UseManualTime();
    benchmark::RegisterBenchmark("MonitorWalk", MonitorWalk)->Arg(n)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("ResetWalk", ResetWalk)->Arg(n)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("SearchRun", SearchRun)
        ->Arg(n)
        ->Iterations(n >= 1000000 ? 1 : 3)
        ->UseManualTime();
  }
  if (g_bigPage) benchmark::RegisterBenchmark("Scan", Scan)->Iterations(3)->UseManualTime();
  if (g_bigPage) benchmark::RegisterBenchmark("ScanDense", ScanDense)->Iterations(3)->UseManualTime();
  // The fetch needs nginx to serve the page.
  if (g_bigPage) {
    g_nginx = bench::ServeRandomFile(g_dir, kPageBytes);
    if (g_nginx)
      benchmark::RegisterBenchmark("Fetch", Fetch)->Iterations(3)->UseManualTime();
    else
      std::fprintf(stderr, "the fetch is left out\n");
  }
  (void)StartSockets();
  bench::RunBenchmarks(args, [] {});  // the cases are registered above
  g_window.reset();
  g_bareDoc.reset();
  g_runPages.reset();
  StopSockets();
  g_nginx.reset();
  PrintSummary();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
