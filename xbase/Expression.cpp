// Parser and evaluator of dBASE/FoxPro expressions.
#include "xbase/Expression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "xbase/Ascii.h"
#include "xbase/DbfHeader.h"
#include "xbase/KeyEncoding.h"

namespace xbase {

namespace {

// Turns the text of a dBASE/FoxPro expression into a tree of typed nodes, then evaluates that tree
// against raw record bytes to get values, filter results or index keys. Parser checks operand
// types and works out value widths while it builds the tree, so ExpressionNode::Eval can pick its
// branch from the operand's type without checking again. Expression::Parse refuses trees with too
// wide a value, stores the root and then calls PlanKey, which looks for keys that can be copied
// straight from the record. Key uses that plan when there is one and otherwise evaluates the tree
// and encodes the result through KeyOfValue.
enum class Op {
  kField,
  kConst,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kNeg,
  kEq,
  kExactEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kContains,
  kAnd,
  kOr,
  kNot,
  kSubstr,
  kStr,
  kDeleted,
  kTrim,
  kLtrim,
  kAlltrim,
  kUpper,
  kLower,
  kLeft,
  kRight,
  kDtos,
  kVal,
  kIif,
  kRecno,
};

// Strips blanks only; tabs and NUL bytes at the end stay.
std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

// Reads the longest numeric prefix, so "12AB" gives 12, while a blank field or text with no number
// gives 0. The copy is needed because strtod wants a terminating NUL, which a view into a record
// lacks. Infinities and NaN, for example from "1e999", also become 0.
double ParseNumber(std::string_view s) {
  std::string t(s);
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str()) return 0;
  return std::isfinite(v) ? v : 0;
}

// A count or position given as a number, bounded just past the longest value so that
// any far-off number (or one that is not a number) behaves as "too far".
int ClampedLength(double value) {
  // Written as a negated test so that NaN, for which every comparison is false, also ends here
  // instead of reaching the integer cast.
  if (!(value > -(kMaxValueWidth + 1.0))) return -(kMaxValueWidth + 1);
  if (value > kMaxValueWidth + 1.0) return kMaxValueWidth + 1;
  return static_cast<int>(value);
}

// Lays out a number for STR(), right-aligned in length characters. 2.5 with length 3 and no
// decimals gives "  3". A number that does not fit even without decimals comes back as length
// asterisks.
std::string FormatStr(double value, int length, int decimals) {
  if (length <= 0) return std::string();
  if (length > 255) length = 255;
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // Leaves room for a digit and the decimal point: length 5 with 5 decimals becomes 3 decimals,
  // and length 1 with 1 decimal becomes 0.
  if (decimals > 0 && decimals >= length) decimals = std::max(0, length - 2);
  // dBASE rounds halves away from zero; printf would round them to even.
  double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // Scaling a huge value can overflow to infinity; the unrounded value is then kept.
  if (std::isfinite(rounded)) value = rounded;
  char buf[512];
  // The buffer holds the largest double: about 309 digits, a sign, a point and at most 18
  // decimals, so n stays below its size and can be used as the string length below.
  int n = std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, value);
  if (n < 0) return std::string(static_cast<size_t>(length), '*');
  if (n > length) {
    // Fewer decimals may still fit, as dBASE rounds them away before overflowing.
    n = std::snprintf(buf, sizeof buf, "%*.0f", length, value);
    // 123.456 with length 5 and 3 decimals needs 7 characters at first, then fits here as "  123";
    // 123456 still needs 6 and gives "*****".
    if (n < 0 || n > length) return std::string(static_cast<size_t>(length), '*');
  }
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

// One operator, function call, field or constant of a parsed expression. Each node owns its
// operands, so freeing the root frees the tree. Eval leaves the tree unchanged.
class ExpressionNode {
 public:
  Op op = Op::kConst;
  ValueType type = ValueType::kChar;
  // Width worked out at parse time, not measured: 8 for numbers and dates, 1 for logicals. For
  // text it is an estimate from the operands and literal arguments, and the evaluated text may be
  // shorter.
  int width = 0;
  // kField
  int offset = 0;
  // Bytes the field takes in the record, which can differ from width: a numeric field of 12 digits
  // has length 12 but width 8.
  int length = 0;
  char fieldType = 'C';
  // kConst
  Value constant;
  // Operands in source order. Eval indexes them without checking, relying on Binary and ParseCall
  // to have settled their count and types.
  std::vector<std::unique_ptr<ExpressionNode>> args;

