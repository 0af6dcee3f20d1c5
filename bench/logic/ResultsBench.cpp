// Benchmarks of the results database as the program drives it, over generated projects
// whose one subject "Java" (searches Web, News, Blogs) holds N results, all status 'N':
//   Refresh/N              RefreshResults with the default View filter (Duplicate
//                          URLs excluded), N = 10^4, 10^5, 10^6: seconds per load, lines
//   RefreshDupTitles/N     the same with Duplicate Titles excluded as well
//   ResetStatus/Whole      results::ResetStatus of every record (N -> O), beside SQLite's
//                          UPDATE results SET stat = 'O' WHERE stat = 'N' over the same rows
//                          and indexes (bench/SqliteResults.h, its default journal and
//                          sync); three runs of each, interleaved, each table put back to
//                          New between them (not timed)
//   ResetStatus/Subject    results::ResetStatus of the subject's records (N -> O), put back
//                          afterwards
//   CountResults/RecordOrder  the Database Status walk with no tag selected
//   CountResults/TitleOrder   the same walk with TITL_TAG selected (as a Results load leaves it)
//   RecordFoundLink        10^4 links recorded into the largest table, every other one new
//                          and the rest already known
// Half the titles come in pairs where one begins the other ("River Cloud 7" and "River Cloud
// 7 Tools and Resources"; in some pairs the short one differs in letter case, so that
// Duplicate Titles has lines to drop in title order) and every tenth record repeats the
// address of an earlier one. Tables are built once per size with the engine (records
// appended without an index, then the seven tags created at once) where the project opens
// them, and removed at the end. After the run a summary gives each case's figures, the
// growth of a load beside the n log n expectation, and each case's peak resident memory.
// --quick (or TRAWL_BENCH_QUICK=1) runs the 10^6 cases at 10^5. Files go to a fresh
// directory under TRAWL_BENCH_DIR (default /tmp), which also serves as the program
// directory (TRAWL_HOME) so the settings file written on opening a project stays there.
// Window messages are dispatched by time, as in the program's window (every 10 ms).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/ProjectCommands.h"
#include "app/ResultCommands.h"
#include "app/ResultsPane.h"
#include "bench/BenchSupport.h"
#include "bench/ResultsProjects.h"
#include "bench/SqliteResults.h"
#include "platform/Interaction.h"
#include "project/CSubject.h"
#include "results/DatabaseCounts.h"
#include "results/Recording.h"
#include "results/ResultsSchema.h"
#include "results/ResultsTable.h"
#include "results/StatusReset.h"
#include "tests/support/ScriptedInteraction.h"
#include "xbase/Table.h"

