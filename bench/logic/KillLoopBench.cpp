// Kills the real program in the middle of search runs and counts what was lost. The built
// trawl runs unattended in batch mode (trawl --batch /U /E) over 20 searches of 5000 links
// each (nginx on 127.0.0.1) and is killed with SIGKILL at a random moment, again and again
// on the same project; after each kill trawl-db check must pass, and every search must hold
// all of its links or none (one search's links are one group), each once, and a search
// whose links were there before a kill must still have them. A last run finishes the
// project: 100 000 results, each once. Prints one line per round and a summary: kills,
// those that left a journal to roll back, then searches lost, searches partly recorded,
// duplicates and failed checks, which must all be 0.
//
// --quick runs 4 rounds (default 12). Files go to a fresh directory under TRAWL_BENCH_DIR.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RecordingProject.h"
#include "results/Recording.h"
#include "results/ResultRecord.h"
#include "results/ResultsTable.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kSearches = 20;

struct Tally {
  std::map<std::string, int> perSearch;  // links recorded per search title
  int duplicates = 0;
  int records = 0;
};

Tally Count(const bench::RecordingProject& p) {
  Tally t;
  results::ResultsTable table(p.data, p.project);
  std::set<std::string> seen;
  results::ResultRecord r;
  for (uint32_t recno = 1; results::LoadResult(recno, r, table) == 0; ++recno) {
    ++t.records;
    ++t.perSearch[r.m_szSearch];
    if (!seen.insert(r.m_szSearch + "\n" + r.LinkTitle() + "\n" + r.Url()).second) ++t.duplicates;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  const int rounds = bench::TakeQuickFlag(argc, argv, &args) ? 4 : 12;
  const std::string dir = bench::MakeBenchDir("trawl-kill-loop");
  if (dir.empty()) return 1;
  setenv("TRAWL_BIN_DIR", (bench::ExecutableDir() + "/../bin").c_str(), 0);
  bench::RecordingProject p(dir, kSearches);
  if (!p.Start()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  p.Write("KILLED");
  std::mt19937 random(22);
  std::set<std::string> complete;  // searches whose links were all there after a kill
  int rolledBack = 0, lost = 0, duplicates = 0, failedChecks = 0, partial = 0;
  for (int round = 0; round < rounds; ++round) {
    pid_t child = testsupport::StartProcess(p.Command(), dir + "/run.out", p.Environment());
    const int delayMs = 200 + static_cast<int>(random() % 2500);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const bool journal = std::filesystem::exists(p.data + "/KILLED.TJR");
    rolledBack += journal ? 1 : 0;
    testsupport::ProcessResult check =
        testsupport::RunProcess({testsupport::BinDir() + "/trawl-db", "check", p.data + "/KILLED"}, {}, 600);
    if (check.exitCode != 0) ++failedChecks;
    Tally t = Count(p);
    duplicates += t.duplicates;
    for (const std::string& search : complete)
      if (t.perSearch[search] != bench::RecordingProject::kLinks) ++lost;
    for (const auto& [search, n] : t.perSearch) {
      if (n == bench::RecordingProject::kLinks) complete.insert(search);
      if (n != bench::RecordingProject::kLinks) ++partial;
    }
    std::printf("round %2d: killed after %4d ms%s, %6d results, %zu searches whole, check %s\n", round,
                delayMs, journal ? " in a group" : "", t.records, complete.size(),
                check.exitCode == 0 ? "passes" : "FAILS");
  }
  testsupport::ProcessResult last = testsupport::RunProcess(p.Command(), p.Environment(), 3600);
  Tally t = Count(p);
  std::printf(
      "\n%d kills (%d in a group, rolled back); searches lost %d; searches partly recorded %d; duplicates "
      "%d; "
      "failed checks %d; last run exit %d with %d results (%d expected), %d duplicates\n",
      rounds, rolledBack, lost, partial, duplicates, failedChecks, last.exitCode, t.records,
      kSearches * bench::RecordingProject::kLinks, t.duplicates);
  p.Stop();
  std::filesystem::remove_all(dir);
  return lost + partial + duplicates + failedChecks + t.duplicates == 0 ? 0 : 1;
}
