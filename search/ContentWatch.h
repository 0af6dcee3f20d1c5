// Watching a monitored page by its content when its server gives no usable Last-Modified
// (with the settings file's [Monitor] ContentWatch=1): the page's visible text is reduced to
// a 32-bit checksum, kept in the result's CRC field. The first check only keeps it; a later
// check whose checksum differs from the kept one marks the result Modified, as a newer
// Last-Modified does, and the new checksum is kept in its place (as the scan keeps the time
// of the check in MODIFIED), so the next check reports only a further change.
//
// Visible text: the body of an HTML or XML page (or of one that names no Content-Type)
// without its tags, comments and declarations, and without what <script> and <style>
// hold. Every run of white space counts as one blank, and so does a tag that begins or ends
// a block (a paragraph, a table cell, a line break, ...); other tags (bold, a link, ...)
// count as nothing, and blanks at either end do not count. So a change of markup alone, or
// of a token in an attribute, is no change. A page of any other type counts with all its
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RunContext;

// The content of one monitored result, handed to its check and back.
struct ContentCheck {
  uint32_t stored = 0;    // the checksum kept with the result; 0: none yet
  bool store = false;     // set by the check when checksum is to be kept with the result
  uint32_t checksum = 0;  // the page's checksum, when store is set: the first, or a changed one
};

// True when the settings file's [Monitor] ContentWatch is on.
bool ContentWatchOn();

// The checksum of a page's content, fed a block at a time: CRC-32 of its visible text (or
// of every byte when it is no markup).
class ContentChecksum {
 public:
  explicit ContentChecksum(bool markup = true) : m_markup(markup) {}
  void Add(const char* data, size_t size);
  // Never 0, which the results table keeps for "no checksum yet".
  uint32_t Value() const;

 private:
  enum class State : uint8_t {
    kText,
    kLessThan,    // after "<"
    kEndTagOpen,  // after "</"
    kTagName,
    kTag,     // in a tag, after its name
    kQuoted,  // in a quoted attribute value
    kBang,    // after "<!"
    kComment,
    kBogus,    // "<!DOCTYPE ...>", "<?...>" and the like, up to ">"
    kRawText,  // what <script> or <style> holds, up to its end tag
  };
  void Text(unsigned char c);
  void EndOfTag();

  bool m_markup;
  State m_state = State::kText;
  uint32_t m_crc = 0xFFFFFFFFu;
  bool m_blank = false;  // a blank is due before the next visible character
  bool m_any = false;    // a visible character was taken
  bool m_endTag = false;
  bool m_afterEquals = false;
  char m_quote = 0;
  char m_name[12] = {};  // the tag name's first bytes, lower-cased
  size_t m_nameLength = 0;
  int m_dashes = 0;
  const char* m_rawEnd = nullptr;  // "script" or "style"
  size_t m_rawMatched = 0;         // bytes of "</" + m_rawEnd seen in a row
};

// What a saved response says about its page's content.
struct PageContent {
  enum class Verdict {
    kWhole,       // checksum holds the page's
    kNoResponse,  // no status line and header block
    kNotOk,       // a status other than 200 (status says which)
    kCutShort,    // fewer body bytes than its Content-Length
    kEmpty,       // no body at all
  };
  Verdict verdict = Verdict::kNoResponse;
  std::string statusLine;
  std::string status;  // the status line's code and reason ("404 Not Found")
  uint32_t checksum = 0;
};

// Reads the page file a block at a time.
PageContent ReadPageContent(const std::string& pagePath);

// Judges the page fetched into pagePath by its content against check.stored: true when it
// changed. The status bar and the DETAIL log say "Monitor: First content check", "Monitor:
// Content changed" or "Monitor: Content same"; a page that did not arrive whole (arrived
// false: its fetch failed), is not there or is not a page gives an ERROR line, false and
// nothing to keep.
bool JudgeContent(RunContext& run, const std::string& url, const std::string& pagePath, bool arrived,
                  ContentCheck& check);