namespace {

std::vector<long> g_loadSizes = {10000, 100000, 1000000};
long g_large = 1000000;
constexpr long kLinks = 10000;
std::string g_dir;

// The scripted interaction with the window's interval between dispatches, so that walks
// let messages run (and commit their groups) as often as they do in the program.
struct WindowPace : testsupport::ScriptedInteraction {
  int DispatchIntervalMs() const override { return platform::kDispatchIntervalMs; }
};
std::unique_ptr<WindowPace> g_ui;

using bench::kSearches;
using bench::kSubject;

// ---- measuring ----

using bench::PeakRssMb;
using bench::ResetPeakRss;
using bench::Seconds;

struct Load {
  double seconds = 0;  // mean seconds per load
  int loads = 0;
  int lines = 0;
  double peakMb = 0;
};
// Results pane loads by filter ("dup URLs", "dup URLs+titles") and size.
std::map<std::string, std::map<long, Load>> g_loads;

struct Walk {
  std::string name;
  long items = 0;
  std::string unit;
  double seconds = 0;
  double peakMb = 0;
};
std::vector<Walk> g_walks;

struct Setup {
  double buildSeconds = 0;  // generating the table with its seven tags
  double openSeconds = 0;   // OpenProject, which also loads the Results pane once
};
std::map<long, Setup> g_setups;

// ---- projects on disk ----

using bench::MakeRow;
using bench::Row;

std::string ProjectDir(long n) { return g_dir + "/P" + std::to_string(n); }
std::string ProjectPath(long n) { return bench::ResultsProjectPath(ProjectDir(n)); }
std::string BuildProject(long n) { return bench::BuildResultsProject(ProjectDir(n), n); }

// The one open document: the project of one size, kept open across that size's cases.
long g_docSize = 0;
std::unique_ptr<CIsDoc> g_doc;

std::string FirstMessage() {
  if (g_ui->messages.empty()) return "";
  return g_ui->MessageLines().front();
}

// The open project of size n (built and opened when it is not the current one), or null
// after reporting the failure on state.
CIsDoc* DocFor(benchmark::State& state, long n) {
  if (g_doc && g_docSize == n) return g_doc.get();
  g_doc.reset();
  g_docSize = 0;
  Setup& setup = g_setups[n];
  if (setup.buildSeconds == 0) {
    auto start = std::chrono::steady_clock::now();
    std::string error = BuildProject(n);
    if (!error.empty()) {
      state.SkipWithError(("building the table: " + error).c_str());
      return nullptr;
    }
    setup.buildSeconds = Seconds(start);
  }
  g_ui->messages.clear();
  g_doc = std::make_unique<CIsDoc>();
  auto start = std::chrono::steady_clock::now();
  const int16_t opened = OpenProject(*g_doc, ProjectPath(n));
  setup.openSeconds = Seconds(start);
  const std::string message = FirstMessage();
  if (opened != 1 || !message.empty() || !g_doc->m_pResults || !g_doc->m_pResults->Data() ||
      g_doc->m_pResults->Data()->RecCount() != static_cast<uint32_t>(n) || g_doc->m_subjects.size() != 1) {
    state.SkipWithError(
        ("the project did not open as built" + (message.empty() ? "" : ": " + message)).c_str());
    g_doc.reset();
    return nullptr;
  }
  g_docSize = n;
  return g_doc.get();
}

// Whether an engine failure was shown during the case; reports it on state.
bool Failed(benchmark::State& state) {
  const std::string message = FirstMessage();
  if (message.empty()) return false;
  state.SkipWithError(message.c_str());
  return true;
}

// ---- the cases ----

void RefreshCase(benchmark::State& state, bool dupTitles) {
  const long n = state.range(0);
  CIsDoc* doc = DocFor(state, n);
  if (!doc) return;
  doc->SetCheckMark(cmd::kExDupTitles, dupTitles);
  g_ui->messages.clear();
  Load load;
  double total = 0;
  int lines = -1;
  ResetPeakRss();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    RefreshResults(*doc);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
    ++load.loads;
    const Pane& pane = doc->ResultsPane();
    const int count = pane.List().GetCount();
    if ((lines >= 0 && count != lines) || count == 0 || count > n || pane.Numbers().GetCount() != count ||
        pane.OtherText().GetCount() != count) {
      state.SkipWithError("the Results pane does not hold the same consistent lines on every load");
      break;
    }
    lines = count;
  }
  doc->SetCheckMark(cmd::kExDupTitles, false);
  if (Failed(state)) return;
  load.seconds = load.loads ? total / load.loads : 0;
  load.lines = lines;
  load.peakMb = PeakRssMb();
  state.counters["lines"] = lines;
  state.counters["peak_rss_MB"] = load.peakMb;
  g_loads[dupTitles ? "dup URLs+titles" : "dup URLs"][n] = load;
}

void Refresh(benchmark::State& state) { RefreshCase(state, false); }
void RefreshDupTitles(benchmark::State& state) { RefreshCase(state, true); }

void Record(benchmark::State& state, const std::string& name, long items, const std::string& unit,
            double seconds) {
  state.SetIterationTime(seconds);
  const double peak = PeakRssMb();
  state.counters["per_second"] = seconds > 0 ? items / seconds : 0;
  state.counters["peak_rss_MB"] = peak;
  g_walks.push_back({name, items, unit, seconds, peak});
}

