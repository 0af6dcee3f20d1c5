// The records of the results table that hold one code in a one-character field (STAT 'N',
// TYPE 'D' ...), found through the tag whose key is that field (STAT_TAG, TYPE_TAG,
// VWD_TAG), so that a walk for them reads no other record. The walk goes in rounds: window
// messages run, or records are changed, between two of them.
#pragma once

#include <cstdint>
#include <vector>

#include "results/ResultsTable.h"

namespace results {

// The tag whose key is exactly the field (STAT_TAG over STAT, VWD_TAG over VIEWED,
// TYPE_TAG over TYPE), or null when the table has none: its entries of one code are the
// records holding that code, in record order.
xbase::Tag* TagOverField(ResultsTable& table, ResultField field);

// The entries of the code in the tag over the field, in record order; without such a tag,
// every record in record order (Holds then tells which hold the code). Between two
// rounds the records may have been changed: a round goes on from the last entry visited
// while it still holds the code, or else from the code's first entry, and a record visited
// before is never visited again.
class CodeWalk {
 public:
  CodeWalk(ResultsTable& table, ResultField field, char code);

  // Moves to the first record not yet visited: false when none is left, or the engine
  // failed (*status says so). Also begins the walk.
  bool Resume(xbase::Status* status);
  // Whether the current record holds the code.
  bool Holds();
  // With the tag over the field: the records holding the code that the walk has not yet
  // visited, read from the tag alone (no record is read), in record order; empty when none
  // is left. False without such a tag (the walk then goes record by record), or when the
  // engine failed (*status says so). Each is then visited with Go and Visited.
  bool Pending(std::vector<uint32_t>* records, xbase::Status* status);
  // Notes the current record visited.
  void Visited() { m_last = m_data.RecNo(); }
  // The next record: false past the code's last one, or when the engine failed.
  bool Next(xbase::Status* status);

 private:
  ResultsTable& m_table;
  xbase::Table& m_data;
  xbase::Tag* m_tag;
  ResultField m_field;
  char m_code;
  uint32_t m_last = 0;  // the record visited last
};

}  // namespace results
