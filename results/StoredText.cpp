// Text as a character field of the results table keeps it.
#include "results/StoredText.h"

#include "platform/Utf8.h"

namespace results {

std::string StoredText(std::string_view text, int width) {
  std::string stored = platform::CutUtf8(text, width < 0 ? 0 : static_cast<size_t>(width));
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\0')) stored.pop_back();
  return stored;
}

std::string PaddedText(std::string_view text, int width) {
  std::string padded = StoredText(text, width);
  padded.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
  return padded;
}

}  // namespace results
