// Building the HTML pages of the demo search service.
#include "tools/demo-service/Pages.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace demo {

namespace {

constexpr const char kServiceName[] = "WebCrawler";

// How many of the query words text holds (each counted as often as the query names it),
// and in first where the first of them begins (npos when it holds none). One pass over
// text's words, so a long query costs no more per document than a short one.
size_t WordsHeld(const std::string& text, const std::unordered_map<std::string, size_t>& wanted,
                 size_t* first) {
  // Keeps a word that text repeats from being counted again. With the query "red red cat", wanted
  // is red 2 and cat 1; the text "red cat red" gives 2 + 1 and nothing for the second red, so 3.
  std::unordered_set<std::string> seen;
  size_t held = 0;
  *first = std::string::npos;
  ForEachWord(text, [&](const std::string& word, size_t start) {
    const auto it = wanted.find(word);
    // Leaves only the callback, and the scan goes on with the next word. The lookup is exact, so
    // the query words must be in the form in which ForEachWord delivers them.
    if (it == wanted.end()) return;
    if (*first == std::string::npos) *first = start;
    if (seen.insert(word).second) held += it->second;
  });
  return held;
}

// Moves pos back to the start of a UTF-8 sequence, so a cut never splits one.
size_t CharStart(const std::string& text, size_t pos) {
  while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  // A pos at or past the end comes back unchanged, as there is no byte there to look at.
  return pos;
}

// Escapes the title itself, so callers pass plain text. What it opens is closed by kPageEnd, which
// each page builder must append last.
std::string PageHead(const std::string& title) {
  return "<HTML>\n<HEAD>\n<TITLE>" + EscapeHtml(title) + "</TITLE>\n</HEAD>\n<BODY>\n";
}

const char kPageEnd[] = "</BODY>\n</HTML>\n";

}  // namespace

std::string DocumentAddress(const std::string& host, uint32_t number) {
  char name[32];
  // Five digits is the least width, not a limit: 7 gives /doc/00007.html and 123456 keeps all six
  // digits. Even the largest uint32_t fits into name.
  std::snprintf(name, sizeof name, "/doc/%05u.html", number);
  return "http://" + host + name;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // An apostrophe passes unchanged, so attribute values built from this must stand in double
      // quotes. Bytes of UTF-8 sequences also pass as they are.
      default:
        out += c;
    }
  }
  return out;
}

