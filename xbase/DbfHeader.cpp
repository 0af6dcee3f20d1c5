// DBF header reading, checking and writing.
#include "xbase/DbfHeader.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "xbase/Ascii.h"
#include "xbase/ByteOrder.h"

namespace xbase {

namespace {

// Bytes outside this list make ReadDbfHeader stop before it uses the counts and lengths that
// follow, so a file of some other kind is refused at its first byte.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Two reads: the first 32 bytes give the lengths, then the header is read whole at the length they
// name. The checks run in an order where each makes the next step's arithmetic and reads possible.
// *h is filled along the way, so after a failure it may hold a mix of values.
Status ReadDbfHeader(PosixFile& file, DbfHeader* h) {
  const std::string& path = file.Path();
  uint64_t size = 0;
  Status s = file.Size(&size);
  if (!s.ok()) return s;
  uint8_t fixed[kDescriptorSize];
  if (size < kDescriptorSize) return Status::Corruption(path + ": not a table (file too short for a header)");
  s = file.ReadAt(0, fixed, sizeof fixed);
  if (!s.ok()) return s;
  h->version = fixed[0];
  if (!KnownVersion(h->version)) return Status::Corruption(path + ": not a table (unknown version byte)");
  h->recordCount = GetLe32(fixed + 4);
  h->headerLength = GetLe16(fixed + 8);
  h->recordLength = GetLe16(fixed + 10);
  h->flags = fixed[28];
  // The least length is that of a one-field table, 32 * 2 + 1 = 65. The upper bound keeps the
  // second read inside the file.
  if (h->headerLength < DbfHeaderLength(1) || h->headerLength > size)
    return Status::Corruption(path + ": wrong header length " + std::to_string(h->headerLength));
  std::string bytes(h->headerLength, '\0');
  s = file.ReadAt(0, bytes.data(), bytes.size());
  if (!s.ok()) return s;
  h->fields.clear();
  h->offsets.clear();
  // Starts at 1 because byte 0 of a record is the delete flag. After the loop it equals the record
  // length the fields need.
  uint32_t offset = 1;
  size_t pos = kDescriptorSize;
  bool terminated = false;
  while (pos < bytes.size()) {
    // The first such byte where a descriptor would start ends the list; header bytes after it are
    // skipped. A header may therefore be longer than its descriptors need.
    if (bytes[pos] == 0x0D || bytes[pos] == 0x0A) {
      terminated = true;
      break;
    }
    // Less than a whole descriptor is left, so the loop ends with terminated still false and the
    // check below reports it.
    if (pos + kDescriptorSize > bytes.size()) break;
    const char* d = bytes.data() + pos;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n] != '\0') ++n;
    f.name.assign(d, n);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.name = UpperAscii(f.name);
    f.type = UpperAscii(d[11]);
    // The cast to an unsigned byte keeps widths above 127 positive where char is signed: 0xFE
    // gives 254, not -2.
    f.length = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    if (f.name.empty() || f.length == 0)
      return Status::Corruption(path + ": wrong field descriptor " + std::to_string(h->fields.size() + 1));
    h->fields.push_back(f);
    h->offsets.push_back(offset);
    offset += static_cast<uint32_t>(f.length);
    pos += kDescriptorSize;
  }
  if (!terminated) return Status::Corruption(path + ": field descriptors lack their terminator");
  if (h->fields.empty()) return Status::Corruption(path + ": table has no fields");
  // Fields of widths 10 and 8 need 1 + 10 + 8 = 19 bytes. Since zero-width fields were refused
  // above, passing this test also means recordLength is not 0, which later divisions rely on.
  if (offset != h->recordLength)
    return Status::Corruption(path + ": wrong record length " + std::to_string(h->recordLength) +
                              " (fields need " + std::to_string(offset) + ")");
  uint64_t need =
      static_cast<uint64_t>(h->headerLength) + static_cast<uint64_t>(h->recordCount) * h->recordLength;
  if (need > size)
    return Status::Corruption(path + ": table is truncated (header says " + std::to_string(h->recordCount) +
                              " records, the file holds " +
                              std::to_string((size - h->headerLength) / h->recordLength) + ")");
  return CountRecordsBeyond(file, h, size);
}

