// Text as a character field of the results table keeps it.
#include "results/StoredText.h"

#include "platform/Utf8.h"

namespace results {

// The cut comes before the trimming, so a blank that the cut leaves at the end goes too: "ab cd"
// at width 3 becomes "ab".
std::string StoredText(std::string_view text, int width) {
  std::string stored = platform::CutUtf8(text, width < 0 ? 0 : static_cast<size_t>(width));
  stored.resize(TrimmedView(stored).size());
  return stored;
}

std::string_view TrimmedView(std::string_view raw) {
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
  return raw;
}

std::string PaddedText(std::string_view text, int width) {
  std::string padded = StoredText(text, width);
  padded.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
  return padded;
}

std::string KeysAfter(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  // A last byte of 0xFF has no successor and was dropped above, so "AB" gives "AC" and "A"
  // followed by 0xFF gives "B".
  if (!prefix.empty()) prefix.back() = static_cast<char>(prefix.back() + 1);
  return prefix;
}

}  // namespace results