// ---- SQLite beside ----

// The open SQLite copy of the project of size n (bench/SqliteResults.h: the same columns
// and indexes, the same rows, every status New), built on first use; null after
// reporting the failure on state.
sqlite3* g_sqlite = nullptr;

sqlite3* SqliteFor(benchmark::State& state, long n) {
  if (g_sqlite) return g_sqlite;
  const std::string path = ProjectDir(n) + "/results.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, bench::kSqliteResultsSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(
                db, "INSERT INTO results VALUES (?1, ?1, ?1, ?2, ?3, ?4, ?5, 'N', 'N', 'N', 'N', '0')", -1,
                &insert, nullptr) == SQLITE_OK;
  for (long i = 0; ok && i < n; ++i) {
    const Row r = MakeRow(i);
    sqlite3_bind_int64(insert, 1, r.time);
    sqlite3_bind_text(insert, 2, kSubject, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, r.search.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, r.title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, r.url.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    state.SkipWithError(("building the SQLite table: " + std::string(sqlite3_errmsg(db))).c_str());
    sqlite3_close(db);
    return nullptr;
  }
  return g_sqlite = db;
}

// Seconds of one UPDATE statement changing every row; -1 (reported on state) on failure.
double SqliteUpdate(benchmark::State& state, sqlite3* db, const char* sql, long rows) {
  auto start = std::chrono::steady_clock::now();
  const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  const double seconds = Seconds(start);
  if (!ok || sqlite3_changes(db) != rows) {
    state.SkipWithError(("SQLite: " + std::string(sqlite3_errmsg(db))).c_str());
    return -1;
  }
  return seconds;
}

// The reset of every record (N -> O) beside SQLite's UPDATE of the same rows, interleaved.
struct ResetFigures {
  std::vector<double> ours, sqlite;
};
ResetFigures g_reset;

// Seconds of one status reset of the whole table or of the subject (N -> O, written out);
// the table is then put back to New. -1 (reported on state) on failure.
double OursReset(benchmark::State& state, results::ResultsTable& table, bool wholeTable) {
  const std::string subject = kSubject;
  const long records = static_cast<long>(table.Data()->RecCount());
  auto start = std::chrono::steady_clock::now();
  const long counted =
      results::ResetStatus(table, wholeTable ? nullptr : &subject, results::kStat, 'N', results::kStat, 'O');
  (void)table.Data()->Flush();
  const double seconds = Seconds(start);
  if (Failed(state)) return -1;
  if (counted != records) {
    state.SkipWithError("the reset did not count every record");
    return -1;
  }
  if (results::ResetStatus(table, nullptr, results::kStat, 'O', results::kStat, 'N') != records ||
      Failed(state)) {
    state.SkipWithError("the table could not be put back to New");
    return -1;
  }
  return seconds;
}

void ResetWhole(benchmark::State& state) {
  CIsDoc* doc = DocFor(state, g_large);
  if (!doc) return;
  sqlite3* db = SqliteFor(state, g_large);
  if (!db) return;
  results::ResultsTable& table = *doc->m_pResults;
  g_ui->messages.clear();
  for (auto _ : state) {
    double total = 0;
    for (int run = 0; run < 3; ++run) {
      ResetPeakRss();
      const double ours = OursReset(state, table, true);
      if (ours < 0) return;
      const double peak = PeakRssMb();
      const double sqlite =
          SqliteUpdate(state, db, "UPDATE results SET stat = 'O' WHERE stat = 'N'", g_large);
      if (sqlite < 0 || SqliteUpdate(state, db, "UPDATE results SET stat = 'N'", g_large) < 0) return;
      g_reset.ours.push_back(ours);
      g_reset.sqlite.push_back(sqlite);
      total += ours;
      g_walks.push_back({"ResetStatus, whole table", g_large, "records", ours, peak});
    }
    state.SetIterationTime(total / 3);
  }
}

