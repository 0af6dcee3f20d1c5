// Engine benchmarks with the results table's schema and seven tags, each measured on
// the engine and on SQLite (same columns, the same seven indexes, the same grouping into
// transactions, SQLite's default journal and sync) doing the same work, at 10^4, 10^5 and
// 10^6 records (--quick or TRAWL_BENCH_QUICK=1: 10^4 and 10^5):
//   Record/N      record N results into an empty table, each after an identity seek
//                 (SUBJECT+SEARCH+TITLE on ALL_TAG; append when not found), one group of
//                 changes (SQLite: one transaction) for every search's 5000 links
//   Walk/N        a walk as the program walks: in TITL_TAG order (SUBJECT+TITLE), every
//                 field read through its handle, under a read hold let go and taken again
//                 every 10 ms as the window's dispatch does (SQLite: ORDER BY subject,
//                 title over its index, every column read)
//   WalkEach/N    the same walk with no hold: every call on its own
//   Scan/N        a walk in record order under one read hold (SQLite: rowid order)
//   Lookup/N      100 000 random identity seeks, as recording does (SQLite: the same
//                 SELECT by subject, search and title)
//   ReportIndex/N the report's separate index SUBJECT+TITLE FOR STAT # 'R' built over the
//                 table (SQLite: CREATE INDEX ... WHERE stat <> 'R')
//   Pack          pack of the largest table with every tenth record deleted (SQLite:
//                 delete those rows, then VACUUM)
// Every case runs three times, the engine's and SQLite's runs taking turns. After the run,
// one line per case gives each side's min-median-max seconds and the speed ratio (SQLite
// time / engine time: above 1, the engine is faster) for each pair of runs, min-median-max,
// with each side's peak resident memory. Files go to TRAWL_BENCH_DIR (default: a fresh
// directory under /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/SqliteResults.h"
#include "tools/trawl-db/ResultsSchema.h"
#include "xbase/Table.h"