  Value Eval(std::string_view rec, uint32_t recno) const;
};

// Computes the value bottom-up. The record is the raw one, with the deletion flag at byte 0 and
// the fields after it. The result starts with the type fixed at parse time, and each case fills in
// the member that belongs to that type.
Value ExpressionNode::Eval(std::string_view rec, uint32_t recno) const {
  Value v;
  v.type = type;
  switch (op) {
    case Op::kField: {
      std::string_view raw;
      // A record too short for the field leaves raw empty, and each field type below then falls
      // back to its own blank value instead of reading past the end.
      if (static_cast<size_t>(offset + length) <= rec.size())
        raw = rec.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
      switch (fieldType) {
        case 'N':
        case 'F':
          v.number = ParseNumber(raw);
          break;
        case 'I': {
          if (raw.size() == 4) {
            uint32_t u = 0;
            // Assembles the four bytes from last to first, as they are stored little-endian; the
            // cast to int32_t restores the sign. Bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
            for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(raw[i]);
            v.number = static_cast<int32_t>(u);
          }
          break;
        }
        case 'D':
          v.text = raw.size() == 8 ? std::string(raw) : std::string(8, ' ');
          // A date carries both forms: the text serves DTOS(), the day number serves arithmetic,
          // comparison and keys.
          v.number = static_cast<double>(JulianDayOfText(v.text));
          break;
        case 'L': {
          char c = raw.empty() ? ' ' : raw[0];
          v.logical = c == 'T' || c == 't' || c == 'Y' || c == 'y';
          break;
        }
        default:
          // Character fields keep their full length including trailing blanks, which key building
          // and the "-" operator depend on.
          v.text = raw.size() == static_cast<size_t>(length) ? std::string(raw)
                                                             : std::string(static_cast<size_t>(length), ' ');
      }
      return v;
    }
    case Op::kConst:
      return constant;
    case Op::kAdd:
    case Op::kSub: {
      Value a = args[0]->Eval(rec, recno), b = args[1]->Eval(rec, recno);
      if (a.type == ValueType::kChar) {
        if (op == Op::kAdd) {
          v.text = a.text + b.text;
        } else {
          // dBASE "-" on text moves the left side's trailing blanks to the end.
          std::string t = TrimRight(a.text);
          // "AB  " - "CD" gives "ABCD  ". The total length equals that of "+", so Binary can use
          // the sum of the widths for both operators.
          v.text = t + b.text + std::string(a.text.size() - t.size(), ' ');
        }
      } else if (a.type == ValueType::kDate) {
        if (b.type == ValueType::kDate) {
          // Date minus date is a count of days; Binary types this node as a number, so no text is
          // set.
          v.number = a.number - b.number;
        } else {
          // Both forms of the date must be renewed together, or DTOS() and comparisons would
          // disagree about the result.
          v.number = op == Op::kAdd ? a.number + b.number : a.number - b.number;
          v.text = TextOfJulianDay(static_cast<long>(v.number));
        }
      } else {
        v.number = op == Op::kAdd ? a.number + b.number : a.number - b.number;
      }
      return v;
    }
    case Op::kMul:
    case Op::kDiv: {
      double a = args[0]->Eval(rec, recno).number, b = args[1]->Eval(rec, recno).number;
      // Division by zero gives 0, so no infinity or NaN arises from it.
      v.number = op == Op::kMul ? a * b : (b == 0 ? 0 : a / b);
      return v;
    }
    case Op::kNeg:
      v.number = -args[0]->Eval(rec, recno).number;
      return v;
    case Op::kEq:
    case Op::kExactEq:
    case Op::kNe:
    case Op::kLt:
    case Op::kLe:
    case Op::kGt:
    case Op::kGe: {
      // Reduces the operands to cmp, which is -1, 0 or 1, and lets the inner switch turn that into
      // the answer for each operator. The type of the left operand decides how to compare.
      Value a = args[0]->Eval(rec, recno), b = args[1]->Eval(rec, recno);
      int cmp = 0;
      if (a.type == ValueType::kChar) {
        if (op == Op::kExactEq) {
          // Trailing blanks are ignored on both sides, so "AB  " == "AB" holds while "ABC" == "AB"
          // does not.
          cmp = TrimRight(a.text) == TrimRight(b.text) ? 0 : (TrimRight(a.text) < TrimRight(b.text) ? -1 : 1);
        } else {
          // The left side is compared over the length of the right one.
          std::string_view left = a.text;
          // "SMITHSON" = "SMITH" is therefore true and "SMITH" = "SMITHSON" false. An empty right
          // side equals any text. The cut applies to <, > and the other orderings too.
          if (left.size() > b.text.size()) left = left.substr(0, b.text.size());
          int c = left.compare(b.text);
          cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
      } else if (a.type == ValueType::kLogical) {
        cmp = a.logical == b.logical ? 0 : (a.logical ? 1 : -1);
      } else {
        // Dates are compared by day number, which is also what lets a date be compared with a
        // plain number.
        cmp = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
      }
      switch (op) {
        case Op::kEq:
        case Op::kExactEq:
          v.logical = cmp == 0;
          break;
        case Op::kNe:
          v.logical = cmp != 0;
          break;
        case Op::kLt:
          v.logical = cmp < 0;
          break;
        case Op::kLe:
          v.logical = cmp <= 0;
          break;
        case Op::kGt:
          v.logical = cmp > 0;
          break;
        default:
          v.logical = cmp >= 0;
          break;
      }
      return v;
    }
    case Op::kContains: {
      Value a = args[0]->Eval(rec, recno), b = args[1]->Eval(rec, recno);
      // Looks for the left text inside the right one, with case mattering. An empty left text is
      // found in anything.
      v.logical = b.text.find(a.text) != std::string::npos;
      return v;
    }
    case Op::kAnd:
      // The right operand is evaluated only when the left one is true; for .OR. below, only when
      // it is false.
      v.logical = args[0]->Eval(rec, recno).logical && args[1]->Eval(rec, recno).logical;
      return v;
    case Op::kOr:
      v.logical = args[0]->Eval(rec, recno).logical || args[1]->Eval(rec, recno).logical;
      return v;
    case Op::kNot:
      v.logical = !args[0]->Eval(rec, recno).logical;
      return v;
    case Op::kSubstr: {
      Value s = args[0]->Eval(rec, recno);
      // SUBSTR("ABCDEF", 3, 2) takes two characters from index 2, "CD". A start below 1 counts as
      // 1 without shortening the length, a start past the end gives empty text, and too great a
      // length stops at the end of the text.
      long start = ClampedLength(args[1]->Eval(rec, recno).number);
      long len = args.size() > 2 ? ClampedLength(args[2]->Eval(rec, recno).number)
                                 : static_cast<long>(s.text.size());
      if (start < 1) start = 1;
      if (len < 0) len = 0;
      if (static_cast<size_t>(start) <= s.text.size())
        v.text = s.text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len));
      return v;
    }
    case Op::kStr: {
      double n = args[0]->Eval(rec, recno).number;
      // Without arguments STR() uses 10 characters and no decimals, the same default width
      // ParseCall gives the node.
      int len = args.size() > 1 ? ClampedLength(args[1]->Eval(rec, recno).number) : 10;
      int dec = args.size() > 2 ? ClampedLength(args[2]->Eval(rec, recno).number) : 0;
      v.text = FormatStr(n, len, dec);
      return v;
    }
    case Op::kDeleted:
      v.logical = !rec.empty() && rec[0] == kDeletedFlag;
      return v;
    case Op::kTrim:
      v.text = TrimRight(args[0]->Eval(rec, recno).text);
      return v;
    case Op::kLtrim:
      v.text = TrimLeft(args[0]->Eval(rec, recno).text);
      return v;
    case Op::kAlltrim:
      v.text = TrimLeft(TrimRight(args[0]->Eval(rec, recno).text));
      return v;
    case Op::kUpper:
      v.text = UpperAscii(args[0]->Eval(rec, recno).text);
      return v;
    case Op::kLower: {
      v.text = LowerAscii(args[0]->Eval(rec, recno).text);
      return v;
    }
    case Op::kLeft:
    case Op::kRight: {
      std::string s = args[0]->Eval(rec, recno).text;
      long n = ClampedLength(args[1]->Eval(rec, recno).number);
      if (n < 0) n = 0;
      // Asking for more than there is returns the whole text. RIGHT("ABCDE", 2) starts at 5 - 2 =
      // 3 and gives "DE".
      size_t k = std::min(s.size(), static_cast<size_t>(n));
      v.text = op == Op::kLeft ? s.substr(0, k) : s.substr(s.size() - k);
      return v;
    }
    case Op::kDtos: {
      Value d = args[0]->Eval(rec, recno);
      // The text of a date is already in the form DTOS() returns; anything not eight characters
      // long becomes eight blanks.
      v.text = d.text.size() == 8 ? d.text : std::string(8, ' ');
      return v;
    }
    case Op::kVal:
      v.number = ParseNumber(TrimLeft(args[0]->Eval(rec, recno).text));
      return v;
    case Op::kIif: {
      Value r = args[0]->Eval(rec, recno).logical ? args[1]->Eval(rec, recno) : args[2]->Eval(rec, recno);
      // Pads the shorter branch to the wider one, so the length does not depend on which was
      // taken: IIF(x, "A", "ABC") gives "A  " or "ABC". Text that follows it in a concatenated key
      // thus keeps its position.
      if (r.type == ValueType::kChar && static_cast<int>(r.text.size()) < width)
        r.text.resize(static_cast<size_t>(width), ' ');
      return r;
    }
    case Op::kRecno:
      v.number = recno;
      return v;
  }
  // Each operator returns from its own case, so control gets here only with a value outside the
  // enum.
  return v;
}

