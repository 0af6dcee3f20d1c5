// Recording through the real program beside SQLite doing the same table work: the built
// trawl, unattended in batch mode (trawl --batch /U /E), runs 20 searches against nginx on
// 127.0.0.1, each page holding 5000 links, into an empty results table (every link New),
// then again (every link found again); SQLite makes the same identity lookups and appends
// (the same columns and seven indexes, one transaction per search's links, its default
// journal and sync). The engine side includes fetching and scanning; SQLite's only the
// table work. One line at the end gives both times and their ratio.
//
// --quick runs 4 searches. Files go to a fresh directory under TRAWL_BENCH_DIR (default
// /tmp), removed at the end.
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
#include "bench/SqliteResults.h"
#include "tests/support/TestSupport.h"

namespace {

int g_searches = 20;
std::string g_dir;
double g_trawl[2] = {0, 0}, g_sqlite[2] = {0, 0};
bench::RecordingProject* g_setup = nullptr;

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
  if (bench::TakeQuickFlag(argc, argv, &args)) g_searches = 4;
  g_dir = bench::MakeBenchDir("trawl-recording");
  if (g_dir.empty()) return 1;
  setenv("TRAWL_BIN_DIR", (bench::ExecutableDir() + "/../bin").c_str(), 0);
  bench::RecordingProject setup(g_dir, g_searches);
  g_setup = &setup;
  if (!setup.Start()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  auto one = [](benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  one(benchmark::RegisterBenchmark("Trawl/Runs", TrawlRuns));
  one(benchmark::RegisterBenchmark("SQLite/Runs", SqliteRuns));
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%d searches x %d links     %10s %10s %14s\n", g_searches, bench::RecordingProject::kLinks,
              "trawl s", "sqlite s", "trawl/sqlite");
  const char* names[2] = {"first run (all New)", "second run (all found)"};
  for (int round = 0; round < 2; ++round)
    std::printf("%-30s %10.3f %10.3f %14.2f\n", names[round], g_trawl[round], g_sqlite[round],
                g_sqlite[round] > 0 ? g_trawl[round] / g_sqlite[round] : 0.0);
  setup.Stop();
  std::filesystem::remove_all(g_dir);
  return 0;
}
