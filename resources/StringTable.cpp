// The program's numbered texts: messages, menu prompts, status-bar widths and the tips.
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace resources {

namespace {

// Keeps the numbered texts in one constant array and finds them by binary search on the id.
// LoadResourceString does the search and tells a missing id from a present one; ResourceString
// builds on it and turns a missing id into an empty string. StringTableIsSorted checks the
// ascending order that the search depends on, but the lookup itself does not call it. There is no
// state that changes, so the calls can come in any order. A new text has to be inserted at the
// place its id demands, not appended at the end.
struct Entry {
  // The ids leave gaps (4006 is followed by 4008), so an id is not a position in the array and
  // must be searched for. Some ids are also reached by counting: the tips start at kIdsFirstTip
  // and there are kTipCount of them, so the last is 7001 + 30 - 1 = 7030. Adding or removing a tip
  // means keeping that range unbroken and changing kTipCount with it.
  int id;
  const char* text;
};

// Sorted by id (checked by the lookup's binary search in a test).
constexpr Entry kStrings[] = {
    {2, "Trawl\nTrawl\nTrawl\nTrawl (*.TRW)\n.TRW\nTrawl.Document\nTrawl Document"},
    {100, "OLE 2.0 initialization failed.  Make sure that the OLE libraries are the correct version."},
    {136, "Proxy"},
    {137, "Server"},
    {138, "Port"},
    {139, "Reg"},
    {140, "RegEMail"},
    {144, "Options"},
    {145, "Browser"},
    {2001, "              "},
    {2002, "000000"},
    {2003, "                "},
    {4001, "Search only the selected subject"},
    {4002, "Add a single custom search to the selected subject"},
    {4003, "Add a subject to this file"},
    {4004, "Show database status"},
    {4005, "Add a result for tracking or monitoring"},
    {4006, "Start the search (All Subjects)"},
    {4008, "Do not do a new search, just update the Monitored URLs"},
    {4501, "Include the New URLs in the results list"},
    {4502, "Include the Modified URLs in the results list"},
    {4503, "Include the Old URLs in the results list"},
    {4507, "Add a new set of keywords to search for"},
    {4508, "Delete an item from the selected list"},
    {4509, "Write out the selected results based on Write Preferences"},
    {4510, "Write out results based on Write Preferences"},
    {4512, "Insert item into the selected list"},
    {4513, "Pack and Reindex the Results database"},
    {4514, "Edit an item in the selected list"},
    {4515, "Reject the result"},
    {4516, "Set the selected to 'Monitored'"},
    {4517, "Toggle Error Logging"},
    {4518, "Toggle Detail Logging"},
    {4519, "Toggle between URLs and Titles"},
    {4520, "Sets the preferences for unattended operation (/U)"},
    {4521, "Sets the selected results to not be monitored by the computer"},
    {4522, "Sets the selected results to New"},
    {4523, "Sets the selected results to Old"},
    {4524, "Set the selected result to 'Viewed'"},
    {4525, "Sets the selected results to 'Has not been viewed'"},
    {4526, "Sets the selected results to Modified"},
    {4530, "Make subjects and feed searches from a subscription list (OPML)"},
    {5001, "Too many subjects.  Windows limits exceeded."},
    {5002, "Too many searches.  Windows limits exceeded."},
    {7001, "Select a subject on the left to see its searches, and every result they found."},
    {7002, "Search > All Subjects (Go), or Ctrl+Shift+S, asks every search of every subject at once."},
    {7003, "New marks what the last search found for the first time; older finds turn Old."},
    {7004, "Press Left and Right to move between the Subjects, Searches and Results panes."},
    {7005, "Click a pane's caption to clear its selection; click again to select every line."},
    {7006, "Insert adds an item to the active pane: a subject, a search or a result."},
    {7007, "Delete removes the selected items of the active pane, after asking you."},
    {7008, "Set a result to Monitored (Ctrl+W) and Trawl tells you when its page changes."},
    {7009, "Reject a result (Ctrl+R) and it stays rejected, however often it is found again."},
    {7010, "Turn on File > Error Logging to keep a log of what went wrong during a search."},
    {7011, "Detail Logging writes the start and the end of every search into the project's log."},
    {7012, "Use the View menu to choose which results are listed: New, Modified, Old or Rejected."},
    {7013, "View > Exclude > Duplicate URLs lists every address only once."},
    {7014, "View > Show URLs lists the results by their addresses instead of their titles."},
    {7015, "Sort by Date lists results in the order they were last found."},
    {7016, "Double-click a result to open its page in your web browser."},
    {7017, "Write > All writes your results as an HTML page, grouped by subject and status."},
    {7018, "Edit > Options sets your browser, your e-mail address and an HTTP proxy."},
    {7019, "Add Result (URL), Ctrl+U, lets you track a page you found yourself."},
    {7020, "File > Import picks the links out of any HTML file into the selected subject."},
    {7021, "Start Trawl with /U and a project file to search unattended, from a scheduler."},
    {7022, "Add /E as well and Trawl closes by itself once the unattended search is done."},
    {7023, "Keep Source keeps each result page beside the subject file, for a closer look."},
    {7024, "Stop Search (Ctrl+T) ends a running search after the page it is reading."},
    {7025, "File > Utils > Show Status counts your results by status and flag."},
    {7026, "Pack and Reindex Results removes deleted results for good and rebuilds the index."},
    {7027, "Each project keeps its subjects and results in its own data directory."},
    {7028, "The status bar shows which statuses are listed and how many results there are."},
    {7029, "Copy (Ctrl+C) puts the addresses of the selected results on the clipboard."},
    {7030, "Add More Searches (Ctrl+D) gives a subject new keywords to search for."},
    {32770, "Launch Browser with selected result or selected search"},
    {32771, "Launch browser with Ashgrove's Home Page"},
    {32775, "Include the Rejected URLs in the results list"},
    {32776, "Exclude duplicate titles from the results list"},
    {32777, "Exclude Monitored URLs from the results list"},
    {32778, "Exclude URLs that are not Monitored from the results list"},
    {32779, "Exclude Viewed URLs from the results list"},
    {32780, "Exclude URLs that have not been Viewed from the results list"},
    {32781, "Set the preferences for writing results when search is complete"},
    {32782, "Schedule Trawl to run at a specified time"},
    {32786, "Exclude duplicate URLs from the results list"},
    {32787, "Sort the results by date"},
    {32788, "Sort the results alphabetically"},
    {32790, "Stop the search"},
    {32791, "Toggle the layout between vertical and horizontal"},
    {32792, "Keeps source from each search for diagnostics"},
    {32795, "Set options for all instances of Trawl"},
    {57600, "Create a new document"},
    {57601, "Open an existing document"},
    {57616, "Open this document"},
    {57617, "Open this document"},
    {57618, "Open this document"},
    {57619, "Open this document"},
    {57634, "Copy the selection and put it on the Clipboard"},
    {57664, "Display program information, version number and copyright"},
    {57665, "Quit the application; prompts to save documents"},
    {57666, "List Help topics"},
    {57667, "Display instructions about how to use help"},
    {59392, "Show or hide the toolbar"},
    {59393, "Show or hide the status bar"},
};

}  // namespace

// An id that is not in the table is an ordinary outcome here and gives nullopt, without a message
// or an exception. Use this form when the caller must know whether the text exists, and
// ResourceString when an empty text will do.
std::optional<std::string> LoadResourceString(int id) {
  // Finds the first entry whose id is not less than the wanted one, halving the range at each
  // step, so about a hundred entries take about seven comparisons. An entry out of order could
  // send the search into the wrong half and make a text that is in the table seem missing. The
  // comparison takes an Entry on the left and a plain number on the right, so no dummy Entry has
  // to be built for the search.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int wanted) { return e.id < wanted; });
  // The search gives a place, not a match. For 4007 it stops at 4008, and the id comparison
  // rejects it. For 60000, above the last id 59393, it gives the end of the array, which must be
  // ruled out before it->id is read.
  if (it == std::end(kStrings) || it->id != id) return std::nullopt;
  // The caller gets its own copy and may change it freely. The text comes back whole: the document
  // template under id 2 still holds its newline-separated fields, and the width texts such as 2001
  // keep their blanks, whose number is their whole content.
  return std::string(it->text);
}

// A missing id gives the same result as an entry with empty text would, so a mistyped number shows
// up as a blank message and not as an error.
std::string ResourceString(int id) { return LoadResourceString(id).value_or(""); }

// Looks at ids only, not at the texts. It reads the whole table, so it suits a test after editing
// the entries better than a check before each lookup.
bool StringTableIsSorted() {
  // Equal neighbouring ids also count as sorted. Ids therefore have to be kept unique separately:
  // of two entries with the same id, the lookup would return the first.
  return std::is_sorted(std::begin(kStrings), std::end(kStrings),
                        [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

}  // namespace resources