std::string EncodeFormValue(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte, so a two-byte character such as C3 A9 becomes %C3%A9. The unsigned type
  // matters: a negative c would make c >> 4 a negative index into kHex. The output holds no &, <,
  // > or quote, which is why ResultPage puts it into links without escaping.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

struct CivilTime {
  int64_t year;
  unsigned month, day;  // from 1
  int weekday;          // 0 Sunday
  int hour, minute, second;
};

// Splits seconds since 1970 in UTC into calendar fields with integer arithmetic only, so neither
// the time zone nor the locale of the process has any effect.
CivilTime CivilTimeOf(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need moving to the day before. For -1, days
  // is 0 and rest is -1; they become -1 and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilTime t;
  // The second % 7 is needed because the first can be negative for early dates, and weekday is
  // used as an array index.
  t.weekday = static_cast<int>((((days + 4) % 7) + 7) % 7);  // 1970-01-01 was a Thursday
  // Civil date from days since 1970 (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  // The calendar repeats every 400 years, which is 146097 days. Adding 719468 counts days from
  // 0000-03-01, so that a leap day falls at the end of its year. The adjustment for negative z
  // makes the division round down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For 1970-01-01, z is 719468, era 4 and
  // dayOfEra 135080; this gives (135080 - 92 + 3 - 0) / 365 = 369, and dayOfYear is 306.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months are counted from March as 0, and each run of five months from there has 153 days. Day
  // 306 gives mp = 1532 / 153 = 10, so day 1 of month 1.
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  t.day = dayOfYear - (153 * mp + 2) / 5 + 1;
  t.month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, hence the extra one: 369
  // + 1600 + 1 = 1970.
  t.year = static_cast<int64_t>(yearOfEra) + era * 400 + (t.month <= 2);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

std::string FormatHttpDate(int64_t seconds) {
  // Fixed English names, as HTTP dates need them in every locale. The order must match CivilTime:
  // Sunday is 0, and month counts from 1, hence the - 1 below.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const CivilTime t = CivilTimeOf(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02d:%02d:%02d GMT", kDays[t.weekday], t.day,
                kMonths[t.month - 1], static_cast<long long>(t.year), t.hour, t.minute, t.second);
  return text;
}

std::string FormatIsoTime(int64_t seconds) {
  const CivilTime t = CivilTimeOf(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(t.year),
                t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// Returns plain text: callers escape it for HTML or XML. The limit does not count the "..." marks.
std::string Excerpt(const Document& document, const std::vector<std::string>& words, size_t limit) {
  // The paragraph that holds the most of the words, the first of them on a tie.
  std::unordered_map<std::string, size_t> wanted;
  for (const std::string& w : words) ++wanted[w];
  const std::string* paragraph = nullptr;
  size_t at = std::string::npos;
  size_t most = 0;
  for (const std::string& p : document.paragraphs) {
    size_t first = std::string::npos;
    const size_t held = WordsHeld(p, wanted, &first);
    // Strictly greater keeps the earliest paragraph on a tie, and a paragraph without any of the
    // words is never chosen here.
    if (held > most) {
      most = held;
      paragraph = &p;
      at = first;
    }
  }
  if (paragraph == nullptr) {
    if (document.paragraphs.empty()) return std::string();
    paragraph = &document.paragraphs.front();
    at = 0;
  }
  const std::string& text = *paragraph;
  if (text.size() <= limit) return text;
  // Start a little before the word, at a blank, so the excerpt reads from a word start.
  size_t begin = at > limit / 4 ? at - limit / 4 : 0;
  if (begin > 0) {
    // With limit 160 and the word at 100, begin is 60. A blank at 57 moves it to 58. If the
    // nearest blank lies more than 80 bytes before the word, begin stays near 60, since starting
    // there could push the word out of the excerpt.
    const size_t blank = text.rfind(' ', begin);
    if (blank == std::string::npos)
      begin = 0;
    else
      begin = at - blank > limit / 2 ? CharStart(text, begin) : blank + 1;
  }
  size_t end = std::min(text.size(), begin + limit);
  if (end < text.size()) {
    // Ends at a blank only if that keeps more than half the limit; otherwise a long run without
    // blanks would leave almost nothing, so the cut falls inside it, at a character start.
    const size_t blank = text.rfind(' ', end);
    end = (blank != std::string::npos && blank > begin + limit / 2) ? blank : CharStart(text, end);
  }
  return (begin > 0 ? "..." : "") + text.substr(begin, end - begin) + (end < text.size() ? "..." : "");
}

// Expects query.first and query.maxHits to be at least 1, as RequestHandler::Query ensures. host
// goes into the links unescaped, so it must hold no character special to HTML.
std::string ResultPage(const std::string& host, const ResultQuery& query, const std::vector<Hit>& hits,
                       const std::vector<std::string>& words, size_t documentCount) {
  const std::string searchPage = "http://" + host + "/WebCrawler/WebQuery.html";
  std::string page = PageHead(std::string(kServiceName) + " Search Results");
  page += "<H1>" + std::string(kServiceName) + " Search Results</H1>\n";
  const size_t total = hits.size();
  // Numbers count from 1 and last is inclusive: with 60 hits, first 26 and maxHits 25, last is
  // min(60, 50) = 50. A first beyond the hits becomes total + 1, which leaves last below first and
  // so skips the list.
  const size_t first = std::min(query.first, total + 1);
  const size_t last = std::min(total, first - 1 + query.maxHits);
  if (words.empty()) {
    page += "<P>Please type one or more words to search for.</P>\n";
  } else {
    page += "<P>" + std::string(kServiceName) + " found " + std::to_string(total) +
            (total == 1 ? " document" : " documents") + " about <B>" + EscapeHtml(query.searchText) +
            "</B> (" + (query.allWords ? "all words" : "any word") + ") in " + std::to_string(documentCount) +
            " documents.";
    if (total > 0)
      page += "<BR>\nShowing documents " + std::to_string(first) + " to " + std::to_string(last) + ".";
    page += "</P>\n";
  }
  if (last >= first) {
    // Takes the first hit's score as the best, so hits must come ranked. The lower bound of 1
    // prevents a division by zero.
    const uint32_t best = std::max<uint32_t>(hits.front().score, 1);
    page += "<DL>\n";
    for (size_t k = first; k <= last; ++k) {
      const Hit& hit = hits[k - 1];
      // Relevance shown as the old services did: the best hit scores 1000.
      const uint64_t relevance = std::max<uint64_t>(1, uint64_t{hit.score} * 1000 / best);
      page += "<DT>" + std::to_string(relevance) + " <A HREF=\"" +
              DocumentAddress(host, hit.document->number) + "\">" + EscapeHtml(hit.document->title) +
              "</A>\n";
      page += "<DD>" + EscapeHtml(Excerpt(*hit.document, words, 160)) + "\n";
    }
    page += "</DL>\n";
  }
  // The service's own links: further pages of this query and a new search.
  const std::string fields = "&amp;searchText=" + EncodeFormValue(query.searchText) +
                             "&amp;maxHits=" + std::to_string(query.maxHits) +
                             (query.allWords ? "&amp;andOr=and" : "");
  page += "<P>";
  if (first > 1) {
    // Stops at 1 instead of wrapping below zero: from first 10 with maxHits 25 the link leads to
    // 1, from 51 to 26.
    const size_t previous = first > query.maxHits ? first - query.maxHits : 1;
    page += "<A HREF=\"" + searchPage + "?next=" + std::to_string(previous) + fields + "\">Previous " +
            std::to_string(query.maxHits) + " documents</A> | ";
  }
  if (last < total) {
    // The next parameter returns through Handle to Query as the number of the first hit to show;
    // the label names only as many as remain, 10 after hit 50 of 60.
    page += "<A HREF=\"" + searchPage + "?next=" + std::to_string(last + 1) + fields + "\">Next " +
            std::to_string(std::min(query.maxHits, total - last)) + " documents</A> | ";
  }
  page += "<A HREF=\"" + searchPage + "\">New search</A></P>\n";
  page += kPageEnd;
  return page;
}

std::string DocumentPage(const Document& document) {
  std::string page = PageHead(document.title);
  page += "<H1>" + EscapeHtml(document.title) + "</H1>\n";
  for (const std::string& p : document.paragraphs) page += "<P>" + EscapeHtml(p) + "</P>\n";
  char number[16];
  std::snprintf(number, sizeof number, "%05u", document.number);
  page += "<HR>\n<P>Document " + std::string(number) + ", last changed " + FormatHttpDate(document.modified) +
          ".</P>\n";
  page += kPageEnd;
  return page;
}

std::string SearchFormPage(const std::string& host, size_t documentCount) {
  std::string page = PageHead(std::string(kServiceName) + " Search");
  page += "<H1>" + std::string(kServiceName) + " Search</H1>\n";
  page += "<P>Searches " + std::to_string(documentCount) +
          " documents by their title and content. Words in a title count more than words in the "
          "text.</P>\n";
  // The field names here must match those that Query reads. An unticked box sends no andOr at all,
  // which Query takes as any word.
  page += "<FORM ACTION=\"http://" + host + "/cgi-bin/WebQuery\" METHOD=\"POST\">\n";
  page += "<P>Find: <INPUT NAME=\"searchText\" SIZE=\"40\">\n";
  page += "<SELECT NAME=\"maxHits\"><OPTION>10<OPTION SELECTED>25<OPTION>100<OPTION>500</SELECT> hits\n";
  page += "<INPUT TYPE=\"checkbox\" NAME=\"andOr\" VALUE=\"and\" CHECKED> all words\n";
  page += "<INPUT TYPE=\"submit\" VALUE=\"Search\"></P>\n</FORM>\n";
  page +=
      "<P>Type words separated by blanks; letter case does not matter. With \"all words\" a document "
      "must hold every word, without it any one of them.</P>\n";
  page += kPageEnd;
  return page;
}

std::string ErrorPage(int status, const std::string& reason, const std::string& message) {
  std::string page = PageHead(std::to_string(status) + " " + reason);
  // The message can quote the request's path or method, so it is escaped like any other text.
  page += "<H1>" + EscapeHtml(reason) + "</H1>\n<P>" + EscapeHtml(message) + "</P>\n";
  page += kPageEnd;
  return page;
}

}  // namespace demo
