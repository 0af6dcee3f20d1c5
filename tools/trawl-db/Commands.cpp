// The trawl-db commands, written over the engine's public table interface only, so the
// tool sees a table exactly as the program does.
#include "tools/trawl-db/Commands.h"

#include <memory>
#include <string_view>
#include <vector>

#include "tools/trawl-db/ResultsSchema.h"
#include "xbase/Status.h"
#include "xbase/Table.h"

namespace trawldb {

namespace {

using xbase::Status;
using xbase::Table;
using xbase::Tag;

void PrintStatus(std::FILE* err, const Status& status) {
  std::fprintf(err, "trawl-db: %s (error %d)\n", status.message().c_str(), status.code());
}

// Says what the engine repaired by itself when it opened the table.
void PrintRepair(std::FILE* err, const Table& table) {
  if (!table.RollbackMessage().empty()) std::fprintf(err, "trawl-db: %s\n", table.RollbackMessage().c_str());
  if (!table.RepairMessage().empty()) std::fprintf(err, "trawl-db: %s\n", table.RepairMessage().c_str());
}

// Opens the table with its production index; complains and returns false on failure.
bool OpenTable(const std::string& basePath, std::unique_ptr<Table>* table, std::FILE* err) {
  Status status = Table::Open(basePath, table);
  if (!status.ok()) {
    PrintStatus(err, status);
    return false;
  }
  PrintRepair(err, **table);
  return true;
}

// Appends text to line with the characters that would break the line format escaped.
void AppendEscaped(std::string* line, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\t':
        line->append("\\t");
        break;
      case '\n':
        line->append("\\n");
        break;
      case '\r':
        line->append("\\r");
        break;
      case '\\':
        line->append("\\\\");
        break;
      default:
        line->push_back(c);
    }
  }
}

std::string_view TrimmedValue(const xbase::FieldDef& def, std::string_view raw) {
  size_t end = raw.find_last_not_of(' ');
  raw = end == std::string_view::npos ? std::string_view() : raw.substr(0, end + 1);
  if (def.type != 'C') {
    // Numbers, dates and logicals are aligned with blanks; the blanks carry no value.
    size_t begin = raw.find_first_not_of(' ');
    raw = begin == std::string_view::npos ? std::string_view() : raw.substr(begin);
  }
  return raw;
}

// Calls visit for every record in the selected order (tag: nullptr for record order), the
// caller holding the table for reading. A walk that yields more entries than the table has
// records can then only come from a damaged index; it is stopped and reported rather than
// followed for ever.
template <typename Visit>
Status Walk(Table* table, Tag* tag, Visit visit) {
  Status status = table->SelectTag(tag);
  if (!status.ok()) return status;
  status = table->Top();
  if (!status.ok()) return status;
  const uint64_t limit = table->RecCount();
  uint64_t seen = 0;
  while (!table->Eof()) {
    if (++seen > limit) {
      if (tag == nullptr)
        return Status::Corruption(table->DbfPath() + ": the walk in record order does not end");
      return Status::Corruption(table->CdxPath() + ": tag " + tag->Name() +
                                " holds more entries than the table has records; run trawl-db reindex");
    }
    visit();
    bool atEnd = false;
    status = table->Skip(1, &atEnd);
    if (!status.ok()) return status;
    if (atEnd) break;
  }
  return Status::Ok();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int FinishOutput(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "trawl-db: the output could not be written\n");
    return kExitFailed;
  }
  return kExitOk;
}

bool IsResultsTable(Table* table) {
  const std::vector<xbase::FieldDef> expected = ResultsFields();
  if (table->FieldCount() != static_cast<int>(expected.size())) return false;
  for (int i = 0; i < table->FieldCount(); ++i) {
    const xbase::FieldDef& have = table->FieldInfo(i);
    if (have.name != expected[i].name || have.type != expected[i].type || have.length != expected[i].length)
      return false;
  }
  return true;
}

}  // namespace

