// The public entry points of the engine: table and index factories, field handles and
// the error reporter.
#include "xbase/Table.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "xbase/Ascii.h"
#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

namespace {
// Guards g_reporter while it is replaced or copied, not while the reporter runs.
std::mutex g_reporterMutex;
ErrorReporter g_reporter;
}  // namespace

// A thread that copied the old reporter just before the swap may still call it after this returns,
// so what it captures must stay alive that long.
void SetErrorReporter(ErrorReporter reporter) {
  std::lock_guard<std::mutex> lock(g_reporterMutex);
  g_reporter = std::move(reporter);
}

// Hands the status back unchanged, so a failure can be wrapped in the return statement. It does
// not set the reported mark itself: passing the same failure through twice tells it twice, so wrap
// it once, where it arises.
Status Reported(Status status) {
  if (!status.ok() && !status.reported()) {
    ErrorReporter reporter;
    {
      std::lock_guard<std::mutex> lock(g_reporterMutex);
      // The copy lets the call run with the mutex released. A reporter that sets another reporter,
      // or meets a failure of its own, would otherwise block on the mutex its thread holds.
      reporter = g_reporter;
    }
    if (reporter) reporter(status);
  }
  return status;
}

Status Table::Open(const std::string& basePath, std::unique_ptr<Table>* out) {
  return DbfTable::OpenTable(basePath, true, out);
}

Status Table::OpenWithoutIndex(const std::string& basePath, std::unique_ptr<Table>* out) {
  return DbfTable::OpenTable(basePath, false, out);
}

Status Table::RepairHeader(const std::string& basePath, std::string* done) {
  return DbfTable::RepairHeader(basePath, done);
}

Status Table::Create(const std::string& basePath, const std::vector<FieldDef>& fields,
                     const std::vector<TagDef>& tags, std::unique_ptr<Table>* out) {
  return DbfTable::CreateTable(basePath, fields, tags, out);
}

Table::~Table() = default;

// The first match in schema order wins.
Field Table::GetField(std::string_view name) {
  for (int i = 0; i < FieldCount(); ++i)
    if (EqualsIgnoringCase(FieldInfo(i).name, name)) return Field(this, i);
  return Field();
}

// An invalid handle gets one shared empty definition (type 'C', length 0), static so that the
// returned reference stays good.
const FieldDef& Field::def() const {
  static const FieldDef kNone{};
  return valid() ? m_table->FieldDefAt(m_index) : kNone;
}

std::string_view Field::Raw() const { return valid() ? m_table->FieldBytes(m_index) : std::string_view(); }

// For "AB" and ten blanks, the first loop drops eight bytes and the second the last two. Trailing
// NUL bytes stop the first loop but not the second.
std::string Field::Text() const {
  std::string_view raw = Raw();
  // Wide fields are mostly padding: eight blanks at a time first.
  static constexpr char kBlanks[] = "        ";
  while (raw.size() >= 8 && std::memcmp(raw.data() + raw.size() - 8, kBlanks, 8) == 0) raw.remove_suffix(8);
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
  return std::string(raw);
}

// std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first. It
// stops at the first byte that is no digit: "  12.75" gives 12. A number too large for long gives
// 0, like garbage.
long Field::Int() const {
  std::string_view raw = Raw();
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  if (!raw.empty() && raw.front() == '+') raw.remove_prefix(1);
  long value = 0;
  auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  (void)ptr;
  return ec == std::errc() ? value : 0;
}

char Field::Char() const {
  std::string_view raw = Raw();
  return raw.empty() ? ' ' : raw.front();
}

Status Field::Assign(std::string_view text) {
  if (!valid())
    return Reported(Status::InvalidArgument(kErrUsage, "assignment to a field that does not exist"));
  const FieldDef& f = def();
  size_t width = static_cast<size_t>(f.length);
  // Numbers are refused rather than cut, since losing a digit would change the value. Outer blanks
  // do not count: " 42 " in width 5 is stored as three blanks and "42". Empty text blanks the
  // field. The text is not checked to be a number.
  if (f.type == 'N' || f.type == 'F') {
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.size() > width)
      return Reported(Status::InvalidArgument(kErrUsage, "value \"" + std::string(t) +
                                                             "\" does not fit field " + f.name +
                                                             " of width " + std::to_string(width)));
    std::string value(width - t.size(), ' ');
    value.append(t);
    return m_table->SetFieldBytes(m_index, value);
  }
  // Text longer than the field loses its end: "ABCD" in width 3 becomes "ABC". Shorter text is
  // passed on at its own length.
  return m_table->SetFieldBytes(m_index, text.substr(0, std::min(width, text.size())));
}

Status Field::AssignInt(long value) {
  if (!valid())
    return Reported(Status::InvalidArgument(kErrUsage, "assignment to a field that does not exist"));
  const FieldDef& f = def();
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%ld", value);
  // The minus sign takes a place too: -100 needs width 4. This test also keeps the subtraction
  // below from wrapping round to a huge size.
  if (n < 0 || static_cast<size_t>(n) > static_cast<size_t>(f.length))
    return Reported(Status::InvalidArgument(kErrUsage, "value " + std::string(buf) + " does not fit field " +
                                                           f.name + " of width " + std::to_string(f.length)));
  std::string text(static_cast<size_t>(f.length) - static_cast<size_t>(n), ' ');
  text.append(buf, static_cast<size_t>(n));
  return m_table->SetFieldBytes(m_index, text);
}

namespace {

// A null records pointer means the whole table, while an empty list means no records, so the two
// must not be merged. Failures from Build come back already reported and are not wrapped again.
Status BuildIndexFile(Table* table, const std::string& path, const TagDef& tag,
                      const std::vector<uint32_t>* records, std::unique_ptr<IndexFile>* out) {
  out->reset();
  // The cast gives null both for a null table and for a Table of another class, so one test covers
  // both.
  auto* dbf = dynamic_cast<DbfTable*>(table);
  if (!dbf) return Reported(Status::InvalidArgument(kErrUsage, "an index file needs an open table"));
  return SeparateIndex::Build(dbf, path, tag, records, out);
}

}  // namespace

Status IndexFile::Create(Table* table, const std::string& path, const TagDef& tag,
                         std::unique_ptr<IndexFile>* out) {
  return BuildIndexFile(table, path, tag, nullptr, out);
}

Status IndexFile::Create(Table* table, const std::string& path, const TagDef& tag,
                         const std::vector<uint32_t>& records, std::unique_ptr<IndexFile>* out) {
  return BuildIndexFile(table, path, tag, &records, out);
}

Status IndexFile::Open(Table* table, const std::string& path, std::unique_ptr<IndexFile>* out) {
  out->reset();
  auto* dbf = dynamic_cast<DbfTable*>(table);
  if (!dbf) return Reported(Status::InvalidArgument(kErrUsage, "an index file needs an open table"));
  return SeparateIndex::OpenExisting(dbf, path, out);
}

IndexFile::~IndexFile() = default;

}  // namespace xbase
