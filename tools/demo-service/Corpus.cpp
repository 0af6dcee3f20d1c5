// Reading the corpus file into documents; see Corpus.h for the format.
#include "tools/demo-service/Corpus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace demo {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted to round down: January of year 0
  // becomes year -1, era -1, year 399 of that era.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // March counts as month 0. Five months from March have 153 days, and the rounding spreads the
  // 31s and 30s: August is month 5 and starts at day 153.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and the day of era 135080, so
  // 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads count digits at text[pos]; false when any is not a digit.
bool Digits(const std::string& text, size_t pos, size_t count, int* value) {
  *value = 0;
  // On failure *value holds the digits read so far, so callers must test the result first.
  for (size_t i = pos; i < pos + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// Checks the length and separators, then the digits, then the ranges, and writes *seconds only
// when all pass. "1970-01-02T00:00:10Z" gives 86410.
bool ParseIsoTime(const std::string& text, int64_t* seconds) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return false;
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) || !Digits(text, 17, 2, &second))
    return false;
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table of month lengths.
  if (month < 1 || month > 12 || day < 1) return false;
  const int monthDays = kMonthDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day > monthDays || hour > 23 || minute > 59 || second > 59) return false;
  *seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
             hour * 3600 + minute * 60 + second;
  return true;
}

Status Corpus::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error("cannot open corpus " + path + ": " + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return Status::Error("cannot read corpus " + path);
  return Parse(bytes.str(), path);
}

// The old contents go first and the new ones are stored only at the end, so a failed parse leaves
// the corpus empty, not half filled.
Status Corpus::Parse(const std::string& bytes, const std::string& name) {
  m_documents.clear();
  m_byNumber.clear();
  std::vector<Document> documents;
  size_t lineNumber = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // The last line may lack its newline.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + " line " + std::to_string(lineNumber);
    if (line.empty()) continue;
    // Once a document has begun, a line starting with '#' is an ordinary paragraph.
    if (line[0] == '#' && documents.empty()) continue;
    if (line.find('\0') != std::string::npos) return Status::Error(where + ": a zero byte in the text");
    if (line[0] != '@') {
      if (documents.empty()) return Status::Error(where + ": text before the first document");
      documents.back().paragraphs.push_back(line);
      continue;
    }
    // "@NNNNN YYYY-MM-DDTHH:MM:SSZ Title"
    Document doc;
    size_t i = 1;
    uint64_t number = 0;
    // Reads up to nine digits so that a ninth can be noticed: eight leave i at 9, nine leave it at
    // 10 and are refused below.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i <= 9)
      number = number * 10 + (line[i++] - '0');
    if (i == 1 || i > 9 || i >= line.size() || line[i] != ' ' || number == 0)
      return Status::Error(where + ": a document line must begin with '@' and a number from 1 to 99999999");
    doc.number = static_cast<uint32_t>(number);
    // A line that ends early gives a shorter string, which ParseIsoTime refuses.
    const std::string time = line.substr(i + 1, 20);
    if (!ParseIsoTime(time, &doc.modified))
      return Status::Error(where + ": '" + time + "' is not a time of the form YYYY-MM-DDTHH:MM:SSZ");
    // The time fills i + 1 to i + 20, a space follows, and the title needs at least one character.
    // For "@00001" i is 6, so the title starts at 28.
    if (line.size() < i + 23 || line[i + 21] != ' ')
      return Status::Error(where + ": the document has no title");
    doc.title = line.substr(i + 22);
    documents.push_back(std::move(doc));
  }
  if (documents.empty()) return Status::Error(name + ": no documents");

  // Sorts indices, not documents, so m_documents keeps the order of the file.
  std::vector<uint32_t> byNumber(documents.size());
  for (uint32_t k = 0; k < byNumber.size(); ++k) byNumber[k] = k;
  std::sort(byNumber.begin(), byNumber.end(),
            [&](uint32_t a, uint32_t b) { return documents[a].number < documents[b].number; });
  // After sorting, equal numbers are neighbours, so one pass finds any duplicate.
  for (size_t k = 1; k < byNumber.size(); ++k) {
    if (documents[byNumber[k]].number == documents[byNumber[k - 1]].number)
      return Status::Error(name + ": document number " + std::to_string(documents[byNumber[k]].number) +
                           " is used twice");
  }
  m_documents = std::move(documents);
  m_byNumber = std::move(byNumber);
  return Status::Ok();
}

// Binary search over the sorted indices. With numbers 3, 10 and 20, a search for 11 stops at 20,
// hence the comparison before returning. The pointer refers into m_documents and does not outlast
// the next Parse.
const Document* Corpus::Find(uint32_t number) const {
  auto it = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), number,
                             [&](uint32_t index, uint32_t n) { return m_documents[index].number < n; });
  if (it == m_byNumber.end() || m_documents[*it].number != number) return nullptr;
  return &m_documents[*it];
}

}  // namespace demo