int Dump(const std::string& basePath, const std::string& tagName, std::FILE* out, std::FILE* err) {
  std::unique_ptr<Table> table;
  if (!OpenTable(basePath, &table, err)) return kExitFailed;
  Tag* tag = nullptr;
  if (!tagName.empty()) {
    tag = table->FindTag(tagName);
    if (tag == nullptr) {
      std::fprintf(err, "trawl-db: %s has no tag %s\n", table->DbfPath().c_str(), tagName.c_str());
      return kExitFailed;
    }
  }
  const int fieldCount = table->FieldCount();
  std::vector<xbase::Field> fields;
  std::string line = "RECNO\tDELETED";
  for (int i = 0; i < fieldCount; ++i) {
    const xbase::FieldDef& def = table->FieldInfo(i);
    fields.push_back(table->GetField(def.name));
    line += '\t';
    line += def.name;
  }
  line += '\n';
  std::fputs(line.c_str(), out);

  // One state of the table from the first line to the last, whatever other programs do.
  Status status = table->HoldReading();
  if (status.ok())
    status = Walk(table.get(), tag, [&] {
      line = std::to_string(table->RecNo());
      line += table->Deleted() ? "\t*" : "\t";
      for (int i = 0; i < fieldCount; ++i) {
        line += '\t';
        AppendEscaped(&line, TrimmedValue(table->FieldInfo(i), fields[i].Raw()));
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
    });
  table->ReleaseReading();
  if (!status.ok()) {
    std::fflush(out);
    PrintStatus(err, status);
    return kExitFailed;
  }
  return FinishOutput(out, err);
}

int Tags(const std::string& basePath, std::FILE* out, std::FILE* err) {
  std::unique_ptr<Table> table;
  if (!OpenTable(basePath, &table, err)) return kExitFailed;
  std::fputs("TAG\tEXPRESSION\tFILTER\tKEYLEN\tKEYS\tOPTIONS\n", out);
  // Every count from one state of the table.
  Status status = table->HoldReading();
  if (!status.ok()) {
    PrintStatus(err, status);
    return kExitFailed;
  }
  for (Tag* tag : table->Tags()) {
    uint64_t keys = 0;
    status = Walk(table.get(), tag, [&] { ++keys; });
    if (!status.ok()) {
      std::fflush(out);
      PrintStatus(err, status);
      return kExitFailed;
    }
    std::string options;
    if (tag->IsUnique()) options = "unique";
    if (tag->IsDescending()) options += options.empty() ? "descending" : ",descending";
    std::fprintf(out, "%s\t%s\t%s\t%d\t%llu\t%s\n", tag->Name().c_str(), tag->Expression().c_str(),
                 tag->Filter().c_str(), tag->KeyLength(), static_cast<unsigned long long>(keys),
                 options.c_str());
  }
  table->ReleaseReading();
  return FinishOutput(out, err);
}

int Check(const std::string& basePath, std::FILE* out, std::FILE* err) {
  std::unique_ptr<Table> table;
  if (!OpenTable(basePath, &table, err)) return kExitFailed;
  Status status = table->Check();
  if (!status.ok()) {
    PrintStatus(err, status);
    return kExitFailed;
  }
  const size_t tagCount = table->Tags().size();
  if (tagCount == 0) {
    std::fprintf(out, "%s: %u records; the table has no index\n", table->DbfPath().c_str(),
                 table->RecCount());
  } else {
    std::fprintf(out, "%s: %u records; %s %zu %s with the table\n", table->DbfPath().c_str(),
                 table->RecCount(), tagCount == 1 ? "its" : "all", tagCount,
                 tagCount == 1 ? "tag agrees" : "tags agree");
  }
  return FinishOutput(out, err);
}

int Reindex(const std::string& basePath, std::FILE* out, std::FILE* err) {
  // A header another program left disagreeing with the files is set right first.
  std::string repaired;
  Status status = Table::RepairHeader(basePath, &repaired);
  if (!status.ok()) {
    PrintStatus(err, status);
    return kExitFailed;
  }
  for (const std::string& line : Lines(repaired)) std::fprintf(err, "trawl-db: %s\n", line.c_str());
  std::unique_ptr<Table> table;
  status = Table::Open(basePath, &table);
  if (!status.ok()) {
    // The index may be what cannot be read: the table alone may still open.
    std::unique_ptr<Table> bare;
    if (!Table::OpenWithoutIndex(basePath, &bare).ok()) {
      PrintStatus(err, status);
      return kExitFailed;
    }
    if (!IsResultsTable(bare.get())) {
      PrintStatus(err, status);
      std::fprintf(err, "trawl-db: the index cannot be read, so its tags are unknown; nothing was changed\n");
      return kExitFailed;
    }
    std::fprintf(err, "trawl-db: %s\ntrawl-db: rebuilding the seven tags of the results table\n",
                 status.message().c_str());
    const std::string dbfPath = bare->DbfPath();
    status = bare->CreateIndex(ResultsTags());
    if (status.ok()) status = bare->Close();
    if (!status.ok()) {
      PrintStatus(err, status);
      return kExitFailed;
    }
    std::fprintf(out, "%s: index rebuilt with %zu tags\n", dbfPath.c_str(), ResultsTags().size());
    return FinishOutput(out, err);
  }
  PrintRepair(err, *table);
  status = table->Reindex();
  if (status.ok()) status = table->Flush();
  if (!status.ok()) {
    PrintStatus(err, status);
    return kExitFailed;
  }
  std::fprintf(out, "%s: %zu tags rebuilt over %u records\n", table->DbfPath().c_str(), table->Tags().size(),
               table->RecCount());
  return FinishOutput(out, err);
}

int Pack(const std::string& basePath, std::FILE* out, std::FILE* err) {
  std::unique_ptr<Table> table;
  if (!OpenTable(basePath, &table, err)) return kExitFailed;
  const uint32_t before = table->RecCount();
  Status status = table->Pack();
  if (status.ok()) status = table->Flush();
  if (!status.ok()) {
    PrintStatus(err, status);
    return kExitFailed;
  }
  const uint32_t after = table->RecCount();
  std::fprintf(out, "%s: %u deleted records removed, %u remain\n", table->DbfPath().c_str(), before - after,
               after);
  return FinishOutput(out, err);
}

}  // namespace trawldb
