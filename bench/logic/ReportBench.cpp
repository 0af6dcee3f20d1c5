// Benchmarks of the written report over generated results tables of N results (N = 10^4,
// 10^5, 10^6) in ten subjects, statuses New, Modified and Old mixed (N N M O), every tenth
// address and every eighth title repeating an earlier one. Three rounds, each case once
// per round and the rounds one after another (ours, SQLite, ours, SQLite ...):
//   Report/N/round    WriteReport with the default layout (subject, then status; New and
//                     Modified; Duplicate URLs left out): the temporary index built, then
//                     the walk writing the page
//   Sqlite/N/round    the same page from SQLite, the same rows in a table of the same twelve
//                     columns with the seven tags' indexes: SELECT ... WHERE stat NOT IN
//                     ('O', 'R') ORDER BY subject, stat, title, rowid (no index has that
//                     order: SQLite sorts, as ours builds its order), the same headings,
//                     the report writer's own escapes and Duplicate test (WrittenTexts), and
//                     the file replaced as ours replaces it (new file, synced, renamed). Its
//                     page is checked to be the report's byte for byte
//   Library/N/round   WriteReport of a second table, every result Old, section U with Old
//                     shown: the report of an unattended run with nothing to reset
//   Program/N/round   the built trawl, `trawl --batch /U /E`, on that project (no subjects,
//                     so no searches): start, the run's report, end. Its page is checked to
//                     be Library's byte for byte
// After the run a summary gives seconds (min–median–max of the rounds), the speed ratio to
// SQLite (SQLite's time ÷ ours, per round) and the program's time ÷ the library's, and the
// peak resident memory of the Report cases. --quick (or TRAWL_BENCH_QUICK=1) stops at
// 10^5. Files go to a fresh directory under TRAWL_BENCH_DIR (default /tmp), removed at
// the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/SqliteResults.h"
#include "output/HomePage.h"
#include "output/ReportLayout.h"
#include "output/ReportWriter.h"
#include "output/WrittenTexts.h"
#include "platform/FileReplacement.h"
#include "platform/Profile.h"
#include "results/ResultsSchema.h"
#include "results/ResultsTable.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"
#include "xbase/Table.h"

