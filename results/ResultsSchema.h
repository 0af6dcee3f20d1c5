// The results table's schema and its seven index tags, exactly as the program creates them.
// Shared by the program, trawl-db (to rebuild an unreadable index), tests and benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xbase/Table.h"

namespace results {

// Field widths that the identity of a result is cut to.
constexpr int kSubjectWidth = 80;
constexpr int kSearchWidth = 80;
constexpr int kTitleWidth = 80;
constexpr int kUrlWidth = 240;
// The bytes of the address that URL_TAG's key holds after the subject.
constexpr size_t kUrlKeyBytes = 120;

inline std::vector<xbase::FieldDef> ResultsFields() {
  return {{"DATETIME", 'N', 10, 0},
          {"MODIFIED", 'N', 10, 0},
          {"TAGGED", 'N', 10, 0},
          {"SUBJECT", 'C', kSubjectWidth, 0},
          {"SEARCH", 'C', kSearchWidth, 0},
          {"TITLE", 'C', kTitleWidth, 0},
          {"URL", 'C', kUrlWidth, 0},
          {"TYPE", 'C', 1, 0},
          {"GATHER", 'C', 1, 0},
          {"STAT", 'C', 1, 0},
          {"VIEWED", 'C', 1, 0},
          {"CRC", 'C', 10, 0}};
}

// In the order the table object keeps their handles.
inline std::vector<xbase::TagDef> ResultsTags() {
  return {{"ALL_TAG", "SUBJECT + SEARCH + TITLE", "", false, false},
          {"TITL_TAG", "SUBJECT+TITLE", "", false, false},
          {"URL_TAG", "SUBJECT+SUBSTR(URL,1," + std::to_string(kUrlKeyBytes) + ")", "", false, false},
          {"DATE_TAG", "SUBJECT+STR(TAGGED,10,0)", "", false, false},
          {"TYPE_TAG", "TYPE", "", false, false},
          {"STAT_TAG", "STAT", "", false, false},
          {"VWD_TAG", "VIEWED", "", false, false}};
}

}  // namespace results