namespace {

std::vector<int> g_sizes = {10000, 100000, 1000000};
// Links one search records, committed together.
constexpr int kLinksPerSearch = 5000;
// Runs of every case, each side's taking turns.
constexpr int kRuns = 3;
// Identity seeks of one Lookup run.
constexpr int kLookups = 100000;
// How long a walk holds the table between two dispatches of the window's messages.
constexpr auto kDispatchInterval = std::chrono::milliseconds(10);
std::string g_dir;

using bench::PeakRssMb;
using bench::ResetPeakRss;
using bench::Seconds;

struct Measured {
  std::vector<double> seconds;  // one per run, in the order they ran
  double peakMb = 0;
};
std::map<std::string, Measured> g_engine, g_sqlite;
std::vector<std::string> g_order;  // case names as first measured

// One result of the generated data: unique identity per index, realistic widths.
struct Result {
  std::string subject, search, title, url;
  long tagged;
  char stat, type, viewed;
};

// The result depends on i alone, so a seek can rebuild the identity of record i without keeping
// the data. For i = 1234 the subject is "Subject 34" (1234 % 50) and the search is "Search engine
// 4" (1234 / 50 = 24, 24 % 20 = 4).
Result MakeResult(int i) {
  static const char* const kWords[] = {"river", "cloud",  "engine", "garden",
                                       "orbit", "signal", "valley", "harbour"};
  Result r;
  r.subject = "Subject " + std::to_string(i % 50);
  r.search = "Search engine " + std::to_string((i / 50) % 20);
  // The unsigned product wraps modulo 2^32, which scatters neighbouring indexes, so titles do not
  // arrive in sorted order.
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  // The index itself stands in the title, which keeps identities unique whatever the words and h
  // are. For i = 1, h is 2654435761 and the title is "cloud valley 2654435761 1 about valley".
  r.title = std::string(kWords[h % 8]) + " " + kWords[(h >> 3) % 8] + " " + std::to_string(h) + " " +
            std::to_string(i) + " about " + kWords[(h >> 6) % 8];
  r.url = "http://www." + std::string(kWords[(h >> 9) % 8]) + ".example.com/pages/" +
          std::to_string(h % 100000) + "/item-" + std::to_string(i) + ".html";
  r.tagged = 1700000000L + static_cast<long>(h % 10000000);
  // Each index with i % 4 == 3 gets 'R', so of 1 000 000 records the filtered index leaves out 250
  // 000 and keeps 750 000.
  r.stat = "NMOR"[i % 4];
  r.type = (i % 3) ? 'N' : 'D';
  r.viewed = (i % 2) ? 'Y' : 'N';
  return r;
}

// The result is exactly width characters: longer text is cut, shorter text is filled with blanks.
std::string Padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The key is 240 characters in the order of ALL_TAG's expression. Without the padding the parts
// would run together and the search would not start at a fixed place. Generated titles stay well
// below 80 characters, so the cut never removes the index that makes them unique.
std::string IdentityKey(const Result& r) {
  return Padded(r.subject, 80) + Padded(r.search, 80) + Padded(r.title, 80);
}

// The path has no extension. The table lives in a .DBF and a .CDX file of this name, both of which
// EngineRecord removes before it starts.
std::string EnginePath(int n) { return g_dir + "/E" + std::to_string(n); }
std::string SqlitePath(int n) { return g_dir + "/S" + std::to_string(n) + ".db"; }

void Finish(benchmark::State& state, std::map<std::string, Measured>* into, const std::string& name,
            double seconds) {
  state.SetIterationTime(seconds);
  double peak = PeakRssMb();
  state.counters["peak_rss_MB"] = peak;
  if (g_engine.count(name) == 0 && g_sqlite.count(name) == 0) g_order.push_back(name);
  Measured& m = (*into)[name];
  m.seconds.push_back(seconds);
  m.peakMb = std::max(m.peakMb, peak);
}

#define ENGINE_OK(expr)                                         \
  do {                                                          \
    xbase::Status s_ = (expr);                                  \
    if (!s_.ok()) {                                             \
      state.SkipWithError(("engine: " + s_.message()).c_str()); \
      return;                                                   \
    }                                                           \
  } while (0)

// ---- the engine ----

// Fills the new record buffer with r, as recording a found link does.
xbase::Status AssignResult(std::vector<xbase::Field>& f, const Result& r) {
  xbase::Status s;
  // The positions follow the order of ResultsFields(), so a change to that list has to be carried
  // over here. The || chain stops at the first failed assignment, with s holding its status.
  if (!(s = f[0].AssignInt(r.tagged)).ok() || !(s = f[1].AssignInt(r.tagged)).ok() ||
      !(s = f[2].AssignInt(r.tagged)).ok() || !(s = f[3].Assign(r.subject)).ok() ||
      !(s = f[4].Assign(r.search)).ok() || !(s = f[5].Assign(r.title)).ok() ||
      !(s = f[6].Assign(r.url)).ok() || !(s = f[7].Assign(std::string(1, r.type))).ok() ||
      !(s = f[8].Assign("N")).ok() || !(s = f[9].Assign(std::string(1, r.stat))).ok() ||
      !(s = f[10].Assign(std::string(1, r.viewed))).ok() || !(s = f[11].AssignInt(0)).ok())
    return s;
  return s;
}

// Looking the fields up once per table keeps the name search out of the loops. The same objects
// serve for each record the table moves to, and they must not be used after the table is gone.
std::vector<xbase::Field> Fields(xbase::Table* table) {
  std::vector<xbase::Field> fields;
  for (const xbase::FieldDef& def : trawldb::ResultsFields()) fields.push_back(table->GetField(def.name));
  return fields;
}

void EngineRecord(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::filesystem::remove(EnginePath(n) + ".DBF");
    std::filesystem::remove(EnginePath(n) + ".CDX");
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<xbase::Table> table;
    ENGINE_OK(xbase::Table::Create(EnginePath(n), trawldb::ResultsFields(), trawldb::ResultsTags(), &table));
    std::vector<xbase::Field> f = Fields(table.get());
    ENGINE_OK(table->SelectTag(table->FindTag("ALL_TAG")));
    for (int i = 0; i < n; ++i) {
      if (i % kLinksPerSearch == 0) {
        if (i > 0) ENGINE_OK(table->CommitGroup());
        ENGINE_OK(table->BeginGroup());
      }
      Result r = MakeResult(i);
      xbase::SeekResult found;
      ENGINE_OK(table->Seek(IdentityKey(r), &found));
      if (found == xbase::SeekResult::kFound) continue;
      ENGINE_OK(table->AppendStart());
      ENGINE_OK(AssignResult(f, r));
      ENGINE_OK(table->Append());
    }
    ENGINE_OK(table->CommitGroup());
    ENGINE_OK(table->Close());
    Finish(state, &g_engine, "Record/" + std::to_string(n), Seconds(start));
  }
}

