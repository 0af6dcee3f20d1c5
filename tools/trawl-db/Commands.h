// The five trawl-db commands over one table: each opens the table, does its work, prints
// its result to out and its complaints to err, and returns the process exit status.
#pragma once

#include <cstdio>
#include <string>

namespace trawldb {

constexpr int kExitOk = 0;      // the command did what was asked (check: every tag agrees)
constexpr int kExitFailed = 1;  // a file could not be opened, read or written, or check disagreed
constexpr int kExitUsage = 2;   // the command line was not understood

// basePath is the table's path without the .DBF extension.
// Prints a header line naming the columns, then one tab-separated line per record: record
// number, "*" when deleted (else nothing), every field. Character fields lose their
// trailing blanks, other fields their blanks on both sides; a tab, line break or backslash
// inside a value is written as \t, \n, \r or \\ so that every record stays one line. With
// tagName not empty, walks that tag's order and prints only the records it holds.
int Dump(const std::string& basePath, const std::string& tagName, std::FILE* out, std::FILE* err);

// Prints one line per tag of the production index: name, key expression, filter, key
// length, key count and the options (unique, descending).
int Tags(const std::string& basePath, std::FILE* out, std::FILE* err);

// Verifies every tag against the table; the first disagreement is printed and gives
// kExitFailed.
int Check(const std::string& basePath, std::FILE* out, std::FILE* err);

// Rebuilds every tag, after setting right a header that disagrees with the files
// (Table::RepairHeader). When the index cannot be read at all but the table can, and the
// table is a results table, rebuilds the results table's seven tags.
int Reindex(const std::string& basePath, std::FILE* out, std::FILE* err);

// Removes the deleted records and rebuilds every tag.
int Pack(const std::string& basePath, std::FILE* out, std::FILE* err);

}  // namespace trawldb