// With header length 65, record length 11 and count 2, the counted records end at 65 + 22 = 87. A
// file of 110 bytes has 23 more, which is two whole records if byte 87 is a delete flag. Only that
// first flag is looked at here.
Status CountRecordsBeyond(PosixFile& file, DbfHeader* h, uint64_t size) {
  const uint64_t end = h->headerLength + static_cast<uint64_t>(h->recordCount) * h->recordLength;
  h->beyondCount = 0;
  // The first test must come first: the sizes are unsigned, and size - end would wrap for a file
  // shorter than its records.
  if (size < end || size - end < h->recordLength) return Status::Ok();
  char flag = 0;
  Status s = file.ReadAt(end, &flag, 1);
  if (!s.ok()) return s;
  // The cap keeps recordCount + beyondCount within 32 bits, so a caller can add the two.
  if (flag == ' ' || flag == kDeletedFlag)
    h->beyondCount = static_cast<uint32_t>(
        std::min<uint64_t>((size - end) / h->recordLength, 0xFFFFFFFFu - h->recordCount));
  return Status::Ok();
}

Status CheckFields(const std::vector<FieldDef>& in, std::vector<FieldDef>* out, const std::string& path) {
  out->clear();
  std::set<std::string> names;
  uint32_t length = 1;
  if (in.empty()) return Status::InvalidArgument(kErrUsage, path + ": a table needs at least one field");
  for (const FieldDef& f : in) {
    FieldDef g = f;
    g.name = UpperAscii(g.name);
    g.type = UpperAscii(g.type);
    bool ok = !g.name.empty() && g.name.size() <= kMaxNameLength && IsAsciiLetter(g.name[0]);
    for (char c : g.name) ok = ok && IsNameChar(c);
    if (!ok) return Status::InvalidArgument(kErrUsage, path + ": bad field name \"" + f.name + "\"");
    // Names are compared after the change to upper case, so "Name" and "NAME" count as the same
    // field.
    if (!names.insert(g.name).second)
      return Status::InvalidArgument(kErrUsage, path + ": field " + g.name + " named twice");
    switch (g.type) {
      case 'C':
        ok = g.length >= 1 && g.length <= 254;
        g.decimals = 0;
        break;
      case 'N':
      case 'F':
        // Decimals need room for the point and one digit before it: width 5 allows up to 3. Width
        // 1 or 2 allows none.
        ok = g.length >= 1 && g.length <= 20 && g.decimals >= 0 &&
             (g.decimals == 0 || g.decimals <= g.length - 2);
        break;
      case 'D':
        // The width of this type is fixed, so whatever the caller gave is replaced rather than
        // refused.
        g.length = 8;
        g.decimals = 0;
        break;
      case 'L':
        g.length = 1;
        g.decimals = 0;
        break;
      default:
        ok = false;
    }
    if (!ok)
      return Status::InvalidArgument(kErrUsage, path + ": field " + g.name + " has a bad type or width");
    length += static_cast<uint32_t>(g.length);
    out->push_back(g);
  }
  // For the header the limit works out at 2046 fields: 32 * 2047 + 1 = 65505 fits, one field more
  // gives 65537.
  if (length > 0xFFFF || DbfHeaderLength(out->size()) > 0xFFFF)  // both are 16-bit fields
    return Status::InvalidArgument(kErrUsage, path + ": records are too long");
  return Status::Ok();
}

// The bytes are contiguous in the header, so a caller can store date and count with one write at
// offset 1. The year is kept modulo 100: 2025 gives 25.
std::string DateAndCount(uint32_t recordCount) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string s(7, '\0');
  s[0] = static_cast<char>((tm.tm_year + 1900) % 100);
  s[1] = static_cast<char>(tm.tm_mon + 1);
  s[2] = static_cast<char>(tm.tm_mday);
  PutLe32(&s[3], recordCount);
  return s;
}

std::string DbfHeaderImage(const std::vector<FieldDef>& fields, uint32_t recordCount, uint8_t flags) {
  size_t headerLength = DbfHeaderLength(fields.size());
  std::string h(headerLength, '\0');
  h[0] = static_cast<char>(kDbfVersionFoxPro);
  std::string dc = DateAndCount(recordCount);
  h.replace(1, 7, dc);
  PutLe16(&h[8], static_cast<uint32_t>(headerLength));
  // Used twice: first summed over the fields to give the record length, then started again at 1 as
  // the running displacement of each descriptor.
  uint32_t offset = 1;
  for (const FieldDef& f : fields) offset += static_cast<uint32_t>(f.length);
  PutLe16(&h[10], offset);
  h[28] = static_cast<char>(flags);
  offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t at = kDescriptorSize * (1 + i);
    // The range replaced is as long as the name, so the string keeps its size and the zeros
    // already there pad the name.
    h.replace(at, fields[i].name.size(), fields[i].name);
    h[at + 11] = fields[i].type;
    PutLe32(&h[at + 12], offset);
    h[at + 16] = static_cast<char>(fields[i].length);
    h[at + 17] = static_cast<char>(fields[i].decimals);
    offset += static_cast<uint32_t>(fields[i].length);
  }
  h[headerLength - 1] = 0x0D;
  return h;
}

}  // namespace xbase