// Walk/N: the walk in TITL_TAG order as the program walks it; arg 1 set: with no hold
// (WalkEach/N); arg 2 set: in record order with no tag under one hold (Scan/N).
void EngineWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool each = state.range(1) != 0, recordOrder = state.range(2) != 0;
  for (auto _ : state) {
    std::unique_ptr<xbase::Table> table;
    ENGINE_OK(xbase::Table::Open(EnginePath(n), &table));
    std::vector<xbase::Field> f = Fields(table.get());
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    ENGINE_OK(table->SelectTag(recordOrder ? nullptr : table->FindTag("TITL_TAG")));
    if (!each) ENGINE_OK(table->HoldReading());
    auto held = std::chrono::steady_clock::now();
    ENGINE_OK(table->Top());
    long count = 0;
    size_t bytes = 0;
    while (!table->Eof()) {
      for (const xbase::Field& field : f) bytes += field.Text().size();
      ++count;
      if (!each && !recordOrder && std::chrono::steady_clock::now() - held >= kDispatchInterval) {
        // The window's messages run with the table let go of.
        table->ReleaseReading();
        ENGINE_OK(table->HoldReading());
        held = std::chrono::steady_clock::now();
      }
      bool atEnd = false;
      ENGINE_OK(table->Skip(1, &atEnd));
      if (atEnd) break;
    }
    if (!each) table->ReleaseReading();
    double seconds = Seconds(start);
    benchmark::DoNotOptimize(bytes);
    if (count != n) state.SkipWithError("engine: the walk did not visit every record");
    Finish(state, &g_engine,
           std::string(recordOrder ? "Scan/"
                       : each      ? "WalkEach/"
                                   : "Walk/") +
               std::to_string(n),
           seconds);
  }
}

void EngineLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<xbase::Table> table;
    ENGINE_OK(xbase::Table::Open(EnginePath(n), &table));
    ENGINE_OK(table->SelectTag(table->FindTag("ALL_TAG")));
    std::mt19937 random(5);
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    long hits = 0;
    for (int i = 0; i < kLookups; ++i) {
      xbase::SeekResult found;
      ENGINE_OK(table->Seek(IdentityKey(MakeResult(static_cast<int>(random() % n))), &found));
      hits += found == xbase::SeekResult::kFound;
    }
    double seconds = Seconds(start);
    if (hits != kLookups) state.SkipWithError("engine: a seek missed a record that is there");
    Finish(state, &g_engine, "Lookup/" + std::to_string(n), seconds);
  }
}

void EngineReportIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<xbase::Table> table;
    ENGINE_OK(xbase::Table::Open(EnginePath(n), &table));
    std::string path = g_dir + "/REPORT.CDX";
    std::filesystem::remove(path);
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<xbase::IndexFile> index;
    ENGINE_OK(xbase::IndexFile::Create(table.get(), path,
                                       {"NOT_R", "SUBJECT+TITLE", "STAT # 'R'", false, false}, &index));
    double seconds = Seconds(start);
    Finish(state, &g_engine, "ReportIndex/" + std::to_string(n), seconds);
  }
}

void EnginePack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<xbase::Table> table;
    ENGINE_OK(xbase::Table::Open(EnginePath(n), &table));
    for (uint32_t recno = 1; recno <= static_cast<uint32_t>(n); recno += 10) {
      ENGINE_OK(table->Go(recno));
      ENGINE_OK(table->Delete());
    }
    ENGINE_OK(table->Flush());
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    ENGINE_OK(table->Pack());
    ENGINE_OK(table->Flush());
    double seconds = Seconds(start);
    if (table->RecCount() != static_cast<uint32_t>(n - (n + 9) / 10))
      state.SkipWithError("engine: pack left the wrong number of records");
    Finish(state, &g_engine, "Pack", seconds);
  }
}

// ---- SQLite ----

class Db {
 public:
  // An error is kept in m_error and never cleared, so a failed open shows up at the first SQL_OK
  // that follows.
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) m_error = sqlite3_errmsg(m_db);
  }
  // sqlite3_close refuses while prepared statements remain, so they have to be finalized before
  // the Db goes out of scope.
  ~Db() { sqlite3_close(m_db); }
  bool Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // The text is copied before sqlite3_free releases it, and it may be null when SQLite had no
      // memory for it.
      m_error = message ? message : "sqlite error";
      sqlite3_free(message);
      return false;
    }
    return true;
  }
  // The caller owns the statement and must finalize it. On an error the result is null and m_error
  // is set.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) m_error = sqlite3_errmsg(m_db);
    return statement;
  }
  const std::string& error() const { return m_error; }
  bool ok() const { return m_error.empty(); }

 private:
  sqlite3* m_db = nullptr;
  std::string m_error;
};