namespace {

constexpr int kRounds = 3;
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

// P: the mixed statuses (Report, Sqlite); O: every result Old (Library, Program).
std::string ProjectPath(char kind, long n) { return g_dir + "/" + kind + std::to_string(n) + ".TRW"; }
std::string DataDir(char kind, long n) { return g_dir + "/" + kind + std::to_string(n) + ".DIR"; }
std::string SqlitePath(long n) { return DataDir('P', n) + "/results.sqlite"; }
std::string Home() { return g_dir + "/home"; }

std::string Fail(sqlite3* db, const char* what) {
  std::string error = std::string(what) + ": " + sqlite3_errmsg(db);
  sqlite3_close(db);
  return error;
}

// A project of kind with n results (all Old for 'O'); "" or what failed.
std::string BuildTable(char kind, long n) {
  std::error_code ec;
  std::filesystem::create_directories(DataDir(kind, n), ec);
  std::string project = "[TRAWL]\r\nVersion=1.1\r\nTitle=Bench\r\nDir=" + DataDir(kind, n) + "\r\n";
  // The unattended run: nothing before or after it, Old shown, the page to REPORT.HTM.
  if (kind == 'O')
    project += "[U]\r\nPreRunOn=0\r\nPostRunOn=0\r\nDelayOn=0\r\nOld=1\r\nHTMLOut=REPORT.HTM\r\n";
  std::ofstream(ProjectPath(kind, n), std::ios::binary) << project;
  std::unique_ptr<xbase::Table> table;
  const std::string base = results::ResultsTablePath(DataDir(kind, n), ProjectPath(kind, n));
  xbase::Status s = xbase::Table::Create(base, results::ResultsFields(), {}, &table);
  if (!s.ok()) return s.message();
  std::vector<xbase::Field> f;
  for (const xbase::FieldDef& def : results::ResultsFields()) f.push_back(table->GetField(def.name));
  for (long i = 0; i < n && s.ok(); ++i) {
    if (i % 10000 == 0 && !(s = table->BeginGroup()).ok()) break;
    const Row r = MakeRow(i);
    if (!(s = table->AppendStart()).ok()) break;
    const long time = 1700000000L + i;
    const xbase::Status assigned[] = {f[results::kDatetime].AssignInt(time),
                                      f[results::kModified].AssignInt(time),
                                      f[results::kTagged].AssignInt(time),
                                      f[results::kSubject].Assign(r.subject),
                                      f[results::kSearch].Assign("Web"),
                                      f[results::kTitle].Assign(r.title),
                                      f[results::kUrl].Assign(r.url),
                                      f[results::kType].Assign("N"),
                                      f[results::kGather].Assign("N"),
                                      f[results::kStat].Assign(std::string(1, kind == 'O' ? 'O' : r.stat)),
                                      f[results::kViewed].Assign("N"),
                                      f[results::kCrc].AssignInt(0)};
    for (const xbase::Status& a : assigned)
      if (!a.ok()) return a.message();
    s = table->Append();
    if (s.ok() && (i % 10000 == 9999 || i == n - 1)) s = table->CommitGroup();
  }
  if (!s.ok()) return s.message();
  if (!(s = table->CreateIndex(results::ResultsTags())).ok()) return s.message();
  if (!(s = table->Close()).ok()) return s.message();
  return "";
}

std::string BuildSqlite(long n) {
  sqlite3* db = nullptr;
  if (sqlite3_open(SqlitePath(n).c_str(), &db) != SQLITE_OK) return Fail(db, "sqlite open");
  const std::string schema = bench::kSqliteResultsSchema;
  const std::string table = schema.substr(0, schema.find(';') + 1);
  if (sqlite3_exec(db, (table + "BEGIN;").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(db, "sqlite schema");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO results VALUES(?,?,?,?,'Web',?,?,'N','N',?,'N','0')", -1, &insert,
                         nullptr) != SQLITE_OK)
    return Fail(db, "sqlite insert");
  for (long i = 0; i < n; ++i) {
    const Row r = MakeRow(i);
    const std::string stat(1, r.stat);
    for (int c = 1; c <= 3; ++c) sqlite3_bind_int64(insert, c, 1700000000L + i);
    sqlite3_bind_text(insert, 4, r.subject.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, r.title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, r.url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, stat.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) return Fail(db, "sqlite insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  // The indexes once the rows are in, as ours are created.
  if (sqlite3_exec(db, ("COMMIT;" + schema.substr(schema.find(';') + 1)).c_str(), nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    return Fail(db, "sqlite indexes");
  sqlite3_close(db);
  return "";
}

std::map<long, std::string> g_built;  // by size: "" or what failed

bool Ready(benchmark::State& state, long n) {
  if (!g_built.count(n)) {
    std::string error = BuildTable('P', n);
    if (error.empty()) error = BuildTable('O', n);
    if (error.empty()) error = BuildSqlite(n);
    g_built[n] = error;
  }
  if (!g_built[n].empty()) state.SkipWithError(("building: " + g_built[n]).c_str());
  return g_built[n].empty();
}

// One open results table per project, as the program keeps it.
std::map<std::string, std::unique_ptr<results::ResultsTable>> g_tables;

results::ResultsTable* TableOf(char kind, long n) {
  std::unique_ptr<results::ResultsTable>& table = g_tables[ProjectPath(kind, n)];
  if (!table) table = std::make_unique<results::ResultsTable>(DataDir(kind, n), ProjectPath(kind, n));
  return table.get();
}

// Seconds per case and size, one per round; peak memory of the Report cases.
std::map<std::string, std::map<long, std::vector<double>>> g_seconds;
std::map<long, double> g_reportRss;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Record(benchmark::State& state, const char* name, long n, double seconds) {
  state.SetIterationTime(seconds);
  g_seconds[name][n].push_back(seconds);
}

void ReportCase(benchmark::State& state, char kind, const char* name) {
  const long n = state.range(0);
  if (!Ready(state, n)) return;
  ReportRequest request;
  request.projectPath = ProjectPath(kind, n);
  request.section = kind == 'O' ? "U" : "W";
  request.title = "Bench";
  request.outputKind = kOutputHtmlFile;
  request.outputPath = DataDir(kind, n) + "/LIBRARY.HTM";
  request.table = TableOf(kind, n);
  for (auto _ : state) {
    bench::ResetPeakRss();
    auto start = std::chrono::steady_clock::now();
    const bool written = WriteReport(request);
    Record(state, name, n, bench::Seconds(start));
    if (kind == 'P') g_reportRss[n] = std::max(g_reportRss[n], bench::PeakRssMb());
    if (!written || !g_ui->messages.empty())
      state.SkipWithError(g_ui->messages.empty() ? "not written" : g_ui->MessageLines().front().c_str());
  }
}

// What a program that writes the same page from SQLite does for each line.
class SqlitePage {
 public:
  explicit SqlitePage(platform::FileReplacement& file) : m_file(file) {}
  void Put(std::string_view text) {
    m_page.append(text);
    if (m_page.size() >= platform::FileReplacement::kWriteChunk) {
      m_file.Write(m_page);
      m_page.clear();
    }
  }
  // The escapes and the Duplicate test are the report writer's own: the two programs differ
  // only in where the lines come from.
  void PutTitle(std::string_view title) { AppendReportTitle(m_page, title); }
  void PutAddress(std::string_view address) { AppendReportAddress(m_page, address); }
  void Depth(int wanted) {
    for (; m_depth < wanted; ++m_depth) Put("<UL>");
    for (; m_depth > wanted; --m_depth) Put("</UL>");
  }
  bool SeenAddress(std::string_view url) { return m_urls.Seen(url); }
  void Finish() { m_file.Write(m_page); }

 private:
  platform::FileReplacement& m_file;
  std::string m_page;
  int m_depth = 0;
  WrittenTexts m_urls;
};

void SqliteCase(benchmark::State& state) {
  const long n = state.range(0);
  if (!Ready(state, n)) return;
  sqlite3* db = nullptr;
  sqlite3_open(SqlitePath(n).c_str(), &db);
  const std::string out = DataDir('P', n) + "/SQLITE.HTM";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT subject, stat, title, url FROM results WHERE stat <> 'O' AND stat <> 'R' "
                       "ORDER BY subject, stat, title, rowid",
                       -1, &query, nullptr);
    platform::FileReplacement file(out);
    file.Open();
    SqlitePage page(file);
    page.Put("<HTML>\n<HEAD>\n<TITLE>Bench</TITLE>\n<H1><CENTER>Bench</CENTER></H1>\n</HEAD>\n<BODY>\n");
    std::string lastSubject, lastStat;
    auto text = [&](int column) {
      return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(query, column)),
                              static_cast<size_t>(sqlite3_column_bytes(query, column)));
    };
    while (sqlite3_step(query) == SQLITE_ROW) {
      const std::string_view subject = text(0), stat = text(1), title = text(2), url = text(3);
      if (page.SeenAddress(url)) continue;
      if (subject != lastSubject) {
        lastSubject = subject;
        lastStat.clear();
        page.Depth(0);
        page.Put("<H2>");
        page.PutTitle(subject);
        page.Put("</H2>");
        page.Depth(1);
      }
      if (stat != lastStat) {
        lastStat = stat;
        page.Depth(1);
        page.Put("<H3>");
        page.Put(StatusName(stat.empty() ? ' ' : stat[0]));
        page.Put("</H3>");
        page.Depth(2);
      }
      page.Put("<LI><A HREF=");
      page.PutAddress(url);
      page.Put(">");
      page.PutTitle(title);
      page.Put("</A></LI>\n");
    }
    page.Depth(0);
    page.Put("<HR>");
    page.Put(kReportCreditLine);
    page.Put("</BODY>\n</HTML>\n");
    page.Finish();
    sqlite3_finalize(query);
    const bool written = file.Commit();
    Record(state, "Sqlite", n, bench::Seconds(start));
    if (!written) state.SkipWithError(("SQLite page: " + file.Error()).c_str());
  }
  sqlite3_close(db);
  if (ReadAll(out) != ReadAll(DataDir('P', n) + "/LIBRARY.HTM"))
    state.SkipWithError("the SQLite page differs from the report");
}

void ProgramCase(benchmark::State& state) {
  const long n = state.range(0);
  if (!Ready(state, n)) return;
  // The program opens the table itself; ours lets go of it meanwhile.
  g_tables.erase(ProjectPath('O', n));
  const std::vector<std::string> command{testsupport::BinDir() + "/trawl", "--batch", "/U", "/E",
                                         ProjectPath('O', n)};
  const std::vector<std::string> environment{"TRAWL_HOME=" + Home(),
                                             "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const testsupport::ProcessResult r = testsupport::RunProcess(command, environment, 3600);
    Record(state, "Program", n, bench::Seconds(start));
    if (r.exitCode != 0 || !r.err.empty())
      state.SkipWithError(("trawl: exit " + std::to_string(r.exitCode) + " " + r.err).c_str());
  }
  if (ReadAll(DataDir('O', n) + "/REPORT.HTM") != ReadAll(DataDir('O', n) + "/LIBRARY.HTM"))
    state.SkipWithError("the program's page differs from the library's");
}

void Register() {
  auto add = [](const char* name, void (*run)(benchmark::State&), long n, int round) {
    benchmark::RegisterBenchmark(name, run)
        ->Args({n, round})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  };
  for (long n : g_sizes)
    for (int round = 1; round <= kRounds; ++round) {
      add(
          "Report", [](benchmark::State& s) { ReportCase(s, 'P', "Report"); }, n, round);
      add("Sqlite", SqliteCase, n, round);
      add(
          "Library", [](benchmark::State& s) { ReportCase(s, 'O', "Library"); }, n, round);
      add("Program", ProgramCase, n, round);
    }
}

void PrintSpread(const char* label, const std::vector<double>& values, const char* format) {
  if (values.empty()) return;
  std::printf("  %-26s%s\n", label, bench::SpreadText(values, format).c_str());
}

void PrintSummary() {
  std::printf("\nReport writes, min–median–max of %d rounds\n", kRounds);
  for (long n : g_sizes) {
    std::printf(" n=%ld\n", n);
    for (const char* name : {"Report", "Sqlite", "Library", "Program"})
      PrintSpread((std::string(name) + " seconds").c_str(), g_seconds[name][n], "%.3f");
    PrintSpread("speed ours ÷ SQLite", bench::SpeedRatios(g_seconds["Sqlite"][n], g_seconds["Report"][n]),
                "%.2f");
    PrintSpread("program ÷ library time",
                bench::SpeedRatios(g_seconds["Program"][n], g_seconds["Library"][n]), "%.2f");
    std::printf("  %-26s%.0f MB\n", "Report peak resident", g_reportRss[n]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) g_sizes = {10000, 100000};
  g_dir = bench::MakeBenchDir("trawl-report-bench");
  if (g_dir.empty()) return 1;
  setenv("TRAWL_BIN_DIR", (bench::ExecutableDir() + "/../bin").c_str(), 0);
  // The program's settings file: installed before, so it starts without its first-run dialog.
  if (!platform::WriteProfileString(Home() + "/trawl.INI", "trawl", "Install", "1700000000")) return 1;
  g_ui = std::make_unique<testsupport::ScriptedInteraction>();
  results::InitEngine();
  bench::RunBenchmarks(args, Register);
  g_tables.clear();
  g_ui.reset();
  PrintSummary();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
