// Recording results: a link found on a result page, imported or added by hand goes through
// RecordResult, which appends a new record or, for a known result, only refreshes its
// TAGGED time. A result is known when a record (deleted ones included) holds the same
// subject, search, title and address, each cut to its field's width and compared byte by
// byte after trailing blanks are removed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/ResultRecord.h"
#include "results/ResultsTable.h"

class CSearch;

namespace results {

// text without leading and trailing blanks, tabs, CR and LF.
std::string TrimBlanks(std::string_view text);

// Records a link found by search in table: title and address trimmed (TrimBlanks), status
// 'R' when rejected. True when it was appended as a New result. When the table fails (a
// full disk), *failed (when given) gets the failure, which the engine has told already.
bool RecordFoundLink(ResultsTable& table, CSearch& search, const std::string& title, const std::string& url,
                     bool rejected, xbase::Status* failed = nullptr);

// Appends record, or refreshes TAGGED of the known record, the lookup and the change in one
// group. Returns 0, or -1 when the table failed (the engine has told why).
int RecordResult(const ResultRecord& record, ResultsTable& table);
// The record number of the known record, 0 when none matches. When found, the table is left
// on that record.
uint32_t FindResult(const ResultRecord& record, ResultsTable& table);
// The live records of the current record's subject with its address, itself among them, in
// the address order (URL_TAG: the subject, then the address's first bytes). Moves the
// record pointer; only the current record when the table has no such tag.
std::vector<uint32_t> RecordsWithItsAddress(ResultsTable& table);
// Copies record number recno into record (made empty first, m_pSearch null). Returns 0,
// or -1 when the table has no such record.
int LoadResult(uint32_t recno, ResultRecord& record, ResultsTable& table);
// Assigns all twelve fields of record number recno from record, as one change. Returns 0,
// or -1 when the table has no such record or failed.
int SaveResult(uint32_t recno, const ResultRecord& record, ResultsTable& table);

}  // namespace results
