// The fixed part of a DBF table: the 32-byte header and the field descriptors.
//
//   0  1  version (0x03: FoxPro without memo)     4  4  record count, LE
//   1  3  date of last change: year % 100, month, day
//   8  2  header length = offset of record 1       10 2  record length (with delete flag)
//   28 1  flags: 0x01 a production index (same-named CDX) belongs to the table
//   29 1  code-page mark (0)
// Descriptors of 32 bytes from 32: name (11, NUL padded), type (1), displacement (4),
// length (1), decimals (1), zeros; then 0x0D. Records follow at the header length; a
// 0x1A byte ends the file. See docs/dbf-format.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"
#include "xbase/Table.h"

namespace xbase {

constexpr uint8_t kDbfVersionFoxPro = 0x03;
constexpr uint8_t kFlagProductionIndex = 0x01;
constexpr uint64_t kFlagsAt = 28;  // the offset of the flags byte
constexpr char kEndOfFile = 0x1A;
constexpr char kDeletedFlag = '*';      // first byte of a deleted record; a live one has a blank
constexpr size_t kDescriptorSize = 32;  // the fixed header and each field descriptor

// The header length of a FoxPro table with this many fields: the fixed 32 bytes, the
// descriptors and the terminator.
inline size_t DbfHeaderLength(size_t fieldCount) { return kDescriptorSize * (1 + fieldCount) + 1; }

struct DbfHeader {
  uint8_t version = kDbfVersionFoxPro;
  uint32_t recordCount = 0;
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  uint8_t flags = 0;
  // Whole records the file holds after the counted ones (the first beginning with a delete
  // flag, not the end-of-file mark): written by an append that did not finish, or by
  // another program.
  uint32_t beyondCount = 0;
  std::vector<FieldDef> fields;
  std::vector<uint32_t> offsets;  // each field's offset in the record (the delete flag is byte 0)
};

// Reads and checks the header of file. On Corruption (wrong header, record length that
// does not match the fields, file shorter than its records) *header holds no
// usable value.
Status ReadDbfHeader(PosixFile& file, DbfHeader* header);
// Sets header->beyondCount from the file's size (header->recordCount read already).
Status CountRecordsBeyond(PosixFile& file, DbfHeader* header, uint64_t size);
// Checks a schema for a new table: names, types, lengths. Names come back upper case.
Status CheckFields(const std::vector<FieldDef>& in, std::vector<FieldDef>* out, const std::string& path);
// The header bytes of a new table with these (checked) fields.
std::string DbfHeaderImage(const std::vector<FieldDef>& fields, uint32_t recordCount, uint8_t flags);
// Bytes 1 to 7 of the header: today's date and the record count.
std::string DateAndCount(uint32_t recordCount);

}  // namespace xbase
