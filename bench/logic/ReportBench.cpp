// Benchmarks of the written report over generated results tables of N results (N = 10^4,
// 10^5, 10^6) in ten subjects, statuses New, Modified and Old mixed, every tenth address
// and every eighth title repeating an earlier one:
//   Report/N           WriteReport with the default layout (subject, then status; New and
//                      Modified; Duplicate URLs left out): the temporary index built over
//                      the whole table, then the walk writing the page
//   ReportBothDups/N   the same with Duplicate Titles left out as well
//   Sqlite/N           the same lines written from SQLite: the same rows in a table with an
//                      index on (subject, stat, title), SELECT ... WHERE stat NOT IN ('O',
//                      'R') ORDER BY subject, stat, title, and the same page writing (headings,
//                      the hashed duplicate tests, the escapes); its output is checked to be
//                      the report's byte for byte
//   SqliteBothDups/N   the same with both duplicate tests
// After the run a summary gives seconds per write, the growth per tenfold, and the ratio to
// the SQLite query. --quick (or TRAWL_BENCH_QUICK=1) stops at 10^5. Files go to a fresh
// directory under TRAWL_BENCH_DIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BenchSupport.h"
#include "output/HomePage.h"
#include "output/ReportLayout.h"
#include "output/ReportWriter.h"
#include "platform/Profile.h"
#include "results/ResultsSchema.h"
#include "results/ResultsTable.h"
#include "tests/support/ScriptedInteraction.h"
#include "xbase/Table.h"

