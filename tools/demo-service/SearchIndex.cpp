// Building and querying the inverted index of the demo search service.
#include "tools/demo-service/SearchIndex.h"

#include <algorithm>

namespace demo {

namespace {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Adds n to a 16-bit count without wrapping.
void AddSaturated(uint16_t* count, size_t n) {
  const size_t sum = *count + n;
  *count = static_cast<uint16_t>(std::min<size_t>(sum, 0xFFFF));
}

}  // namespace

void ForEachWord(std::string_view text,
                 const std::function<void(const std::string& word, size_t start)>& visit) {
  std::string word;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    word.clear();
    while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) word += Lower(text[i++]);
    if (word.empty()) break;
    visit(word, start);
  }
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  ForEachWord(text, [&words](const std::string& word, size_t) { words.push_back(word); });
  return words;
}

SearchIndex::SearchIndex(const Corpus& corpus) : m_corpus(corpus) {
  const std::vector<Document>& docs = corpus.Documents();
  // Per document: the counts of each of its words, then one posting per word.
  std::unordered_map<std::string, Posting> counts;
  for (uint32_t d = 0; d < docs.size(); ++d) {
    counts.clear();
    for (std::string& w : SplitWords(docs[d].title)) {
      Posting& p = counts.try_emplace(std::move(w), Posting{d, 0, 0}).first->second;
      AddSaturated(&p.inTitle, 1);
    }
    for (const std::string& paragraph : docs[d].paragraphs) {
      for (std::string& w : SplitWords(paragraph)) {
        Posting& p = counts.try_emplace(std::move(w), Posting{d, 0, 0}).first->second;
        AddSaturated(&p.inText, 1);
      }
    }
    for (auto& [word, posting] : counts) m_postings[word].push_back(posting);
  }
}

std::vector<Hit> SearchIndex::Search(const std::vector<std::string>& words, bool allWords) const {
  std::vector<const std::vector<Posting>*> lists;
  std::vector<std::string> unique = words;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  for (const std::string& w : unique) {
    auto it = m_postings.find(w);
    if (it != m_postings.end()) {
      lists.push_back(&it->second);
    } else if (allWords) {
      return {};
    }
  }
  if (lists.empty()) return {};

  const std::vector<Document>& docs = m_corpus.Documents();
  // Scores and the number of query words found, one slot per document: the corpus is a
  // few thousand documents, so a dense array is cheaper than merging lists.
  std::vector<uint32_t> score(docs.size(), 0);
  std::vector<uint32_t> found(docs.size(), 0);
  for (const auto* list : lists) {
    for (const Posting& p : *list) {
      score[p.doc] += kTitleWeight * p.inTitle + p.inText;
      ++found[p.doc];
    }
  }
  const size_t needed = allWords ? lists.size() : 1;
  std::vector<Hit> hits;
  for (uint32_t d = 0; d < docs.size(); ++d) {
    if (found[d] >= needed) hits.push_back(Hit{&docs[d], score[d]});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.document->number < b.document->number;
  });
  return hits;
}

}  // namespace demo
