// Fuzz target: arbitrary bytes as a table and its compound index together. The input is
// a two-byte length (little-endian), that many bytes of DBF, and the rest as its CDX
// (a length beyond the input gives all of it to the DBF). Opens the pair, walks every tag
// both ways and seeks in it, checks it, then changes the table (assigns every field of a
// record, appends, deletes, recalls, packs), checks it again and opens it once more.
// When the table does not open with its index, the same is done without it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/xbase/FuzzScratch.h"
#include "xbase/Table.h"

namespace {

constexpr int kMaxSteps = 300;

void WalkTag(xbase::Table* table, xbase::Tag* tag) {
  if (!table->SelectTag(tag).ok()) return;
  (void)tag->Name();
  (void)tag->Expression();
  (void)tag->Filter();
  (void)tag->IsUnique();
  (void)tag->IsDescending();
  if (table->Top().ok()) {
    for (int steps = 0; steps < kMaxSteps && !table->Eof(); ++steps) {
      (void)table->RecNo();
      (void)table->Deleted();
      bool atEnd = false;
      if (!table->Skip(1, &atEnd).ok() || atEnd) break;
    }
  }
  if (table->Bottom().ok()) {
    for (int steps = 0; steps < kMaxSteps && !table->Bof(); ++steps) {
      bool atEnd = false;
      if (!table->Skip(-1, &atEnd).ok() || atEnd) break;
    }
  }
  xbase::SeekResult result;
  const int length = tag->KeyLength();
  (void)table->Seek("", &result);
  (void)table->Seek("M", &result);
  if (length > 0 && length <= 240) {
    (void)table->Seek(std::string(static_cast<size_t>(length), ' '), &result);
    (void)table->Seek(std::string(static_cast<size_t>(length), '\xff'), &result);
  }
  (void)table->SeekNumber(3, &result);
  bool atEnd = false;
  (void)table->Skip(-2, &atEnd);
}

// Fills the current record (or the new one of an append) with values of each field's type.
void AssignAll(xbase::Table* table, int variant) {
  for (int i = 0; i < table->FieldCount(); ++i) {
    const xbase::FieldDef& def = table->FieldInfo(i);
    xbase::Field field = table->GetField(def.name);
    if (!field.valid()) continue;
    switch (def.type) {
      case 'N':
      case 'F':
        (void)field.AssignInt(variant * 7919 % 100003);
        break;
      case 'D':
        (void)field.Assign(variant % 2 ? "19991231" : "20240229");
        break;
      case 'L':
        (void)field.Assign(variant % 2 ? "T" : "F");
        break;
      default:
        (void)field.Assign(std::string(1 + variant % 5, static_cast<char>('A' + variant % 26)) + "fuzz");
        break;
    }
  }
}

void Change(xbase::Table* table) {
  const uint32_t count = table->RecCount();
  std::vector<xbase::Tag*> tags = table->Tags();
  (void)table->SelectTag(tags.empty() ? nullptr : tags.front());
  if (count > 0 && table->Go(1).ok()) {
    AssignAll(table, 1);
    bool atEnd = false;
    (void)table->Skip(1, &atEnd);  // writes the changed record and its keys
  }
  for (int k = 2; k < 5; ++k) {
    if (!table->AppendStart().ok()) break;
    AssignAll(table, k);
    if (!table->Append().ok()) break;
  }
  if (table->Go(count / 2 + 1).ok()) {
    (void)table->Delete();
    AssignAll(table, 5);
    (void)table->Flush();
  }
  if (table->Go(table->RecCount()).ok()) {
    (void)table->Delete();
    (void)table->Recall();
  }
  (void)table->Check();
  (void)table->Pack();
  (void)table->Check();
}

// False when the table does not open.
bool Exercise(const std::string& base, bool withIndex) {
  std::unique_ptr<xbase::Table> table;
  xbase::Status opened =
      withIndex ? xbase::Table::Open(base, &table) : xbase::Table::OpenWithoutIndex(base, &table);
  if (!opened.ok()) return false;
  for (xbase::Tag* tag : table->Tags()) WalkTag(table.get(), tag);
  (void)table->SelectTag(nullptr);
  (void)table->Check();
  Change(table.get());
  (void)table->Close();
  table.reset();

  std::unique_ptr<xbase::Table> again;
  opened = withIndex ? xbase::Table::Open(base, &again) : xbase::Table::OpenWithoutIndex(base, &again);
  if (opened.ok()) {
    for (xbase::Tag* tag : again->Tags()) WalkTag(again.get(), tag);
    (void)again->Check();
    (void)again->Close();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xbase::SetErrorReporter(nullptr);
  if (size < 2) return 0;
  const size_t announced = data[0] | static_cast<size_t>(data[1]) << 8;
  const size_t dbfSize = std::min(announced, size - 2);
  const std::string base = fuzzxbase::ScratchDir() + "/T";
  for (bool withIndex : {true, false}) {
    fuzzxbase::WriteBytes(base + ".DBF", data + 2, dbfSize);
    fuzzxbase::WriteBytes(base + ".CDX", data + 2 + dbfSize, size - 2 - dbfSize);
    const bool opened = Exercise(base, withIndex);
    fuzzxbase::ClearScratch();
    if (opened) break;
  }
  return 0;
}
