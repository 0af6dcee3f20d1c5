// Recording through the real program beside SQLite doing the same table work: the built
// trawl, unattended in batch mode (trawl --batch /U /E), runs 20 searches against nginx on
// 127.0.0.1, each page holding 5000 links, into an empty results table (every link New),
// then again (every link found again); SQLite makes the same identity lookups and appends
// (the same columns and seven indexes, one transaction per search's links, its default
// journal and sync). The engine side includes fetching and scanning; SQLite's only the
// table work. One line at the end gives both times and their ratio.
//
// Then what a user feels of the results already in the table: 200 searches of 25 links each
// run unattended into an empty table, into one that already holds 10^6 earlier results
// of the subject all Old, and into one holding them all New (the run's status reset turns
// them Old); three runs of each, interleaved, min-median-max, each from a fresh copy of
// the table (copied before the run, not timed).
//
// --quick runs 4 searches, and the earlier results at 10^4. Files go to a fresh directory
// under TRAWL_BENCH_DIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RecordingProject.h"
#include "bench/ResultsProjects.h"
#include "bench/SqliteResults.h"
#include "tests/support/TestSupport.h"

namespace {

int g_searches = 20;
std::string g_dir;
double g_trawl[2] = {0, 0}, g_sqlite[2] = {0, 0};
bench::RecordingProject* g_setup = nullptr;

// ---- earlier results ----

constexpr int kShortSearches = 200;
constexpr int kShortLinks = 25;
long g_earlier = 1000000;
bench::RecordingProject* g_short = nullptr;
// Seconds of each run, by what the table held before it.
const char* const kEarlier[] = {"empty table", "earlier results all Old", "earlier results all New"};
std::vector<double> g_earlierRuns[3];

// The pristine tables of earlier results (all Old, all New), built once: base names.
std::string PristineBase(char stat) { return g_dir + "/pristine-" + stat; }

void EarlierRuns(benchmark::State& state) {
  for (auto _ : state) {
    for (char stat : {'O', 'N'}) {
      auto start = std::chrono::steady_clock::now();
      const std::string error = bench::BuildResultsTable(PristineBase(stat), g_earlier, "Recording", stat);
      if (!error.empty()) {
        state.SkipWithError(("building the earlier results: " + error).c_str());
        return;
      }
      std::printf("table of %ld earlier results (%c) built in %.1f s\n", g_earlier, stat,
                  bench::Seconds(start));
    }
    double total = 0;
    for (int round = 0; round < 3; ++round) {
      for (int kind = 0; kind < 3; ++kind) {
        g_short->Write("EARLIER");
        if (kind > 0) {
          const std::string from = PristineBase(kind == 1 ? 'O' : 'N'), to = g_short->TableBase();
          std::error_code ec;
          for (const char* ext : {".DBF", ".CDX"})
            std::filesystem::copy_file(from + ext, to + ext,
                                       std::filesystem::copy_options::overwrite_existing, ec);
          if (ec) {
            state.SkipWithError(("copying the earlier results: " + ec.message()).c_str());
            return;
          }
        }
        auto start = std::chrono::steady_clock::now();
        testsupport::ProcessResult r =
            testsupport::RunProcess(g_short->Command(), g_short->Environment(), 3600);
        const double seconds = bench::Seconds(start);
        if (r.exitCode != 0) {
          state.SkipWithError(("trawl: exit " + std::to_string(r.exitCode) + ": " + r.err).c_str());
          return;
        }
        g_earlierRuns[kind].push_back(seconds);
        total += seconds;
      }
    }
    state.SetIterationTime(total);
  }
}

void PrintEarlier() {
  if (g_earlierRuns[0].empty()) return;
  std::printf("\n%d searches x %d links unattended, %ld earlier results (s, min-median-max of %zu runs)\n",
              kShortSearches, kShortLinks, g_earlier, g_earlierRuns[0].size());
  const bench::Spread empty = bench::SpreadOf(g_earlierRuns[0]);
  for (int kind = 0; kind < 3; ++kind) {
    const bench::Spread s = bench::SpreadOf(g_earlierRuns[kind]);
    std::printf("%-26s %7.3f-%7.3f-%7.3f   median / empty table %6.2f\n", kEarlier[kind], s.min, s.median,
                s.max, empty.median > 0 ? s.median / empty.median : 0.0);
  }
}

void TrawlRuns(benchmark::State& state) {
  for (auto _ : state) {
    g_setup->Write("RUNS");
    for (int round = 0; round < 2; ++round) {
      auto start = std::chrono::steady_clock::now();
      testsupport::ProcessResult r =
          testsupport::RunProcess(g_setup->Command(), g_setup->Environment(), 3600);
      g_trawl[round] = bench::Seconds(start);
      if (r.exitCode != 0) {
        state.SkipWithError(("trawl: exit " + std::to_string(r.exitCode) + ": " + r.err).c_str());
        return;
      }
    }
    state.SetIterationTime(g_trawl[0] + g_trawl[1]);
  }
}

void SqliteRuns(benchmark::State& state) {
  for (auto _ : state) {
    const std::string path = g_dir + "/results.sqlite";
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
      state.SkipWithError("sqlite open");
      return;
    }
    sqlite3_exec(db, bench::kSqliteResultsSchema, nullptr, nullptr, nullptr);
    sqlite3_stmt *find = nullptr, *insert = nullptr, *touch = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM results WHERE subject = ?1 AND search = ?2 AND title = ?3", -1,
                       &find, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO results VALUES (?1, ?1, ?1, ?2, ?3, ?4, ?5, 'S', 'N', 'N', 'N', '0')",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE results SET tagged = ?1, stat = 'O' WHERE rowid = ?2", -1, &touch,
                       nullptr);
    for (int round = 0; round < 2; ++round) {
      auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < g_searches; ++k) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string search = "Search " + std::to_string(k);
        for (int i = 0; i < bench::RecordingProject::kLinks; ++i) {
          const std::string title = bench::RecordingProject::LinkTitle(k, i),
                            url = bench::RecordingProject::LinkUrl(k, i);
          sqlite3_bind_text(find, 1, "Recording", -1, SQLITE_STATIC);
          sqlite3_bind_text(find, 2, search.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(find, 3, title.c_str(), -1, SQLITE_TRANSIENT);
          const bool found = sqlite3_step(find) == SQLITE_ROW;
          const sqlite3_int64 rowid = found ? sqlite3_column_int64(find, 0) : 0;
          sqlite3_reset(find);
          if (found) {
            sqlite3_bind_int64(touch, 1, 1700000000 + i);
            sqlite3_bind_int64(touch, 2, rowid);
            sqlite3_step(touch);
            sqlite3_reset(touch);
            continue;
          }
          sqlite3_bind_int64(insert, 1, 1700000000 + i);
          sqlite3_bind_text(insert, 2, "Recording", -1, SQLITE_STATIC);
          sqlite3_bind_text(insert, 3, search.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(insert, 4, title.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(insert, 5, url.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_step(insert);
          sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
      g_sqlite[round] = bench::Seconds(start);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_finalize(touch);
    sqlite3_close(db);
    state.SetIterationTime(g_sqlite[0] + g_sqlite[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) {
    g_searches = 4;
    g_earlier = 10000;
  }
  g_dir = bench::MakeBenchDir("trawl-recording");
  if (g_dir.empty()) return 1;
  setenv("TRAWL_BIN_DIR", (bench::ExecutableDir() + "/../bin").c_str(), 0);
  bench::RecordingProject setup(g_dir, g_searches);
  g_setup = &setup;
  std::filesystem::create_directories(g_dir + "/short");
  bench::RecordingProject shortSetup(g_dir + "/short", kShortSearches, kShortLinks);
  g_short = &shortSetup;
  if (!setup.Start() || !shortSetup.Start()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  auto one = [](benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  one(benchmark::RegisterBenchmark("Trawl/Runs", TrawlRuns));
  one(benchmark::RegisterBenchmark("SQLite/Runs", SqliteRuns));
  one(benchmark::RegisterBenchmark("Trawl/EarlierResults", EarlierRuns));
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%d searches x %d links     %10s %10s %14s\n", g_searches, bench::RecordingProject::kLinks,
              "trawl s", "sqlite s", "trawl/sqlite");
  const char* names[2] = {"first run (all New)", "second run (all found)"};
  for (int round = 0; round < 2; ++round)
    std::printf("%-30s %10.3f %10.3f %14.2f\n", names[round], g_trawl[round], g_sqlite[round],
                g_sqlite[round] > 0 ? g_trawl[round] / g_sqlite[round] : 0.0);
  PrintEarlier();
  setup.Stop();
  shortSetup.Stop();
  std::filesystem::remove_all(g_dir);
  return 0;
}
