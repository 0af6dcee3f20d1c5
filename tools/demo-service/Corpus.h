// The documents the demo search service answers from, read from its corpus file.
//
// File format (written by make-corpus.py): comment lines beginning with '#' before the
// first document; each document begins with a line "@NNNNN YYYY-MM-DDTHH:MM:SSZ Title"
// (number, last-modified time in UTC, title) and continues with one line per paragraph of
// its text up to the next line beginning with '@'. Empty lines are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo-service/Status.h"

namespace demo {

struct Document {
  uint32_t number = 0;                  // the NNNNN of its address /doc/NNNNN.html
  int64_t modified = 0;                 // last-modified time, seconds since 1970 UTC
  std::string title;                    // one line, no markup characters expected
  std::vector<std::string> paragraphs;  // the text, one entry per paragraph
};

class Corpus {
 public:
  // Reads path. On failure (file unreadable, a malformed "@" line, text before the first
  // document, a number used twice, no document at all) returns an error naming the file
  // and line, and leaves this corpus empty.
  Status Load(const std::string& path);
  // Same, from the file's bytes; name is used in messages.
  Status Parse(const std::string& bytes, const std::string& name);

  const std::vector<Document>& Documents() const { return m_documents; }
  // The document with that number, or nullptr.
  const Document* Find(uint32_t number) const;

 private:
  std::vector<Document> m_documents;  // in file order
  std::vector<uint32_t> m_byNumber;   // indexes into m_documents, ordered by number
};

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ"; false when the text is not of that form
// or names an impossible date or time.
bool ParseIsoTime(const std::string& text, int64_t* seconds);

}  // namespace demo