namespace {

// A field as the parser looks it up: its name in upper case and its place in the record.
struct FieldInfo {
  std::string name;
  char type;
  int offset;
  int length;
};

// Recursive descent parser with one method per precedence level, from loosest to tightest:
// ParseOr, ParseAnd, ParseNot, ParseComparison, ParseSum, ParseProduct, ParseUnary, ParsePrimary.
// It handles one text once. It only views that text, so the caller's buffer must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldDef>& fields) : m_text(text) {
    // Field data begins after the deletion flag at byte 0. Fields of lengths 10 and 8 thus get
    // offsets 1 and 11.
    int offset = 1;
    for (const FieldDef& f : fields) {
      m_fields.push_back({UpperAscii(f.name), f.type, offset, f.length});
      offset += f.length;
    }
  }

  Status Parse(std::unique_ptr<ExpressionNode>* out) {
    std::unique_ptr<ExpressionNode> node;
    Status s = ParseOr(&node);
    if (!s.ok()) return s;
    SkipBlanks();
    // ParseOr stops at the first thing it cannot continue with, so leftover text means a malformed
    // expression. This is also where a chained comparison such as 1 < 2 < 3 fails, at its second
    // "<".
    if (m_pos != m_text.size()) return Fail("unexpected text");
    *out = std::move(node);
    return Status::Ok();
  }

 private:
  using NodePtr = std::unique_ptr<ExpressionNode>;

  // Reports the current position counted from 1, so m_pos should point at the offending text when
  // this is called.
  Status Fail(const std::string& why) const {
    return Status::InvalidArgument(kErrExpression, "expression \"" + std::string(m_text) + "\": " + why +
                                                       " at position " + std::to_string(m_pos + 1));
  }

  void SkipBlanks() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
  }

  // Tests for word after skipping blanks; the skip remains even when the word is not there. For a
  // caseless test word must be given in upper case, since only the text is converted.
  bool Peek(std::string_view word, bool caseless = false) {
    SkipBlanks();
    if (m_text.size() - m_pos < word.size()) return false;
    std::string_view here = m_text.substr(m_pos, word.size());
    return caseless ? UpperAscii(here) == word : here == word;
  }

  bool Accept(std::string_view word, bool caseless = false) {
    if (!Peek(word, caseless)) return false;
    m_pos += word.size();
    return true;
  }

  static NodePtr Make(Op op, ValueType type, int width) {
    auto n = std::make_unique<ExpressionNode>();
    n->op = op;
    n->type = type;
    // Anything wider than a value may be is refused after parsing; the bound keeps sums
    // of widths from overflowing on the way.
    n->width = std::min(width, kMaxValueWidth + 1);
    return n;
  }

  // Checks the operand types, picks the result type and joins the two nodes. Taking a and b by
  // value lets callers move left in and pass &left as out: the old node is safely in a before left
  // is assigned.
  Status Binary(Op op, NodePtr a, NodePtr b, NodePtr* out) {
    NodePtr n;
    switch (op) {
      case Op::kAnd:
      case Op::kOr:
        if (a->type != ValueType::kLogical || b->type != ValueType::kLogical)
          return Fail("operands of .AND./.OR. must be logical");
        n = Make(op, ValueType::kLogical, 1);
        break;
      case Op::kAdd:
      case Op::kSub:
        if (a->type == ValueType::kChar && b->type == ValueType::kChar) {
          n = Make(op, ValueType::kChar, a->width + b->width);
        } else if (a->type == ValueType::kNumber && b->type == ValueType::kNumber) {
          n = Make(op, ValueType::kNumber, 8);
        } else if (a->type == ValueType::kDate && b->type == ValueType::kNumber) {
          // A date may stand only on the left of a sum: date + number and date - number are
          // accepted, number + date is not.
          n = Make(op, ValueType::kDate, 8);
        } else if (op == Op::kSub && a->type == ValueType::kDate && b->type == ValueType::kDate) {
          n = Make(op, ValueType::kNumber, 8);
        } else {
          return Fail("operand type mismatch");
        }
        break;
      case Op::kMul:
      case Op::kDiv:
        if (a->type != ValueType::kNumber || b->type != ValueType::kNumber)
          return Fail("operands of * and / must be numeric");
        n = Make(op, ValueType::kNumber, 8);
        break;
      case Op::kContains:
        if (a->type != ValueType::kChar || b->type != ValueType::kChar)
          return Fail("operands of $ must be character");
        n = Make(op, ValueType::kLogical, 1);
        break;
      default:  // comparisons
        // Types must match, except that a date on the left may meet a number on the right; Eval
        // compares both through their number member.
        if (a->type != b->type && !(a->type == ValueType::kDate && b->type == ValueType::kNumber))
          return Fail("compared values differ in type");
        n = Make(op, ValueType::kLogical, 1);
    }
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    *out = std::move(n);
    return Status::Ok();
  }

  Status ParseOr(NodePtr* out) {
    NodePtr left;
    Status s = ParseAnd(&left);
    if (!s.ok()) return s;
    while (Accept(".OR.", true)) {
      NodePtr right;
      s = ParseAnd(&right);
      if (!s.ok()) return s;
      // Making the result the new left operand groups from the left. In ParseSum the same pattern
      // makes 10 - 3 - 2 equal (10 - 3) - 2 = 5.
      s = Binary(Op::kOr, std::move(left), std::move(right), &left);
      if (!s.ok()) return s;
    }
    *out = std::move(left);
    return Status::Ok();
  }

  Status ParseAnd(NodePtr* out) {
    NodePtr left;
    Status s = ParseNot(&left);
    if (!s.ok()) return s;
    while (Accept(".AND.", true)) {
      NodePtr right;
      s = ParseNot(&right);
      if (!s.ok()) return s;
      s = Binary(Op::kAnd, std::move(left), std::move(right), &left);
      if (!s.ok()) return s;
    }
    *out = std::move(left);
    return Status::Ok();
  }

  // Handles .NOT. and "!", which bind looser than comparisons: .NOT. A = B negates the whole
  // comparison. ParseOr comes through here for each nested expression, so the depth is counted
  // here even without a .NOT. present.
  Status ParseNot(NodePtr* out) {
    if (++m_depth > kMaxDepth) return Fail("expression nested too deeply");
    Status s;
    // "!" must not swallow the first character of "!=", hence the second look ahead.
    if (Accept(".NOT.", true) || (Peek("!") && !Peek("!=") && Accept("!"))) {
      NodePtr inner;
      s = ParseNot(&inner);
      if (!s.ok()) return s;
      if (inner->type != ValueType::kLogical) return Fail("operand of .NOT. must be logical");
      NodePtr n = Make(Op::kNot, ValueType::kLogical, 1);
      n->args.push_back(std::move(inner));
      *out = std::move(n);
    } else {
      s = ParseComparison(out);
    }
    --m_depth;
    return s;
  }

  // Parses a sum, optionally followed by one comparison. There is no loop, so comparisons do not
  // chain without parentheses.
  Status ParseComparison(NodePtr* out) {
    NodePtr left;
    Status s = ParseSum(&left);
    if (!s.ok()) return s;
    struct OpText {
      const char* text;
      Op op;
    };
    // Tried in order, so the two-character operators must stay ahead of "=", "<" and ">";
    // otherwise "<=" would be read as "<" followed by a stray "=".
    static constexpr OpText kOps[] = {
        {"==", Op::kExactEq}, {"<>", Op::kNe}, {"!=", Op::kNe}, {"<=", Op::kLe}, {">=", Op::kGe},
        {"=", Op::kEq},       {"#", Op::kNe},  {"<", Op::kLt},  {">", Op::kGt},  {"$", Op::kContains}};
    for (const OpText& o : kOps) {
      if (Accept(o.text)) {
        NodePtr right;
        s = ParseSum(&right);
        if (!s.ok()) return s;
        return Binary(o.op, std::move(left), std::move(right), out);
      }
    }
    *out = std::move(left);
    return Status::Ok();
  }

  Status ParseSum(NodePtr* out) {
    NodePtr left;
    Status s = ParseProduct(&left);
    if (!s.ok()) return s;
    for (;;) {
      Op op;
      if (Accept("+"))
        op = Op::kAdd;
      else if (Accept("-"))
        op = Op::kSub;
      else
        break;
      NodePtr right;
      s = ParseProduct(&right);
      if (!s.ok()) return s;
      s = Binary(op, std::move(left), std::move(right), &left);
      if (!s.ok()) return s;
    }
    *out = std::move(left);
    return Status::Ok();
  }

  Status ParseProduct(NodePtr* out) {
    NodePtr left;
    Status s = ParseUnary(&left);
    if (!s.ok()) return s;
    for (;;) {
      Op op;
      if (Accept("*"))
        op = Op::kMul;
      else if (Accept("/"))
        op = Op::kDiv;
      else
        break;
      NodePtr right;
      s = ParseUnary(&right);
      if (!s.ok()) return s;
      s = Binary(op, std::move(left), std::move(right), &left);
      if (!s.ok()) return s;
    }
    *out = std::move(left);
    return Status::Ok();
  }

  // A leading minus binds tighter than * and /, so -2 * 3 is (-2) * 3. It becomes a kNeg node and
  // not a negative constant, which matters to code that looks for kConst. Each minus counts
  // towards the depth because they recurse.
  Status ParseUnary(NodePtr* out) {
    if (Accept("-")) {
      if (++m_depth > kMaxDepth) return Fail("expression nested too deeply");
      NodePtr inner;
      Status s = ParseUnary(&inner);
      --m_depth;
      if (!s.ok()) return s;
      if (inner->type != ValueType::kNumber) return Fail("operand of unary - must be numeric");
      NodePtr n = Make(Op::kNeg, ValueType::kNumber, 8);
      n->args.push_back(std::move(inner));
      *out = std::move(n);
      return Status::Ok();
    }
    if (Accept("+")) {
      Status s = ParsePrimary(out);
      if (s.ok() && (*out)->type != ValueType::kNumber) return Fail("operand of unary + must be numeric");
      return s;
    }
    return ParsePrimary(out);
  }

  Status ParsePrimary(NodePtr* out) {
    SkipBlanks();
    if (m_pos >= m_text.size()) return Fail("unexpected end");
    char c = m_text[m_pos];
    if (c == '(') {
      ++m_pos;
      // A parenthesis costs two levels, one here and one in ParseNot. Forty-nine nested pairs
      // reach depth 99 and pass; with fifty, ParseNot would reach 101 and fails.
      if (++m_depth > kMaxDepth) return Fail("expression nested too deeply");
      Status s = ParseOr(out);
      --m_depth;
      if (!s.ok()) return s;
      if (!Accept(")")) return Fail("missing )");
      return Status::Ok();
    }
    // Text runs to the first matching close character, with no escapes. A quote inside it needs
    // another delimiter, as in "it's" or [say "x"].
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = m_text.find(close, m_pos + 1);
      if (end == std::string_view::npos) return Fail("unterminated character constant");
      NodePtr n = Make(Op::kConst, ValueType::kChar, static_cast<int>(end - m_pos - 1));
      n->constant.type = ValueType::kChar;
      n->constant.text = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
      m_pos = end + 1;
      *out = std::move(n);
      return Status::Ok();
    }
    // A dot starts a number only when a digit follows, which leaves .T. and .F. to the test below.
    if (IsAsciiDigit(c) || (c == '.' && m_pos + 1 < m_text.size() && IsAsciiDigit(m_text[m_pos + 1]))) {
      size_t start = m_pos;
      while (m_pos < m_text.size() && (IsAsciiDigit(m_text[m_pos]) || m_text[m_pos] == '.')) ++m_pos;
      NodePtr n = Make(Op::kConst, ValueType::kNumber, 8);
      n->constant.type = ValueType::kNumber;
      n->constant.number = ParseNumber(m_text.substr(start, m_pos - start));
      *out = std::move(n);
      return Status::Ok();
    }
    if (Accept(".T.", true) || Accept(".F.", true)) {
      NodePtr n = Make(Op::kConst, ValueType::kLogical, 1);
      n->constant.type = ValueType::kLogical;
      // Accept has moved past the closing dot, so the letter lies two characters back.
      n->constant.logical = UpperAscii(m_text[m_pos - 2]) == 'T';
      *out = std::move(n);
      return Status::Ok();
    }
    if (IsAsciiLetter(c) || c == '_') {
      size_t start = m_pos;
      while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
      std::string name = UpperAscii(m_text.substr(start, m_pos - start));
      // A name followed by "(", even after blanks, is a call and is never looked up as a field.
      if (Peek("(")) return ParseCall(name, out);
      // "ALIAS->FIELD" names a field of this table.
      if (Accept("->")) {
        SkipBlanks();
        start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
        name = UpperAscii(m_text.substr(start, m_pos - start));
      }
      // The alias in front of "->" has been dropped by now. If two fields share a name, the first
      // one wins.
      for (const FieldInfo& f : m_fields) {
        if (f.name == name) {
          ValueType t = ValueType::kChar;
          int width = f.length;
          switch (f.type) {
            case 'N':
            case 'F':
            case 'I':
              t = ValueType::kNumber;
              width = 8;
              break;
            case 'D':
              t = ValueType::kDate;
              width = 8;
              break;
            case 'L':
              t = ValueType::kLogical;
              width = 1;
              break;
            default:
              break;
          }
          NodePtr n = Make(Op::kField, t, width);
          n->offset = f.offset;
          n->length = f.length;
          n->fieldType = f.type;
          *out = std::move(n);
          return Status::Ok();
        }
      }
      // Steps back so the message points at the start of the name rather than behind it.
      m_pos = start;
      return Fail("unknown field " + name);
    }
    return Fail(std::string("unexpected character '") + c + "'");
  }

  // Parses the arguments, then matches the name together with their count and types. A wrong
  // argument therefore ends in the same message as an unknown name. The caller has already seen
  // the "(".
  Status ParseCall(const std::string& name, NodePtr* out) {
    Accept("(");
    if (++m_depth > kMaxDepth) return Fail("expression nested too deeply");
    std::vector<NodePtr> args;
    if (!Accept(")")) {
      for (;;) {
        NodePtr a;
        Status s = ParseOr(&a);
        if (!s.ok()) return s;
        args.push_back(std::move(a));
        if (Accept(")")) break;
        if (!Accept(",")) return Fail("expected , or ) in call of " + name);
      }
    }
    // Lowered only on success; an error return abandons the whole parse, so the count no longer
    // matters then.
    --m_depth;
    // The count must be tested before any type, because is() indexes args without a bounds check.
    auto want = [&](size_t lo, size_t hi) { return args.size() >= lo && args.size() <= hi; };
    auto is = [&](size_t i, ValueType t) { return args[i]->type == t; };
    // Value of a literal argument for estimating widths, or fallback when it is known only at
    // evaluation. A negative number is a kNeg node and so also takes the fallback.
    auto constInt = [&](size_t i, int fallback) {
      return args[i]->op == Op::kConst ? ClampedLength(args[i]->constant.number) : fallback;
    };
    NodePtr n;
    if ((name == "SUBSTR" || name == "SUBS") && want(2, 3) && is(0, ValueType::kChar) &&
        is(1, ValueType::kNumber) && (args.size() < 3 || is(2, ValueType::kNumber))) {
      int w = args[0]->width;
      if (args.size() == 3) {
        w = std::max(0, constInt(2, w));
      } else {
        // SUBSTR(F, 3) on a field 10 wide leaves 10 - 3 + 1 = 8 characters.
        w = std::max(0, w - constInt(1, 1) + 1);
      }
      n = Make(Op::kSubstr, ValueType::kChar, w);
    } else if (name == "STR" && want(1, 3) && is(0, ValueType::kNumber) &&
               (args.size() < 2 || is(1, ValueType::kNumber)) &&
               (args.size() < 3 || is(2, ValueType::kNumber))) {
      n = Make(Op::kStr, ValueType::kChar, args.size() > 1 ? std::max(0, constInt(1, 10)) : 10);
    } else if ((name == "DELETED" || name == "DELE") && want(0, 0)) {
      n = Make(Op::kDeleted, ValueType::kLogical, 1);
    } else if (name == "RECNO" && want(0, 0)) {
      n = Make(Op::kRecno, ValueType::kNumber, 8);
    } else if ((name == "TRIM" || name == "RTRIM") && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kTrim, ValueType::kChar, args[0]->width);
    } else if (name == "LTRIM" && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kLtrim, ValueType::kChar, args[0]->width);
    } else if (name == "ALLTRIM" && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kAlltrim, ValueType::kChar, args[0]->width);
    } else if (name == "UPPER" && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kUpper, ValueType::kChar, args[0]->width);
    } else if (name == "LOWER" && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kLower, ValueType::kChar, args[0]->width);
    } else if ((name == "LEFT" || name == "RIGHT") && want(2, 2) && is(0, ValueType::kChar) &&
               is(1, ValueType::kNumber)) {
      n = Make(name == "LEFT" ? Op::kLeft : Op::kRight, ValueType::kChar,
               std::max(0, constInt(1, args[0]->width)));
    } else if (name == "DTOS" && want(1, 1) && is(0, ValueType::kDate)) {
      n = Make(Op::kDtos, ValueType::kChar, 8);
    } else if (name == "VAL" && want(1, 1) && is(0, ValueType::kChar)) {
      n = Make(Op::kVal, ValueType::kNumber, 8);
    } else if (name == "IIF" && want(3, 3) && is(0, ValueType::kLogical) && args[1]->type == args[2]->type) {
      // Both branches must have the same type, as the node's type is fixed before the condition is
      // known. Eval pads text to the larger width chosen here.
      n = Make(Op::kIif, args[1]->type, std::max(args[1]->width, args[2]->width));
    } else {
      return Fail("unknown function or wrong arguments: " + name + "()");
    }
    n->args = std::move(args);
    *out = std::move(n);
    return Status::Ok();
  }

  // Limits recursion through parentheses, calls, .NOT. and unary minus, so nested input cannot
  // exhaust the stack.
  static constexpr int kMaxDepth = 100;
  std::string_view m_text;
  size_t m_pos = 0;
  int m_depth = 0;
  std::vector<FieldInfo> m_fields;
};

}  // namespace

