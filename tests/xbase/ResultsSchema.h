// The results table's schema and seven tags, shared by the engine's tests.
#pragma once

#include <vector>

#include "xbase/Table.h"

namespace xbasetest {

inline std::vector<xbase::FieldDef> ResultsFields() {
  return {{"DATETIME", 'N', 10, 0}, {"MODIFIED", 'N', 10, 0}, {"TAGGED", 'N', 10, 0}, {"SUBJECT", 'C', 80, 0},
          {"SEARCH", 'C', 80, 0},   {"TITLE", 'C', 80, 0},    {"URL", 'C', 240, 0},   {"TYPE", 'C', 1, 0},
          {"GATHER", 'C', 1, 0},    {"STAT", 'C', 1, 0},      {"VIEWED", 'C', 1, 0},  {"CRC", 'C', 10, 0}};
}

inline std::vector<xbase::TagDef> ResultsTags() {
  return {{"ALL_TAG", "SUBJECT + SEARCH + TITLE", "", false, false},
          {"TITL_TAG", "SUBJECT+TITLE", "", false, false},
          {"URL_TAG", "SUBJECT+SUBSTR(URL,1,120)", "", false, false},
          {"DATE_TAG", "SUBJECT+STR(TAGGED,10,0)", "", false, false},
          {"TYPE_TAG", "TYPE", "", false, false},
          {"STAT_TAG", "STAT", "", false, false},
          {"VWD_TAG", "VIEWED", "", false, false}};
}

}  // namespace xbasetest