void ResetSubject(benchmark::State& state) {
  CIsDoc* doc = DocFor(state, g_large);
  if (!doc) return;
  g_ui->messages.clear();
  for (auto _ : state) {
    ResetPeakRss();
    const double seconds = OursReset(state, *doc->m_pResults, false);
    if (seconds < 0) return;
    Record(state, "ResetStatus, one subject", g_large, "records", seconds);
  }
}

void CountCase(benchmark::State& state, bool titleOrder) {
  CIsDoc* doc = DocFor(state, g_large);
  if (!doc) return;
  results::ResultsTable& table = *doc->m_pResults;
  g_ui->messages.clear();
  for (auto _ : state) {
    if (!table.Data()->SelectTag(titleOrder ? table.TagOf(results::kTitlTag) : nullptr).ok()) {
      state.SkipWithError("cannot select the order of the walk");
      return;
    }
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    const results::DatabaseCounts counts = results::CountResults(table);
    const double seconds = Seconds(start);
    if (Failed(state)) return;
    const long walked =
        static_cast<long>(counts.statNew) + counts.statOld + counts.statModified + counts.statRejected;
    if (walked != counts.total || counts.total != static_cast<long>(table.Data()->RecCount())) {
      state.SkipWithError("the walk did not count every record");
      return;
    }
    Record(state, titleOrder ? "CountResults, TITL_TAG order" : "CountResults, record order", walked,
           "records", seconds);
  }
}

void CountRecordOrder(benchmark::State& state) { CountCase(state, false); }
void CountTitleOrder(benchmark::State& state) { CountCase(state, true); }

// Links not yet in any table: numbers past every generated table's rows, new on each run.
long g_nextNewRow = 0;

void RecordLinks(benchmark::State& state) {
  CIsDoc* doc = DocFor(state, g_large);
  if (!doc) return;
  CSubject& subject = *doc->m_subjects.front();
  CSearch* searches[3];
  for (int s = 0; s < 3; ++s)
    if (!(searches[s] = FindSearchByTitle(subject, kSearches[s]))) {
      state.SkipWithError("the subject lacks a search");
      return;
    }
  if (g_nextNewRow == 0) g_nextNewRow = 2 * g_large;
  g_ui->messages.clear();
  std::mt19937 random(11);
  for (auto _ : state) {
    struct Link {
      CSearch* search;
      Row row;
    };
    std::vector<Link> links;
    links.reserve(kLinks);
    for (long j = 0; j < kLinks; ++j) {
      const long i = j % 2 ? static_cast<long>(random() % static_cast<uint32_t>(g_large)) : g_nextNewRow++;
      links.push_back({searches[i % 3], MakeRow(i)});
    }
    const uint32_t before = doc->m_pResults->Data()->RecCount();
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    for (const Link& link : links)
      results::RecordFoundLink(*doc->m_pResults, *link.search, link.row.title, link.row.url, false);
    (void)doc->m_pResults->Data()->Flush();
    const double seconds = Seconds(start);
    if (Failed(state)) return;
    if (doc->m_pResults->Data()->RecCount() != before + kLinks / 2) {
      state.SkipWithError("recording did not append exactly the new links");
      return;
    }
    Record(state, "RecordFoundLink, half new", kLinks, "links", seconds);
  }
}

// ---- summary ----

// 10000 as "1e4"; other numbers as they are.
std::string Count(long n) {
  int exponent = 0;
  long rest = n;
  while (rest >= 10 && rest % 10 == 0) {
    rest /= 10;
    ++exponent;
  }
  return rest == 1 && exponent > 0 ? "1e" + std::to_string(exponent) : std::to_string(n);
}

