// Byte limits on 8-bit text that never split a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Length in bytes of the UTF-8 sequence that lead byte c begins, or 0 when c cannot begin
// one (a continuation byte or an invalid lead byte).
size_t Utf8SequenceLength(unsigned char c);

// text cut to at most maxBytes bytes; when the cut would fall inside a UTF-8 sequence the
// whole sequence is dropped. Bytes that are not valid UTF-8 count as single characters.
std::string CutUtf8(std::string_view text, size_t maxBytes);

// ASCII letter-case folding, as the original platform compared names.
char FoldCase(char c);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// <0, 0, >0 comparing the case-folded bytes, unsigned.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
