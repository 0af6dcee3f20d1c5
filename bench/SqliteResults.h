// The results table as SQLite holds it in the benchmarks that compare with it: the same
// twelve columns and, as indexes, the seven tags' expressions.
#pragma once

namespace bench {

inline constexpr const char kSqliteResultsSchema[] =
    "CREATE TABLE results (datetime INTEGER, modified INTEGER, tagged INTEGER, subject TEXT, search TEXT,"
    " title TEXT, url TEXT, type TEXT, gather TEXT, stat TEXT, viewed TEXT, crc TEXT);"
    "CREATE INDEX all_tag ON results (subject, search, title);"
    "CREATE INDEX titl_tag ON results (subject, title);"
    "CREATE INDEX url_tag ON results (subject, substr(url, 1, 120));"
    "CREATE INDEX date_tag ON results (subject, tagged);"
    "CREATE INDEX type_tag ON results (type);"
    "CREATE INDEX stat_tag ON results (stat);"
    "CREATE INDEX vwd_tag ON results (viewed);";

}  // namespace bench
