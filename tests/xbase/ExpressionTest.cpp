// The expression evaluator and the key encoding, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/Expression.h"
#include "xbase/KeyEncoding.h"

using xbase::Expression;
using xbase::FieldDef;
using xbase::Value;
using xbase::ValueType;

namespace {

// Fields lie back to back after the one-byte delete flag, so their order and lengths fix every
// offset: NAME starts at byte 1, FACILITY at 11, TAGGED at 21, PRICE at 31, BORN at 39 and OK at
// 47. Record() spells out those same 48 bytes, so the two must change together.
const std::vector<FieldDef> kFields = {
    {"NAME", 'C', 10, 0}, {"FACILITY", 'C', 10, 0}, {"TAGGED", 'N', 10, 0},
    {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8, 0},      {"OK", 'L', 1, 0},
};

// A record: delete flag, then the fields as stored.
std::string Record(bool deleted = false) {
  return std::string(deleted ? "*" : " ") + "Smith     " + " audio    " + "1234567890" + "   12.50" +
         "20000101" + "T";
}

// One expression and what it must give; type decides which of the want values is compared. width
// is known from parsing alone, before any record is seen, so it can exceed the length of the
// result: TRIM(UPPER(facility)) has width 10 but yields the 6 characters of " AUDIO".
struct EvalCase {
  const char* text;
  ValueType type;
  const char* wantText;  // character results
  double wantNumber;     // numeric and date results
  bool wantLogical;
  int width;
};

// The = and # operators compare only as far as the right operand reaches: FACILITY = ' aud' holds,
// the swapped form does not, and NAME # 'Smith' is false despite NAME's trailing blanks. == wants
// the whole text. STR fills its width with stars when the number does not fit, and without further
// arguments uses width 10 and no decimals, so 12.5 becomes 13.
const EvalCase kEvalCases[] = {
    {"name", ValueType::kChar, "Smith     ", 0, false, 10},
    {"NAME + FACILITY", ValueType::kChar, "Smith      audio    ", 0, false, 20},
    {"SUBSTR(NAME,2,3)", ValueType::kChar, "mit", 0, false, 3},
    {"SUBSTR(NAME,9,5)", ValueType::kChar, "  ", 0, false, 5},
    {"SUBSTR(NAME,3)", ValueType::kChar, "ith     ", 0, false, 8},
    {"STR(TAGGED,10,0)", ValueType::kChar, "1234567890", 0, false, 10},
    {"STR(TAGGED,12)", ValueType::kChar, "  1234567890", 0, false, 12},
    {"STR(PRICE,8,3)", ValueType::kChar, "  12.500", 0, false, 8},
    {"STR(TAGGED,5)", ValueType::kChar, "*****", 0, false, 5},
    {"STR(PRICE)", ValueType::kChar, "        13", 0, false, 10},
    {"TRIM(UPPER(facility))", ValueType::kChar, " AUDIO", 0, false, 10},
    {"ALLTRIM(FACILITY)+'!'", ValueType::kChar, "audio!", 0, false, 11},
    {"LOWER(\"AbC\")", ValueType::kChar, "abc", 0, false, 3},
    {"DTOS(BORN)", ValueType::kChar, "20000101", 0, false, 8},
    {"LEFT(NAME,2)+RIGHT(NAME,3)", ValueType::kChar, "Sm   ", 0, false, 5},
    {"IIF(OK,'yes','no')", ValueType::kChar, "yes", 0, false, 3},
    {"TAGGED", ValueType::kNumber, "", 1234567890, false, 8},
    {"PRICE * 2 - 5", ValueType::kNumber, "", 20, false, 8},
    {"-PRICE", ValueType::kNumber, "", -12.5, false, 8},
    {"VAL('  42')", ValueType::kNumber, "", 42, false, 8},
    {"BORN", ValueType::kDate, "", 2451545, false, 8},
    {"BORN + 1", ValueType::kDate, "", 2451546, false, 8},
    {"TRIM(UPPER(facility))==\" AUDIO\"", ValueType::kLogical, "", 0, true, 1},
    {"TRIM(UPPER(facility))==\" AUD\"", ValueType::kLogical, "", 0, false, 1},
    {"FACILITY = ' aud'", ValueType::kLogical, "", 0, true, 1},
    {"' aud' = FACILITY", ValueType::kLogical, "", 0, false, 1},
    {"NAME # 'Smith'", ValueType::kLogical, "", 0, false, 1},
    {"NAME <> 'Jones'", ValueType::kLogical, "", 0, true, 1},
    {"NAME != 'Jones' .AND. TAGGED > 5", ValueType::kLogical, "", 0, true, 1},
    {".NOT. DELETED()", ValueType::kLogical, "", 0, true, 1},
    {"DELETED() .OR. PRICE <= 12", ValueType::kLogical, "", 0, false, 1},
    {"!OK", ValueType::kLogical, "", 0, false, 1},
    {"'mit' $ NAME .and. .t.", ValueType::kLogical, "", 0, true, 1},
    {"(NAME='S') .AND. (PRICE >= 12.5)", ValueType::kLogical, "", 0, true, 1},
    {"[br]+'a'", ValueType::kChar, "bra", 0, false, 3},
};

TEST(Expression, EvaluatesEachForm) {
  for (const EvalCase& c : kEvalCases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<Expression> e;
    xbase::Status s = Expression::Parse(c.text, kFields, &e);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(e->Type(), c.type);
    EXPECT_EQ(e->Width(), c.width);
    Value v = e->Evaluate(Record());
    switch (c.type) {
      case ValueType::kChar:
        EXPECT_EQ(v.text, c.wantText);
        break;
      case ValueType::kLogical:
        EXPECT_EQ(v.logical, c.wantLogical);
        break;
      // Numbers and dates both arrive in v.number. A date is its Julian day, which is why BORN + 1
      // is simply 2451546.
      default:
        EXPECT_DOUBLE_EQ(v.number, c.wantNumber);
    }
  }
  std::unique_ptr<Expression> e;
  ASSERT_TRUE(Expression::Parse("DELETED()", kFields, &e).ok());
  EXPECT_TRUE(e->IsTrue(Record(true)));
  EXPECT_FALSE(e->IsTrue(Record(false)));
}

// Key() must give the same bytes as evaluating first and encoding the value with KeyOfValue,
// whatever the key length. The lengths 1 and 3 cut most texts, and 25 pads them.
TEST(Expression, KeysAreTheValuesAsATagStoresThem) {
  // These join a field to a SUBSTR that starts at 0, starts past the end or has a negative length.
  // A wrong byte count for the odd part would shift everything joined after it.
  std::vector<std::string> texts = {"SUBSTR(NAME,0,3)+NAME", "SUBSTR(NAME,20,3)+FACILITY",
                                    "SUBSTR(NAME,2,-1)+NAME", "NAME+SUBSTR(FACILITY,3)",
                                    "FACILITY+NAME+FACILITY"};
  for (const EvalCase& c : kEvalCases) texts.push_back(c.text);
  // Whole records, and one too short for the fields (its fields read as blanks).
  const std::string kRecords[] = {Record(), Record(true), Record().substr(0, 15)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::unique_ptr<Expression> e;
    ASSERT_TRUE(Expression::Parse(text, kFields, &e).ok());
    for (const std::string& record : kRecords)
      for (int keyLength : {1, 3, e->Width(), 25})
        EXPECT_EQ(e->Key(record, keyLength, 7), xbase::KeyOfValue(e->Evaluate(record, 7), keyLength))
            << keyLength;
  }
}

TEST(Expression, ParseErrorsAreStatusesNamingTheExpression) {
  const char* kBad[] = {
      "",
      "NAME +",
      "NOPE",
      "SUBSTR(NAME)",
      "'open",
      "NAME + TAGGED",
      "(NAME",
      "NAME)",
      ".AND. NAME",
      "STR('x')",
      "NAME # 1",
      "FOO(NAME)",
      "TAGGED .AND. .T.",
      "1 2",
      "NAME ++ NAME",
      "@",
      ".NOT. NAME",
  };
  for (const char* text : kBad) {
    SCOPED_TRACE(text);
    std::unique_ptr<Expression> e;
    xbase::Status s = Expression::Parse(text, kFields, &e);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), xbase::kErrExpression);
    // A failed parse must leave the caller's pointer empty, not holding a half-built expression.
    EXPECT_EQ(e, nullptr);
  }
  // Deep nesting is refused rather than exhausting the stack.
  std::string deep = std::string(5000, '(') + "NAME" + std::string(5000, ')');
  std::unique_ptr<Expression> e;
  EXPECT_FALSE(Expression::Parse(deep, kFields, &e).ok());
  // OK is logical, so this chain is well typed and a type error cannot explain the refusal. It
  // nests through a prefix operator, where the case above nests through parentheses.
  std::string manyNots;
  for (int i = 0; i < 3000; ++i) manyNots += ".NOT. ";
  EXPECT_FALSE(Expression::Parse(manyNots + "OK", kFields, &e).ok());
  // A value longer than any record is refused, and told apart from other failures.
  for (const char* wide : {"STR(TAGGED,200000000)", "LEFT(NAME,9999999999)",
                           "IIF(.T.,'a',STR(TAGGED,70000))='a'", "SUBSTR(NAME,-99999999999,99999999999)"}) {
    SCOPED_TRACE(wide);
    bool tooWide = false;
    // Width is judged for operands too, not just for the result: the IIF comparison is a logical
    // of width 1, and its 70000-wide STR sits in the branch that .T. never takes, yet it is
    // refused. Some arguments also exceed 32 bits and must not wrap round to a small width.
    xbase::Status s = Expression::Parse(wide, kFields, &e, &tooWide);
    EXPECT_EQ(s.code(), xbase::kErrExpression);
    EXPECT_TRUE(tooWide);
  }
  // Starts as true, so the check below proves that Parse clears the flag for an ordinary error.
  bool tooWide = true;
  EXPECT_FALSE(Expression::Parse("NOPE", kFields, &e, &tooWide).ok());
  EXPECT_FALSE(tooWide);
  // 65535 is still accepted, while 70000 above is not.
  EXPECT_TRUE(Expression::Parse("STR(TAGGED,65535)", kFields, &e, &tooWide).ok());
  EXPECT_FALSE(tooWide);
}

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned: a signed 0xC0 would be negative, and c >> 4 would index
  // before the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST(KeyEncoding, NumericKeysOrderAsNumbers) {
  struct Case {
    double value;
    const char* hex;
  };
  // A key is the IEEE double, high byte first, with the sign bit flipped for positive values and
  // all bits inverted for negative ones. 8 is 40 20 00..., so its key is C0 20 00...; -1 is BF F0
  // 00..., so its key is 40 0F FF....
  const Case kCases[] = {
      {0, "80 00 00 00 00 00 00 00"},       {8, "C0 20 00 00 00 00 00 00"},
      {45.4, "C0 46 B3 33 33 33 33 33"},    {76.8, "C0 53 33 33 33 33 33 33"},
      {-0.5, "40 1F FF FF FF FF FF FF"},    {-1, "40 0F FF FF FF FF FF FF"},
      {2430426, "C1 42 8A ED 00 00 00 00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    std::string key = xbase::EncodeNumericKey(c.value);
    EXPECT_EQ(Hex(key), c.hex);
    // Starts at a value that is not among the cases, so a decoder that stores nothing fails even
    // for 0.
    double back = 1;
    ASSERT_TRUE(xbase::DecodeNumericKey(key, &back));
    EXPECT_EQ(back, c.value);
  }
  // The two zeros differ in their sign bit, so encoding the raw bits would give equal numbers
  // different keys.
  EXPECT_EQ(xbase::EncodeNumericKey(-0.0), xbase::EncodeNumericKey(0.0));
  // std::string compares bytes as unsigned, as a key comparison must. The list crosses zero and
  // spans extreme exponents, where an error in sign or byte order would show.
  const double kOrdered[] = {-1e300, -1000, -1, -0.5, 0, 1e-300, 0.5, 1, 8, 1000, 1e300};
  for (size_t i = 1; i < sizeof kOrdered / sizeof kOrdered[0]; ++i)
    EXPECT_LT(xbase::EncodeNumericKey(kOrdered[i - 1]), xbase::EncodeNumericKey(kOrdered[i])) << kOrdered[i];
}

TEST(KeyEncoding, DatesAreJulianDays) {
  struct Case {
    const char* text;
    long day;
  };
  // Blank text, letters among the digits and month 13 all give day 0, the answer for no valid
  // date.
  const Case kCases[] = {{"19950612", 2449881}, {"20000101", 2451545}, {"19420307", 2430426},
                         {"        ", 0},       {"2000AB01", 0},       {"20001301", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xbase::JulianDayOfText(c.text), c.day);
    // Day 0 stands for many different texts, so it has no single text to turn back into.
    if (c.day > 0) {
      EXPECT_EQ(xbase::TextOfJulianDay(c.day), c.text);
    }
  }
  // Keys of a tag: character values padded or cut, numbers and dates 8 bytes.
  std::unique_ptr<Expression> e;
  ASSERT_TRUE(Expression::Parse("BORN", kFields, &e).ok());
  EXPECT_EQ(Hex(e->Key(Record(), 8)), Hex(xbase::EncodeNumericKey(2451545)));
  ASSERT_TRUE(Expression::Parse("NAME", kFields, &e).ok());
  EXPECT_EQ(e->Key(Record(), 12), "Smith       ");
  EXPECT_EQ(e->Key(Record(), 3), "Smi");
}

}  // namespace
