// Byte limits that never split a UTF-8 sequence, and ASCII case folding.
#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

size_t Utf8SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // Walk the text as characters: a well-formed sequence is one character, any other
  // byte is a character of its own. Stop before the first character that does not fit.
  size_t pos = 0;
  while (pos < maxBytes) {
    size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[pos]));
    bool wellFormed = length > 1 && pos + length <= text.size();
    for (size_t i = 1; wellFormed && i < length; ++i)
      wellFormed = IsContinuation(static_cast<unsigned char>(text[pos + i]));
    size_t step = wellFormed ? length : 1;
    if (pos + step > maxBytes) break;
    pos += step;
  }
  return std::string(text.substr(0, pos));
}

// Folds to lower case, so that the punctuation between 'Z' and 'a' ('_', '[', ...) sorts
// before the letters, as it did in the original platform's case-insensitive order.
char FoldCase(char c) { return LowerAscii(c); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  // Lines of one list often share long beginnings (addresses): skip equal words at once.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;  // the common case in sorted lists of similar lines
    unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