namespace {

std::vector<long> g_sizes = {10000, 100000, 1000000};
std::string g_dir;
std::unique_ptr<testsupport::ScriptedInteraction> g_ui;

struct Row {
  std::string subject, title, url;
  char stat;
};

Row MakeRow(long i) {
  static const char* const kWords[] = {"River", "Cloud",  "Engine", "Garden",
                                       "Orbit", "Signal", "Valley", "Harbour"};
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  Row r;
  r.subject = std::string("Subject ") + static_cast<char>('A' + h % 10);
  const long titleOf = i % 8 == 7 ? i - 5 : i;
  r.title = std::string(kWords[(h >> 4) % 8]) + " " + kWords[(h >> 8) % 8] + " " + std::to_string(titleOf);
  const long urlOf = i % 10 == 9 ? i - 7 : i;
  r.url =
      "http://www." + std::string(kWords[(h >> 12) % 8]) + ".example.com/" + std::to_string(urlOf) + ".html";
  r.stat = "NNMO"[(h >> 16) % 4];
  return r;
}

std::string ProjectPath(long n) { return g_dir + "/P" + std::to_string(n) + ".TRW"; }
std::string DataDir(long n) { return g_dir + "/P" + std::to_string(n) + ".DIR"; }

// The project of size n with its results table and an SQLite copy of the same rows; "" or
// what failed.
std::string Build(long n) {
  std::error_code ec;
  std::filesystem::create_directories(DataDir(n), ec);
  std::ofstream(ProjectPath(n), std::ios::binary)
      << "[TRAWL]\r\nVersion=1.1\r\nTitle=Bench\r\nDir=" << DataDir(n) << "\r\n";
  std::unique_ptr<xbase::Table> table;
  const std::string base = results::ResultsTablePath(DataDir(n), ProjectPath(n));
  xbase::Status s = xbase::Table::Create(base, results::ResultsFields(), {}, &table);
  if (!s.ok()) return s.message();
  std::vector<xbase::Field> f;
  for (const xbase::FieldDef& def : results::ResultsFields()) f.push_back(table->GetField(def.name));

  sqlite3* db = nullptr;
  if (sqlite3_open((DataDir(n) + "/results.sqlite").c_str(), &db) != SQLITE_OK) return "sqlite open";
  sqlite3_exec(db,
               "CREATE TABLE results(subject TEXT, stat TEXT, title TEXT, url TEXT, deleted INT);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO results VALUES(?,?,?,?,0)", -1, &insert, nullptr);
  for (long i = 0; i < n; ++i) {
    const Row r = MakeRow(i);
    if (!(s = table->AppendStart()).ok()) return s.message();
    (void)f[results::kTagged].AssignInt(1700000000L + i);
    (void)f[results::kSubject].Assign(r.subject);
    (void)f[results::kSearch].Assign("Web");
    (void)f[results::kTitle].Assign(r.title);
    (void)f[results::kUrl].Assign(r.url);
    (void)f[results::kType].Assign("N");
    (void)f[results::kStat].Assign(std::string(1, r.stat));
    (void)f[results::kViewed].Assign("N");
    if (!(s = table->Append()).ok()) return s.message();
    const std::string stat(1, r.stat);
    sqlite3_bind_text(insert, 1, r.subject.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, stat.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, r.title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, r.url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT; CREATE INDEX report ON results(subject, stat, title);", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  if (!(s = table->CreateIndex(results::ResultsTags())).ok()) return s.message();
  if (!(s = table->Close()).ok()) return s.message();
  return "";
}

struct Open {
  long n = 0;
  std::unique_ptr<results::ResultsTable> table;
};
Open g_open;

results::ResultsTable* TableFor(benchmark::State& state, long n) {
  if (g_open.n == n) return g_open.table.get();
  g_open = Open();
  if (!std::filesystem::exists(DataDir(n))) {
    if (const std::string error = Build(n); !error.empty()) {
      state.SkipWithError(("building: " + error).c_str());
      return nullptr;
    }
  }
  g_open.table = std::make_unique<results::ResultsTable>(DataDir(n), ProjectPath(n));
  g_open.n = n;
  return g_open.table.get();
}

void SetDuplicates(long n, bool titles) {
  platform::WriteProfileString(ProjectPath(n), "W", "ExDupTitles", titles ? "1" : "0");
}

// Seconds by case name and size.
std::map<std::string, std::map<long, double>> g_seconds;

void ReportCase(benchmark::State& state, bool bothDups) {
  const long n = state.range(0);
  results::ResultsTable* table = TableFor(state, n);
  if (!table) return;
  SetDuplicates(n, bothDups);
  ReportRequest request;
  request.projectPath = ProjectPath(n);
  request.section = "W";
  request.title = "Bench";
  request.outputKind = kOutputHtmlFile;
  request.outputPath = DataDir(n) + (bothDups ? "/BOTH.HTM" : "/REPORT.HTM");
  request.table = table;
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    WriteReport(request);
    const double seconds = bench::Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (!g_ui->messages.empty()) state.SkipWithError(g_ui->MessageLines().front().c_str());
  g_seconds[bothDups ? "ReportBothDups" : "Report"][n] = total / static_cast<double>(state.iterations());
}

// The report's page written from SQLite rows, as WriteReport writes it with the default
// grouping (an H2 per subject, an H3 per status).
void SqliteCase(benchmark::State& state, bool bothDups) {
  const long n = state.range(0);
  if (!TableFor(state, n)) return;
  sqlite3* db = nullptr;
  sqlite3_open((DataDir(n) + "/results.sqlite").c_str(), &db);
  const std::string out = DataDir(n) + (bothDups ? "/SQLBOTH.HTM" : "/SQL.HTM");
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT subject, stat, title, url FROM results INDEXED BY report "
        "WHERE stat <> 'O' AND stat <> 'R' AND deleted = 0 ORDER BY subject, stat, title, rowid",
        -1, &query, nullptr);
    std::string page =
        "<HTML>\n<HEAD>\n<TITLE>Bench</TITLE>\n<H1><CENTER>Bench</CENTER></H1>\n</HEAD>\n<BODY>\n";
    std::FILE* file = std::fopen(out.c_str(), "wb");
    std::unordered_set<std::string> titles, urls;
    std::string lastSubject, lastStat;
    int depth = 0;
    auto to = [&](int wanted) {
      for (; depth < wanted; ++depth) page += "<UL>";
      for (; depth > wanted; --depth) page += "</UL>";
    };
    while (sqlite3_step(query) == SQLITE_ROW) {
      const std::string subject = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      const std::string stat = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
      const std::string title = reinterpret_cast<const char*>(sqlite3_column_text(query, 2));
      const std::string url = reinterpret_cast<const char*>(sqlite3_column_text(query, 3));
      if (bothDups && !titles.insert(title).second) continue;
      if (!urls.insert(url).second) continue;
      if (subject != lastSubject) {
        lastSubject = subject;
        lastStat.clear();
        to(0);
        page += "<H2>" + subject + "</H2>";
        to(1);
      }
      if (stat != lastStat) {
        lastStat = stat;
        to(1);
        page += std::string("<H3>") + StatusName(stat[0]) + "</H3>";
        to(2);
      }
      page += "<LI><A HREF=" + EscapeReportAddress(url) + ">" + EscapeReportTitle(title) + "</A></LI>\n";
      if (page.size() >= 65536) {
        std::fwrite(page.data(), 1, page.size(), file);
        page.clear();
      }
    }
    to(0);
    page += std::string("<HR>") + kReportCreditLine + "</BODY>\n</HTML>\n";
    std::fwrite(page.data(), 1, page.size(), file);
    std::fclose(file);
    sqlite3_finalize(query);
    const double seconds = bench::Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  sqlite3_close(db);
  g_seconds[bothDups ? "SqliteBothDups" : "Sqlite"][n] = total / static_cast<double>(state.iterations());
  const std::string report = DataDir(n) + (bothDups ? "/BOTH.HTM" : "/REPORT.HTM");
  std::ifstream a(report, std::ios::binary), b(out, std::ios::binary);
  const std::string ours((std::istreambuf_iterator<char>(a)), {}),
      theirs((std::istreambuf_iterator<char>(b)), {});
  if (ours != theirs) state.SkipWithError("the SQLite page differs from the report");
}

void Register() {
  for (long n : g_sizes) {
    for (bool both : {false, true}) {
      benchmark::RegisterBenchmark(both ? "ReportBothDups" : "Report",
                                   [both](benchmark::State& s) { ReportCase(s, both); })
          ->Arg(n)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(n >= 1000000 ? 1 : 3);
      benchmark::RegisterBenchmark(both ? "SqliteBothDups" : "Sqlite",
                                   [both](benchmark::State& s) { SqliteCase(s, both); })
          ->Arg(n)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(n >= 1000000 ? 1 : 3);
    }
  }
}

void PrintSummary() {
  std::printf("\nReport writes (seconds per write; growth per tenfold; ratio to SQLite)\n");
  for (const char* name : {"Report", "ReportBothDups"}) {
    const std::string sqlite = std::string(name) == "Report" ? "Sqlite" : "SqliteBothDups";
    double previous = 0;
    for (const auto& [n, seconds] : g_seconds[name]) {
      const double other = g_seconds[sqlite][n];
      std::printf("  %-15s n=%-8ld %8.3f s", name, n, seconds);
      if (previous > 0) std::printf("  x%.1f", seconds / previous);
      if (other > 0) std::printf("  (SQLite %.3f s, ratio %.2f)", other, seconds / other);
      std::printf("\n");
      previous = seconds;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_sizes = {10000, 100000};
  g_dir = bench::MakeBenchDir("trawl-report-bench");
  if (g_dir.empty()) return 1;
  g_ui = std::make_unique<testsupport::ScriptedInteraction>();
  results::InitEngine();
  bench::RunBenchmarks(args, Register);
  g_open = Open();
  g_ui.reset();
  PrintSummary();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
