// The full-text index of the demo search service: for every word (letters and digits,
// letter case ignored) the documents whose title or text hold it, built once at start-up
// and read by every connection at the same time without locks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/demo-service/Corpus.h"

namespace demo {

// The words of text, lower-cased: runs of ASCII letters and digits (bytes above 127 count
// as letters, so a UTF-8 word stays whole).
std::vector<std::string> SplitWords(std::string_view text);
// Calls visit for each word SplitWords gives, in order, with where it begins in text.
void ForEachWord(std::string_view text,
                 const std::function<void(const std::string& word, size_t start)>& visit);

struct Hit {
  const Document* document = nullptr;
  uint32_t score = 0;  // higher ranks first
};

class SearchIndex {
 public:
  // A word in the title counts this many times as much as one in the text.
  static constexpr uint32_t kTitleWeight = 10;

  // Indexes every document of corpus; corpus must outlive the index.
  explicit SearchIndex(const Corpus& corpus);

  // Every document that holds all of words (allWords) or any of them, ranked by score:
  // kTitleWeight per occurrence in the title plus one per occurrence in the text; equal
  // scores in document-number order. Repeated words count once; no words, no hits.
  std::vector<Hit> Search(const std::vector<std::string>& words, bool allWords) const;

  size_t WordCount() const { return m_postings.size(); }

 private:
  struct Posting {
    uint32_t doc;      // index into the corpus's documents
    uint16_t inTitle;  // occurrences in the title
    uint16_t inText;   // occurrences in the text (saturated)
  };
  const Corpus& m_corpus;
  std::unordered_map<std::string, std::vector<Posting>> m_postings;  // each by ascending doc
};

}  // namespace demo