// The condition is evaluated before ok(), so an error raised by an Exec inside it is already
// recorded when the message is built.
#define SQL_OK(db, cond)                                        \
  do {                                                          \
    if (!(cond) || !(db).ok()) {                                \
      state.SkipWithError(("sqlite: " + (db).error()).c_str()); \
      return;                                                   \
    }                                                           \
  } while (0)

void BindText(sqlite3_stmt* s, int column, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy. That is needed because some callers pass a
  // temporary string, which is gone before the statement is stepped.
  sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteRecord(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::filesystem::remove(SqlitePath(n));
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    {
      Db db(SqlitePath(n));
      SQL_OK(db, db.Exec(bench::kSqliteResultsSchema));
      SQL_OK(db, db.Exec("BEGIN"));
      sqlite3_stmt* find =
          db.Prepare("SELECT rowid FROM results WHERE subject = ?1 AND search = ?2 AND title = ?3");
      sqlite3_stmt* insert =
          db.Prepare("INSERT INTO results VALUES (?1, ?1, ?1, ?2, ?3, ?4, ?5, ?6, 'N', ?7, ?8, '0')");
      SQL_OK(db, find && insert);
      for (int i = 0; i < n; ++i) {
        if (i > 0 && i % kLinksPerSearch == 0) SQL_OK(db, db.Exec("COMMIT; BEGIN"));
        Result r = MakeResult(i);
        BindText(find, 1, r.subject);
        BindText(find, 2, r.search);
        BindText(find, 3, r.title);
        bool found = sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
        if (found) continue;
        sqlite3_bind_int64(insert, 1, r.tagged);
        BindText(insert, 2, r.subject);
        BindText(insert, 3, r.search);
        BindText(insert, 4, r.title);
        BindText(insert, 5, r.url);
        BindText(insert, 6, std::string(1, r.type));
        BindText(insert, 7, std::string(1, r.stat));
        BindText(insert, 8, std::string(1, r.viewed));
        if (sqlite3_step(insert) != SQLITE_DONE) {
          state.SkipWithError("sqlite: insert failed");
          return;
        }
        sqlite3_reset(insert);
      }
      sqlite3_finalize(find);
      sqlite3_finalize(insert);
      SQL_OK(db, db.Exec("COMMIT"));
    }
    Finish(state, &g_sqlite, "Record/" + std::to_string(n), Seconds(start));
  }
}

void SqliteLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Db db(SqlitePath(n));
    sqlite3_stmt* find =
        db.Prepare("SELECT rowid FROM results WHERE subject = ?1 AND search = ?2 AND title = ?3");
    SQL_OK(db, find);
    std::mt19937 random(5);
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    long hits = 0;
    for (int i = 0; i < kLookups; ++i) {
      Result r = MakeResult(static_cast<int>(random() % n));
      BindText(find, 1, r.subject);
      BindText(find, 2, r.search);
      BindText(find, 3, r.title);
      hits += sqlite3_step(find) == SQLITE_ROW;
      sqlite3_reset(find);
    }
    double seconds = Seconds(start);
    sqlite3_finalize(find);
    if (hits != kLookups) state.SkipWithError("sqlite: a seek missed");
    Finish(state, &g_sqlite, "Lookup/" + std::to_string(n), seconds);
  }
}

// Walk/N in TITL_TAG's order, or (arg 1 set) Scan/N in rowid order. WalkEach/N is beside
// the same walk.
void SqliteWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool rowOrder = state.range(1) != 0;
  for (auto _ : state) {
    Db db(SqlitePath(n));
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    // INDEXED BY makes SQLite walk titl_tag, or fail if it cannot, rather than choose to sort the
    // whole table. The single SELECT holds one read transaction throughout, which is why it also
    // serves as the partner of WalkHeld.
    sqlite3_stmt* walk =
        db.Prepare(rowOrder ? "SELECT * FROM results"
                            : "SELECT * FROM results INDEXED BY titl_tag ORDER BY subject, title");
    SQL_OK(db, walk);
    long count = 0;
    size_t bytes = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      // Asking for text converts the integer columns too, as the engine side reads all its fields
      // as text. The null test puts the returned pointer to use.
      for (int c = 0; c < 12; ++c)
        bytes +=
            static_cast<size_t>(sqlite3_column_bytes(walk, c)) + (sqlite3_column_text(walk, c) != nullptr);
      ++count;
    }
    sqlite3_finalize(walk);
    double seconds = Seconds(start);
    benchmark::DoNotOptimize(bytes);
    if (count != n) state.SkipWithError("sqlite: the walk did not visit every row");
    Finish(state, &g_sqlite, std::string(rowOrder ? "Scan/" : "Walk/") + std::to_string(n), seconds);
  }
}

