// Shared by the trawl-db, interop, crash and damage tests: building results tables with
// known contents, running the built trawl-db, and finding the genuine sample files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/trawl-db/ResultsSchema.h"
#include "xbase/Status.h"
#include "xbase/Table.h"

namespace tooltest {

// text cut or padded with blanks to width bytes, as a character field holds it in a key.
inline std::string Padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// One result as the tests write it; the strings are the trimmed field texts.
struct Row {
  std::string subject, search, title, url;
  long tagged = 0;
  char type = 'N', stat = 'N', viewed = 'N';
  bool deleted = false;
};

// count results with a fixed seed: a few subjects (some filling all 80 bytes, so ALL_TAG
// keys use their whole 240 bytes), repeated subject/search pairs, titles of every length,
// and every deleteEvery-th record deleted (0: none).
inline std::vector<Row> MakeRows(int count, int deleteEvery, uint32_t seed = 7) {
  std::mt19937 random(seed);
  const std::vector<std::string> subjects = {"Astronomy", "Birds of Europe",          std::string(80, 'S'),
                                             "Cars",      std::string(79, 'x') + "y", "Zebra fish"};
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    Row row;
    row.subject = subjects[random() % subjects.size()];
    row.search = "Search " + std::to_string(random() % 9);
    int titleLength = static_cast<int>(random() % 81);
    for (int j = 0; j < titleLength; ++j) row.title.push_back(static_cast<char>('a' + random() % 26));
    if (i % 11 == 3) row.title = std::string(80, 'T');
    // Repeated titles: equal keys must come out in record order.
    if (i % 13 == 5 && !rows.empty()) row.title = rows[random() % rows.size()].title;
    row.url = "http://example.com/" + std::to_string(i) + "/" + std::string(random() % 200, 'u');
    row.tagged = 1700000000L + static_cast<long>(random() % 100000000);
    row.type = (i % 3 == 0) ? 'D' : 'N';
    row.stat = "NMOR"[random() % 4];
    row.viewed = (i % 2) ? 'Y' : 'N';
    row.deleted = deleteEvery > 0 && i % deleteEvery == deleteEvery - 1;
    rows.push_back(row);
  }
  return rows;
}

// Fills the current (new) record buffer with row.
inline xbase::Status AssignRow(xbase::Table* table, const Row& row) {
  auto set = [&](const char* name, const std::string& text) { return table->GetField(name).Assign(text); };
  xbase::Status s;
  if (!(s = table->GetField("DATETIME").AssignInt(row.tagged - 5)).ok()) return s;
  if (!(s = table->GetField("MODIFIED").AssignInt(row.tagged - 5)).ok()) return s;
  if (!(s = table->GetField("TAGGED").AssignInt(row.tagged)).ok()) return s;
  if (!(s = set("SUBJECT", row.subject)).ok()) return s;
  if (!(s = set("SEARCH", row.search)).ok()) return s;
  if (!(s = set("TITLE", row.title)).ok()) return s;
  if (!(s = set("URL", row.url)).ok()) return s;
  if (!(s = set("TYPE", std::string(1, row.type))).ok()) return s;
  if (!(s = set("GATHER", "N")).ok()) return s;
  if (!(s = set("STAT", std::string(1, row.stat))).ok()) return s;
  if (!(s = set("VIEWED", std::string(1, row.viewed))).ok()) return s;
  return table->GetField("CRC").Assign("         0");
}

// Creates basePath as a results table holding rows (deleted ones marked). Returns the
// first failure.
inline xbase::Status CreateResultsTable(const std::string& basePath, const std::vector<Row>& rows) {
  std::unique_ptr<xbase::Table> table;
  xbase::Status s = xbase::Table::Create(basePath, trawldb::ResultsFields(), trawldb::ResultsTags(), &table);
  if (!s.ok()) return s;
  for (const Row& row : rows) {
    if (!(s = table->AppendStart()).ok()) return s;
    if (!(s = AssignRow(table.get(), row)).ok()) return s;
    if (!(s = table->Append()).ok()) return s;
    if (row.deleted && !(s = table->Delete()).ok()) return s;
  }
  return table->Close();
}

inline testsupport::ProcessResult RunTrawlDb(const std::vector<std::string>& args, int timeoutSeconds = 60) {
  std::vector<std::string> argv = {testsupport::BinDir() + "/trawl-db"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProcess(argv, {}, timeoutSeconds);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

// The record numbers of a trawl-db dump, in the order printed (header line skipped).
inline std::vector<uint32_t> DumpRecordNumbers(const std::string& dumpOutput) {
  std::vector<uint32_t> numbers;
  std::vector<std::string> lines = Lines(dumpOutput);
  for (size_t i = 1; i < lines.size(); ++i) numbers.push_back(static_cast<uint32_t>(std::stoul(lines[i])));
  return numbers;
}

// The folder holding the genuine sample tables (foxpro2-rooms/, codebase-examples/, ...):
// the repository's copy when present, else the shared one.
inline std::string FixtureRoot() {
  std::string inRepo = testsupport::SourceDir() + "/tests/xbase/fixtures";
  if (testsupport::Exists(inRepo + "/foxpro2-rooms/rooms.dbf")) return inRepo;
  const char* shared = std::getenv("TRAWL_SHARED_DIR");
  return std::string(shared ? shared : "../shared") + "/fixtures/xbase";
}

// Copies one fixture file into dir, writable (the originals may be read-only).
inline std::string CopyFixture(const std::string& relative, const std::string& dir) {
  std::filesystem::path from = std::filesystem::path(FixtureRoot()) / relative;
  std::filesystem::path to = std::filesystem::path(dir) / from.filename();
  testsupport::WriteFile(to.string(), testsupport::ReadFile(from.string()));
  chmod(to.c_str(), 0644);
  return to.string();
}

inline bool HaveProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace tooltest
