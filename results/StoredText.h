// Text as a character field of the results table keeps it: cut to the field's width
// (never inside a UTF-8 sequence) and read back without trailing blanks. The identity of a
// result compares these forms, so a value longer than its field is still recognised.
#pragma once

#include <string>
#include <string_view>

namespace results {

std::string StoredText(std::string_view text, int width);
// A field's bytes as stored without their trailing blanks (and NULs): what Field::Text
// gives, without a copy.
std::string_view TrimmedView(std::string_view raw);

// text cut to width and padded with blanks to exactly width bytes (a seek key's part).
std::string PaddedText(std::string_view text, int width);

// The least key above every key that begins with prefix (the end of prefix's range for
// Table::KeyRecords); empty when there is none (the range runs to the last key).
std::string KeysAfter(std::string prefix);

}  // namespace results