// Defined here because destroying the tree needs the complete ExpressionNode, which exists only in
// this source file.
Expression::~Expression() = default;

// Builds an Expression, or leaves *out empty and returns an error. tooWide may be null; it is set
// to true only when the text parsed well but builds too long a value, which lets a caller tell
// that case from a syntax error.
Status Expression::Parse(std::string_view text, const std::vector<FieldDef>& fields,
                         std::unique_ptr<Expression>* out, bool* tooWide) {
  out->reset();
  if (tooWide) *tooWide = false;
  // Some writers pad stored expressions with blanks.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  if (text.empty()) return Status::InvalidArgument(kErrExpression, "expression is empty");
  // Chains such as A+A+A add a tree level per operator without touching the parser's depth count,
  // so this limit is what bounds the recursion of Eval and the other tree walks for them.
  if (text.size() > 1024) return Status::InvalidArgument(kErrExpression, "expression is too long");
  std::unique_ptr<ExpressionNode> root;
  Parser parser(text, fields);
  Status s = parser.Parse(&root);
  if (!s.ok()) return s;
  // No value built from a record needs to be longer than a record can be; a wider one
  // (a huge STR() width, say) would cost its size in memory for every record evaluated.
  std::function<bool(const ExpressionNode&)> narrow = [&](const ExpressionNode& n) {
    if (n.width > kMaxValueWidth) return false;
    for (const auto& a : n.args)
      if (!narrow(*a)) return false;
    return true;
  };
  if (!narrow(*root)) {
    if (tooWide) *tooWide = true;
    return Status::InvalidArgument(kErrExpression, "expression \"" + std::string(text) +
                                                       "\" builds a value longer than " +
                                                       std::to_string(kMaxValueWidth) + " bytes");
  }
  std::unique_ptr<Expression> e(new Expression());
  e->m_text = std::string(text);
  e->m_root = std::move(root);
  // Has to follow the assignment of m_root, which it walks.
  e->PlanKey();
  *out = std::move(e);
  return Status::Ok();
}