// Times one statement over the table of n records, with the report's index of an earlier
// run dropped first.
void TimeSqliteStatement(benchmark::State& state, const std::string& name, const char* sql) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Db db(SqlitePath(n));
    SQL_OK(db, db.Exec("DROP INDEX IF EXISTS not_r"));
    ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    SQL_OK(db, db.Exec(sql));
    double seconds = Seconds(start);
    Finish(state, &g_sqlite, name, seconds);
  }
}

void SqliteReportIndex(benchmark::State& state) {
  TimeSqliteStatement(state, "ReportIndex/" + std::to_string(state.range(0)),
                      "CREATE INDEX not_r ON results (subject, title) WHERE stat <> 'R'");
}

void SqlitePack(benchmark::State& state) {
  // Rows were inserted into an empty table, so rowids count from 1 like record numbers. VACUUM
  // cannot run inside a transaction, hence the COMMIT before it.
  TimeSqliteStatement(state, "Pack", "BEGIN; DELETE FROM results WHERE rowid % 10 = 1; COMMIT; VACUUM;");
}

void PrintRatios() {
  std::printf("\n%-18s %24s %24s %20s %10s %10s\n", "case", "engine s", "sqlite s", "speed ratio",
              "engine MB", "sqlite MB");
  for (const std::string& name : g_order) {
    auto engine = g_engine.find(name);
    // WalkEach/N is beside SQLite's one walk of the same order.
    std::string peer = name;
    if (peer.rfind("WalkEach/", 0) == 0) peer.replace(0, 9, "Walk/");
    auto sqlite = g_sqlite.find(peer);
    if (engine == g_engine.end() || sqlite == g_sqlite.end()) continue;
    const std::vector<double>& e = engine->second.seconds;
    const std::vector<double>& q = sqlite->second.seconds;
    const std::vector<double> ratios = bench::SpeedRatios(q, e);
    std::printf("%-18s %24s %24s %20s %10.1f %10.1f\n", name.c_str(), bench::SpreadText(e, "%.3f").c_str(),
                bench::SpreadText(q, "%.3f").c_str(), bench::SpreadText(ratios, "%.2f").c_str(),
                engine->second.peakMb, sqlite->second.peakMb);
  }
}

void Register() {
  auto one = [](benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  // Each case's runs take turns: engine, SQLite, engine, SQLite ...
  auto turns = [&](const char* name, void (*engine)(benchmark::State&), void (*sqlite)(benchmark::State&),
                   std::vector<int64_t> engineArgs, std::vector<int64_t> sqliteArgs) {
    for (int run = 0; run < kRuns; ++run) {
      one(benchmark::RegisterBenchmark((std::string("Engine/") + name).c_str(), engine)->Args(engineArgs));
      one(benchmark::RegisterBenchmark((std::string("SQLite/") + name).c_str(), sqlite)->Args(sqliteArgs));
    }
  };
  for (int n : g_sizes) {
    turns("Record", EngineRecord, SqliteRecord, {n}, {n});
    turns("Walk", EngineWalk, SqliteWalk, {n, 0, 0}, {n, 0});
    for (int run = 0; run < kRuns; ++run)
      one(benchmark::RegisterBenchmark("Engine/WalkEach", EngineWalk)->Args({n, 1, 0}));
    turns("Scan", EngineWalk, SqliteWalk, {n, 0, 1}, {n, 1});
    turns("Lookup", EngineLookup, SqliteLookup, {n}, {n});
    turns("ReportIndex", EngineReportIndex, SqliteReportIndex, {n}, {n});
  }
  // Pack changes the table: once, last.
  one(benchmark::RegisterBenchmark("Engine/Pack", EnginePack)->Arg(g_sizes.back()));
  one(benchmark::RegisterBenchmark("SQLite/Pack", SqlitePack)->Arg(g_sizes.back()));
}

}  // namespace

int main(int argc, char** argv) {
  xbase::SetErrorReporter(nullptr);
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_sizes = {10000, 100000};
  bool ownDir = false;
  if (const char* dir = std::getenv("TRAWL_BENCH_DIR")) {
    g_dir = dir;
  } else {
    std::string pattern = "/tmp/trawl-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    g_dir = pattern;
    ownDir = true;
  }
  bench::RunBenchmarks(args, Register);
  PrintRatios();
  if (ownDir) {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  }
  return 0;
}
