// The write step: the results table written to one output file, either an HTML page that
// lists results as links under subject and status headings, or a plain list of addresses,
// one per line. The section's filter flags and grouping keys (output/ReportLayout.h) say
// which results, in which order, under which headings; a temporary index over the table
// does the choosing and ordering, and is removed again after the write. The page goes out
// through one buffer, escapes and all, and the Duplicate tests remember texts in one arena
// (output/WrittenTexts.h): no allocation per line.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace results {
class ResultsTable;
}

// Output kinds of a run-preference section, by bit: an HTML page to the HTML file (2) or
// to a dated file (4), or the address list to the URL file (8). 0 writes nothing.
constexpr int kOutputNothing = 0;
constexpr int kOutputHtmlFile = 2;
constexpr int kOutputDatedHtml = 4;
constexpr int kOutputUrlList = 8;

// An HTML kind: bit 2 or 4 set.
inline bool IsHtmlOutput(int kind) { return (kind & (kOutputHtmlFile | kOutputDatedHtml)) != 0; }

struct ReportRequest {
  std::string projectPath;  // the project file: the section's layout and Settings/HREF
  std::string section;      // "U" or "W"
  std::string title;        // the project's title, shown as the page's title and heading
  int outputKind = kOutputNothing;
  std::string outputPath;                  // the file to write; empty: nothing is written
  results::ResultsTable* table = nullptr;  // null (or a table without data): no result lines
  // Selected only: the record numbers (decimal text) of the Results pane's selected lines.
  // Null: every result.
  const std::unordered_set<std::string>* selected = nullptr;
  // Whether a failure is shown in a message box; false: it only comes back in *error (batch
  // mode writes it as an ERROR line instead).
  bool showFailures = true;
};

// Writes the report the request describes, replacing the file whole: the page goes to a
// new file beside it (platform/FileReplacement.h), renamed over the old one only once all
// of it is written, so a failure at any point leaves the old file as it was. Nothing is
// written (and nothing shown) when the kind is 0 or the path is empty. A file that cannot
// be created shows its path and the cause with the caption "Couldn't open for WRITE"; a
// write that fails later (a full disk, also at the last flush or the close) shows
// "Couldn't write" with the path and the cause, caption "Error" (neither is shown when the
// request says so). Either returns false with
// *error (when given) set to that message in one text ("Couldn't write PATH: CAUSE"); true
// when the file was written or there was nothing to write. The project's title and the
// subjects in headings are escaped as titles are (AppendReportTitle). Reads the table, never
// changes it, holding it for reading from the choice of the results to the last line (other
// handles' changes wait); its record pointer and selected tag are where they were
// afterwards. With Old left out, the index is built over the records of the statuses shown
// alone, found through STAT_TAG. An index the engine cannot build is reported by the
// engine; the page then has its header and footer and no result lines.
bool WriteReport(const ReportRequest& request, std::string* error = nullptr);

// Appends a title as a result line shows it (and the page's title and headings): '<',
// '>' and '"' as &lt; &gt; &quot;, all else byte for byte (entities already in it are kept
// as they are).
void AppendReportTitle(std::string& out, std::string_view title);
// Appends an address as a result line writes it: blanks and other control characters,
// '<', '>', '"' and '\'' as percent escapes (%20, %3C, ...), all else byte for byte. So the
// address can neither end the unquoted HREF attribute nor open or close a tag.
void AppendReportAddress(std::string& out, std::string_view address);