ValueType Expression::Type() const { return m_root->type; }

int Expression::Width() const { return m_root->width; }

Value Expression::Evaluate(std::string_view record, uint32_t recordNumber) const {
  return m_root->Eval(record, recordNumber);
}

// A result that is not logical counts as false rather than as an error.
bool Expression::IsTrue(std::string_view record, uint32_t recordNumber) const {
  Value v = m_root->Eval(record, recordNumber);
  return v.type == ValueType::kLogical && v.logical;
}

// Tries to flatten the expression into pieces of character fields, copied left to right. It
// accepts fields, SUBSTR() of a field with literal positions, and "+" joining those. Anything
// else, including "-", whose layout depends on the data, makes gather fail and leaves Key to
// evaluate the tree.
void Expression::PlanKey() {
  std::vector<Piece> plan;
  std::function<bool(const ExpressionNode&)> gather = [&](const ExpressionNode& n) {
    if (n.type != ValueType::kChar) return false;
    if (n.op == Op::kField) {
      plan.push_back({n.offset, n.length, 0, n.length});
      return true;
    }
    if (n.op == Op::kAdd) return gather(*n.args[0]) && gather(*n.args[1]);
    if (n.op == Op::kSubstr && n.args[0]->op == Op::kField && n.args[0]->type == ValueType::kChar &&
        n.args[1]->op == Op::kConst && (n.args.size() < 3 || n.args[2]->op == Op::kConst)) {
      // As evaluating it does: the start counts from 1, a negative length takes nothing.
      const ExpressionNode& field = *n.args[0];
      long start = ClampedLength(n.args[1]->constant.number);
      long len = n.args.size() > 2 ? ClampedLength(n.args[2]->constant.number) : field.length;
      if (start < 1) start = 1;
      if (len < 0) len = 0;
      int from = 0, count = 0;
      // For a field of 10, SUBSTR(F, 8, 5) gives from 7 and count min(5, 3) = 3. A start past the
      // field gives a piece of count 0, matching the empty text of evaluation.
      if (start <= field.length) {
        from = static_cast<int>(start - 1);
        count = static_cast<int>(std::min<long>(len, field.length - from));
      }
      plan.push_back({field.offset, field.length, from, count});
      return true;
    }
    return false;
  };
  m_planned = gather(*m_root);
  // A failed gather may have collected some pieces already; they stay in the local plan and are
  // dropped.
  if (m_planned) m_plan = std::move(plan);
}

