// Fuzz target: arbitrary bytes as an expression over the results table's fields. Parses
// them and, when they parse, evaluates the result on a full record and on a short one, as
// a value, a filter and a key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tools/trawl-db/ResultsSchema.h"
#include "xbase/Expression.h"

namespace {

// One record of the results table as stored: delete flag, then every field padded.
const std::string& SampleRecord() {
  static const std::string record = [] {
    const char* values[] = {"1700000000",
                            "1700000000",
                            "1700000123",
                            "Astronomy",
                            "Search 1",
                            "A title",
                            "http://example.com/a/b",
                            "N",
                            "N",
                            "R",
                            "Y",
                            "         0"};
    std::string r = " ";
    int i = 0;
    for (const xbase::FieldDef& f : trawldb::ResultsFields()) {
      std::string v = values[i++];
      if (f.type == 'N') v.insert(0, f.length - std::min<int>(f.length, v.size()), ' ');
      v.resize(f.length, ' ');
      r += v;
    }
    return r;
  }();
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<xbase::FieldDef> fields = trawldb::ResultsFields();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<xbase::Expression> expression;
  if (!xbase::Expression::Parse(text, fields, &expression).ok()) return 0;
  (void)expression->Type();
  const int width = expression->Width();
  for (std::string_view record :
       {std::string_view(SampleRecord()), std::string_view("*"), std::string_view()}) {
    xbase::Value value = expression->Evaluate(record, 3);
    (void)expression->IsTrue(record, 3);
    (void)expression->Key(record, 240, 3);
    if (width > 0 && width <= 240) (void)expression->Key(record, width, 3);
    (void)xbase::KeyOfValue(value, 8);
    (void)xbase::KeyFill(value.type);
  }
  return 0;
}
