// dBASE/FoxPro expressions over the fields of one table: parsed once into a tree,
// evaluated on a record to a character, numeric, date or logical value, and turned
// into the key bytes of an index tag.
//
// Supported: field names (any letter case), character constants in single or double
// quotes or brackets, numbers, .T. and .F.; + (joins character values, adds numbers),
// -, *, /; = (with the left side compared over the length of the right, as SET EXACT
// OFF does), ==, #, <>, !=, <, <=, >, >=, $; .AND., .OR., .NOT. and !; the functions
// SUBSTR, STR, DELETED, TRIM, RTRIM, LTRIM, ALLTRIM, UPPER, LOWER, LEFT, RIGHT, DTOS,
// VAL, IIF, RECNO. A parse error is a Status of code kErrExpression, never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/Status.h"
#include "xbase/Table.h"

namespace xbase {

enum class ValueType { kChar, kNumber, kDate, kLogical };

struct Value {
  ValueType type = ValueType::kChar;
  std::string text;   // kChar: the text; kDate: "YYYYMMDD" or blanks
  double number = 0;  // kNumber: the value; kDate: the Julian day (0 when empty)
  bool logical = false;
};

class ExpressionNode;

// The longest value an expression may build: the longest record a table can hold.
constexpr int kMaxValueWidth = 65535;

class Expression {
 public:
  // Parses text against the fields (in record order). On failure *out is left empty
  // and the message names the expression and what is wrong with it.
  // *tooWide (when given) tells a failure because some value would be longer than
  // kMaxValueWidth bytes: no table's record needs one, only a damaged file holds it.
  static Status Parse(std::string_view text, const std::vector<FieldDef>& fields,
                      std::unique_ptr<Expression>* out, bool* tooWide = nullptr);
  ~Expression();

  const std::string& Text() const { return m_text; }
  ValueType Type() const;
  // The width in bytes of a character result as the fields and constants fix it (the
  // key length of a tag over it); 8 for numbers and dates, 1 for logical values.
  int Width() const;

  // Evaluates on a whole record (delete flag first, then the fields as stored);
  // recordNumber serves RECNO(). A record too short for the fields gives blanks.
  Value Evaluate(std::string_view record, uint32_t recordNumber = 0) const;
  // True when the value is logical true (a filter passes).
  bool IsTrue(std::string_view record, uint32_t recordNumber = 0) const;
  // The key of a record for a tag of keyLength bytes: character values padded with
  // blanks or cut; numbers and dates in the numeric key encoding; logicals "T"/"F".
  std::string Key(std::string_view record, int keyLength, uint32_t recordNumber = 0) const;
  // Adds to *ranges the (offset, length) of every part of the record the value depends
  // on: the fields it names and, for DELETED(), the delete flag. Two records alike in
  // those bytes (and of one record number) give one value.
  void ReadRanges(std::vector<std::pair<int, int>>* ranges) const;

 private:
  Expression() = default;
  void PlanKey();
  std::string m_text;
  std::unique_ptr<ExpressionNode> m_root;
  // A key that is only character fields (whole or a fixed SUBSTR) joined with "+" is
  // copied straight from the record, piece by piece, without building values.
  struct Piece {
    int offset;  // the field's place in the record
    int length;  // the field's length
    int from;    // first byte taken
    int count;   // bytes taken
  };
  std::vector<Piece> m_plan;
  bool m_planned = false;
};

// The key of a value as a tag of keyLength bytes stores it.
std::string KeyOfValue(const Value& value, int keyLength);
// The byte that trailing-compressed key bytes stand for: a blank for character keys,
// zero for numeric and date keys.
char KeyFill(ValueType type);

}  // namespace xbase