// Returns exactly keyLength bytes, or an empty key when keyLength is zero or negative. The planned
// path must give the same bytes as evaluating and calling KeyOfValue, or keys for the same record
// would differ.
std::string Expression::Key(std::string_view record, int keyLength, uint32_t recordNumber) const {
  if (!m_planned) return KeyOfValue(m_root->Eval(record, recordNumber), keyLength);
  std::string key;
  key.reserve(static_cast<size_t>(std::max(0, keyLength)));
  for (const Piece& p : m_plan) {
    // Later pieces could only add bytes that the resize below cuts off.
    if (key.size() >= static_cast<size_t>(std::max(0, keyLength))) break;
    // A record too short for the field gives blanks, as evaluating the field does.
    if (static_cast<size_t>(p.offset) + static_cast<size_t>(p.length) <= record.size())
      key.append(record.data() + p.offset + p.from, static_cast<size_t>(p.count));
    else
      key.append(static_cast<size_t>(p.count), ' ');
  }
  key.resize(static_cast<size_t>(std::max(0, keyLength)), ' ');
  return key;
}

// Appends the offset and length of the record bytes the expression can read, without clearing the
// list or merging repeats. Both branches of IIF() are included. RECNO() adds nothing, since its
// value does not come from the record.
void Expression::ReadRanges(std::vector<std::pair<int, int>>* ranges) const {
  std::function<void(const ExpressionNode&)> gather = [&](const ExpressionNode& n) {
    if (n.op == Op::kField) ranges->emplace_back(n.offset, n.length);
    if (n.op == Op::kDeleted) ranges->emplace_back(0, 1);
    for (const auto& arg : n.args) gather(*arg);
  };
  if (m_root) gather(*m_root);
}

// Text is used as it is, numbers and dates go through EncodeNumericKey, and logicals become "T" or
// "F". The result is then cut or filled to keyLength; a negative length counts as 0.
std::string KeyOfValue(const Value& value, int keyLength) {
  std::string key;
  switch (value.type) {
    case ValueType::kChar:
      key = value.text;
      break;
    case ValueType::kNumber:
    case ValueType::kDate:
      key = EncodeNumericKey(value.number);
      break;
    case ValueType::kLogical:
      key = value.logical ? "T" : "F";
      break;
  }
  key.resize(static_cast<size_t>(std::max(0, keyLength)), KeyFill(value.type));
  return key;
}

// Text and logical keys are filled with blanks, encoded numbers and dates with zero bytes.
char KeyFill(ValueType type) { return type == ValueType::kChar || type == ValueType::kLogical ? ' ' : '\0'; }

}  // namespace xbase