void PrintSummary() {
  std::printf("\nResults pane loads (RefreshResults), one subject, all searches selected\n");
  std::printf("%-16s %8s %10s %9s %12s %10s %9s\n", "filter", "N", "s/load", "lines", "t(N)/t(N/10)", "nlogn",
              "peak MB");
  for (const auto& [filter, bySize] : g_loads) {
    const Load* previous = nullptr;
    long previousN = 0;
    for (const auto& [n, load] : bySize) {
      char growth[32] = "", expected[32] = "";
      if (previous && previousN * 10 == n && previous->seconds > 0) {
        std::snprintf(growth, sizeof growth, "%.2f", load.seconds / previous->seconds);
        std::snprintf(expected, sizeof expected, "%.2f",
                      10.0 * std::log(static_cast<double>(n)) / std::log(static_cast<double>(previousN)));
      }
      std::printf("%-16s %8s %10.3f %9d %12s %10s %9.1f\n", filter.c_str(), Count(n).c_str(), load.seconds,
                  load.lines, growth, expected, load.peakMb);
      previous = &load;
      previousN = n;
    }
  }
  std::printf("\n%-32s %8s %-8s %10s %14s %9s\n", "case", "items", "", "seconds", "per second", "peak MB");
  for (const Walk& w : g_walks)
    std::printf("%-32s %8s %-8s %10.3f %14.0f %9.1f\n", w.name.c_str(), Count(w.items).c_str(),
                w.unit.c_str(), w.seconds, w.seconds > 0 ? w.items / w.seconds : 0.0, w.peakMb);
  if (!g_reset.ours.empty()) {
    const bench::Spread ours = bench::SpreadOf(g_reset.ours), sqlite = bench::SpreadOf(g_reset.sqlite);
    const bench::Spread ratio = bench::SpreadOf(bench::SpeedRatios(g_reset.sqlite, g_reset.ours));
    std::printf("\nStatus reset of %s New results (s, min-median-max of %zu runs, interleaved)\n",
                Count(g_large).c_str(), g_reset.ours.size());
    std::printf("  ours   %.3f-%.3f-%.3f\n  SQLite %.3f-%.3f-%.3f (one UPDATE)\n", ours.min, ours.median,
                ours.max, sqlite.min, sqlite.median, sqlite.max);
    std::printf("  speed ours/SQLite %.2f-%.2f-%.2f\n", ratio.min, ratio.median, ratio.max);
  }
  std::printf("\n%-10s %12s %22s\n", "table", "build s", "OpenProject s (1 load)");
  for (const auto& [n, setup] : g_setups)
    std::printf("%-10s %12.3f %22.3f\n", Count(n).c_str(), setup.buildSeconds, setup.openSeconds);
}

void Register() {
  auto one = [](benchmark::internal::Benchmark* b, int iterations) {
    b->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  for (long n : g_loadSizes) {
    const int iterations = n <= 10000 ? 10 : n <= 100000 ? 3 : 1;
    one(benchmark::RegisterBenchmark("Refresh", Refresh)->Arg(n), iterations);
    one(benchmark::RegisterBenchmark("RefreshDupTitles", RefreshDupTitles)->Arg(n), iterations);
  }
  one(benchmark::RegisterBenchmark("ResetStatus/Whole", ResetWhole), 1);
  one(benchmark::RegisterBenchmark("ResetStatus/Subject", ResetSubject), 1);
  one(benchmark::RegisterBenchmark("CountResults/RecordOrder", CountRecordOrder), 1);
  one(benchmark::RegisterBenchmark("CountResults/TitleOrder", CountTitleOrder), 1);
  one(benchmark::RegisterBenchmark("RecordFoundLink", RecordLinks), 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) {
    g_loadSizes = {10000, 100000};
    g_large = 100000;
  }
  g_dir = bench::MakeBenchDir("trawl-results-bench");
  if (g_dir.empty()) return 1;

  g_ui = std::make_unique<WindowPace>();
  results::InitEngine();
  bench::RunBenchmarks(args, Register);
  g_doc.reset();
  g_ui.reset();
  if (g_sqlite) sqlite3_close(g_sqlite);
  PrintSummary();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
