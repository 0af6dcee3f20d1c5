// Fuzz target: arbitrary bytes as a table file. Opens it (with and without its index),
// walks every record forward and back, and reads every field every way the program does.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/xbase/FuzzScratch.h"
#include "xbase/Table.h"

namespace {

void Exercise(xbase::Table* table) {
  const int fields = table->FieldCount();
  for (int i = 0; i < fields; ++i) (void)table->FieldInfo(i);
  std::vector<xbase::Field> handles;
  // Fields are looked up by the names the input's header gives, so a lookup may yield an invalid
  // handle, which readAll skips. The handles are taken once and reused after every move.
  for (int i = 0; i < fields; ++i) handles.push_back(table->GetField(table->FieldInfo(i).name));
  auto readAll = [&] {
    (void)table->RecNo();
    (void)table->Deleted();
    for (const xbase::Field& f : handles) {
      if (!f.valid()) continue;
      (void)f.Text();
      (void)f.Raw();
      (void)f.Int();
      (void)f.Char();
    }
  };
  if (!table->Top().ok()) return;
  // The cap bounds the time spent on one input, whatever record count its header claims.
  for (int steps = 0; steps < 2000 && !table->Eof(); ++steps) {
    readAll();
    bool atEnd = false;
    if (!table->Skip(1, &atEnd).ok() || atEnd) break;
  }
  if (table->Bottom().ok()) {
    for (int steps = 0; steps < 50 && !table->Bof(); ++steps) {
      readAll();
      bool atEnd = false;
      if (!table->Skip(-1, &atEnd).ok() || atEnd) break;
    }
  }
  const uint32_t count = table->RecCount();
  // With 10 records this tries 1, 10, 11 and 6; with none it tries 1, 0, 1 and 1. A refused Go is
  // simply passed over.
  for (uint32_t recno : {1u, count, count + 1, count / 2 + 1}) {
    if (table->Go(recno).ok()) readAll();
  }
  (void)table->Check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xbase::SetErrorReporter(nullptr);
  const std::string base = fuzzxbase::ScratchDir() + "/F";
  fuzzxbase::WriteBytes(base + ".DBF", data, size);
  // The base name is the same for every input, so an index left there would be paired with a table
  // it does not belong to.
  std::remove((base + ".CDX").c_str());
  for (bool withIndex : {false, true}) {
    std::unique_ptr<xbase::Table> table;
    xbase::Status status =
        withIndex ? xbase::Table::Open(base, &table) : xbase::Table::OpenWithoutIndex(base, &table);
    // A failed open ends only this pass, so bytes refused without the index are still tried with
    // it.
    if (!status.ok()) continue;
    Exercise(table.get());
    (void)table->Close();
  }
  return 0;
}
