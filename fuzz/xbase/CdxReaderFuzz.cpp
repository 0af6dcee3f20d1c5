// Fuzz target: arbitrary bytes as the compound index of a fixed small valid table. Opens
// the pair, walks every tag both ways, seeks, and checks the index against the table.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/xbase/FuzzScratch.h"
#include "xbase/Table.h"

namespace {

// The table every input is paired with: two fields, twenty records, built once per
// process by the engine (so its header carries the production-index flag). Its tags are
// those of the saved seed indexes.
const std::string& SeedTable() {
  static const std::string bytes = [] {
    const std::string base = fuzzxbase::ScratchDir() + "/SEED";
    std::unique_ptr<xbase::Table> table;
    if (!xbase::Table::Create(base, {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}},
                              {{"NAME_TAG", "NAME", "", false, false},
                               {"N_TAG", "N", "", false, false},
                               {"SOME_TAG", "NAME+STR(N,5,0)", "NAME # 'B'", false, false}},
                              &table)
             .ok())
      std::abort();
    for (int i = 0; i < 20; ++i) {
      if (!table->AppendStart().ok()) std::abort();
      if (!table->GetField("NAME").Assign(std::string(1 + i % 7, static_cast<char>('A' + i % 5))).ok())
        std::abort();
      if (!table->GetField("N").AssignInt(i * 37 % 11).ok()) std::abort();
      if (!table->Append().ok()) std::abort();
      if (i % 6 == 5 && !table->Delete().ok()) std::abort();
    }
    if (!table->Close().ok()) std::abort();
    std::FILE* file = std::fopen((base + ".DBF").c_str(), "rb");
    std::string content;
    char buffer[4096];
    size_t n;
    while (file && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    if (file) std::fclose(file);
    return content;
  }();
  return bytes;
}

void WalkTag(xbase::Table* table, xbase::Tag* tag) {
  if (!table->SelectTag(tag).ok()) return;
  (void)tag->Name();
  (void)tag->Expression();
  (void)tag->Filter();
  (void)tag->KeyLength();
  if (table->Top().ok()) {
    for (int steps = 0; steps < 200 && !table->Eof(); ++steps) {
      (void)table->RecNo();
      bool atEnd = false;
      if (!table->Skip(1, &atEnd).ok() || atEnd) break;
    }
  }
  if (table->Bottom().ok()) {
    for (int steps = 0; steps < 200 && !table->Bof(); ++steps) {
      bool atEnd = false;
      if (!table->Skip(-1, &atEnd).ok() || atEnd) break;
    }
  }
  xbase::SeekResult result;
  (void)table->Seek("C", &result);
  (void)table->Seek("EEEEEEEEEE", &result);
  (void)table->Seek("", &result);
  (void)table->SeekNumber(5, &result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xbase::SetErrorReporter(nullptr);
  const std::string& seed = SeedTable();
  const std::string base = fuzzxbase::ScratchDir() + "/F";
  fuzzxbase::WriteBytes(base + ".DBF", seed.data(), seed.size());
  fuzzxbase::WriteBytes(base + ".CDX", data, size);
  std::unique_ptr<xbase::Table> table;
  if (!xbase::Table::Open(base, &table).ok()) return 0;
  for (xbase::Tag* tag : table->Tags()) WalkTag(table.get(), tag);
  (void)table->SelectTag(nullptr);
  (void)table->Check();
  (void)table->Close();
  return 0;
}
