// Generated projects for the benchmarks of the results database: one subject "Java"
// (searches Web, News, Blogs) holding n results, all status 'N' (and tables of such
// results of another subject or status, for the runs that find them there). Half the titles come in
// pairs where one begins the other ("River Cloud 7" and "River Cloud 7 Tools and
// Resources"; in some pairs the short one differs in letter case, so that Duplicate Titles
// has lines to drop in title order) and every tenth record repeats the address of an
// earlier one. The table is built with the engine (records appended without an index,
// then the seven tags created at once).
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "results/ResultsSchema.h"
#include "results/ResultsTable.h"
#include "xbase/Table.h"

namespace bench {

inline constexpr const char* kSubject = "Java";
inline constexpr const char* kSearches[] = {"Web", "News", "Blogs"};

struct Row {
  std::string search, title, url;
  long time;
};

inline const char* const kWords[] = {"River", "Cloud",  "Engine", "Garden",
                                     "Orbit", "Signal", "Valley", "Harbour"};
inline const char* const kHosts[] = {"river", "cloud",  "engine", "garden",
                                     "orbit", "signal", "valley", "harbour"};

inline std::string UrlOf(long u) {
  const uint32_t h = static_cast<uint32_t>(u) * 2654435761u;
  return "http://www." + std::string(kHosts[(h >> 9) % 8]) + ".example.com/" + std::to_string(h % 1000) +
         "/page-" + std::to_string(u) + ".html";
}

// Result i of a generated table. Titles are unique; i and i + 1 (i even) form a pair in
// which the even one's title begins the odd one's.
inline Row MakeRow(long i) {
  const long k = i / 2;
  const uint32_t h = static_cast<uint32_t>(k) * 2654435761u;
  std::string base = std::string(kWords[h % 8]) + " " + kWords[(h >> 3) % 8] + " " + std::to_string(k);
  Row r;
  if (i % 2 == 0) {
    r.title = base;
    // In title order the longer title of this pair comes first ('R' sorts before 'r').
    if (k % 4 == 1) r.title[0] = static_cast<char>(r.title[0] - 'A' + 'a');
  } else {
    r.title = base + " Tools and Resources";
  }
  r.search = kSearches[i % 3];
  r.url = UrlOf(i % 10 == 9 ? i - 7 : i);
  r.time = 1700000000L + i;
  return r;
}

inline std::string ResultsProjectPath(const std::string& dir) { return dir + "/BENCH.TRW"; }
inline std::string ResultsDataDir(const std::string& dir) { return dir + "/BENCH.DIR"; }

inline bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Builds the results table base (.DBF and .CDX, replaced when there) with n rows of
// subject, every status stat. "" on success, else what failed.
inline std::string BuildResultsTable(const std::string& base, long n, const std::string& subject = kSubject,
                                     char stat = 'N') {
  std::error_code ec;
  std::filesystem::remove(base + ".DBF", ec);
  std::filesystem::remove(base + ".CDX", ec);
  std::unique_ptr<xbase::Table> table;
  xbase::Status s = xbase::Table::Create(base, results::ResultsFields(), {}, &table);
  if (!s.ok()) return s.message();
  std::vector<xbase::Field> f;
  for (const xbase::FieldDef& def : results::ResultsFields()) f.push_back(table->GetField(def.name));
  const std::string statText(1, stat);
  // Appended in groups: a change outside one is committed (and synced) on its own.
  constexpr long kGroup = 20000;
  for (long i = 0; i < n; ++i) {
    if (i % kGroup == 0) {
      if (i > 0 && !(s = table->CommitGroup()).ok()) return s.message();
      if (!(s = table->BeginGroup()).ok()) return s.message();
    }
    const Row r = MakeRow(i);
    if (!(s = table->AppendStart()).ok()) return s.message();
    const xbase::Status assigned[] = {
        f[results::kDatetime].AssignInt(r.time), f[results::kModified].AssignInt(r.time),
        f[results::kTagged].AssignInt(r.time),   f[results::kSubject].Assign(subject),
        f[results::kSearch].Assign(r.search),    f[results::kTitle].Assign(r.title),
        f[results::kUrl].Assign(r.url),          f[results::kType].Assign("N"),
        f[results::kGather].Assign("N"),         f[results::kStat].Assign(statText),
        f[results::kViewed].Assign("N"),         f[results::kCrc].AssignInt(0)};
    for (const xbase::Status& a : assigned)
      if (!a.ok()) return a.message();
    if (!(s = table->Append()).ok()) return s.message();
  }
  if (table->InGroup() && !(s = table->CommitGroup()).ok()) return s.message();
  if (!(s = table->CreateIndex(results::ResultsTags())).ok()) return s.message();
  if (!(s = table->Close()).ok()) return s.message();
  return "";
}

// Writes the project file and the subject file in dir, and builds the results table with
// n rows. "" on success, else what failed.
inline std::string BuildResultsProject(const std::string& dir, long n) {
  const std::string dataDir = ResultsDataDir(dir), project = ResultsProjectPath(dir);
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) return "cannot create " + dataDir + ": " + ec.message();
  if (!WriteText(project, "[TRAWL]\r\nVersion=1.1\r\nTitle=Bench\r\nDir=" + dataDir + "\r\n"))
    return "cannot write " + project;
  std::string subject = "[Header]\r\nTitle=" + std::string(kSubject) + "\r\n";
  for (int s = 0; s < 3; ++s)
    subject += "[" + std::to_string(s + 1) + "]\r\nTitle=" + kSearches[s] + "\r\nServer=127.0.0.1\r\n";
  if (!WriteText(dataDir + "/JAVA.TPK", subject)) return "cannot write the subject file";
  return BuildResultsTable(results::ResultsTablePath(dataDir, project), n);
}

}  // namespace bench
