// The View toggles: which results the Results pane lists (the statuses included, the kinds
// excluded), their order, titles or addresses, the pane layout, and the File menu's logging
// and Keep Source toggles. Each toggle's check mark is derived from the document's state
// (its filter, Show URLs, the run context's switches); the project file's View section
// stores them (Vertical Layout: the settings file's).
#pragma once

#include <string>

class CIsDoc;

namespace results {
class ResultsTable;
}

// True when the toggle command carries its check mark.
bool IsOptionOn(const CIsDoc& doc, int command);
// Flips the mark and returns the new state; with refresh, rewrites the letter panes and
// reloads the Results pane.
bool ToggleOption(CIsDoc& doc, int command, bool refresh);
// True for the commands ViewToggleCommand handles.
bool IsViewToggle(int command);
// A toggle command as the menu runs it: flips the mark, stores it, applies the pair rules
// (Monitored/Non-Monitored and Viewed/Non-Viewed exclude each other; exactly one of
// Alphabetical and Sort by Date is on). Vertical Layout stores the opposite of its stored
// value and says it takes effect at the next start.
void ViewToggleCommand(CIsDoc& doc, int command);

// Sets every mark from the stored values, then the letter panes, then warns when all four
// statuses are excluded (unless the settings file's View/VM is 0).
void ApplyViewSettings(CIsDoc& doc);
// Rewrites the include letters (N M O R) and exclude letters (T U M N V nV) from the marks.
void UpdateFilterLetters(const CIsDoc& doc);
std::string IncludeLetters(const CIsDoc& doc);
std::string ExcludeLetters(const CIsDoc& doc);

// Whether the table's current record passes the View filter; with the duplicate tests, a
// record whose title (Duplicate Titles) or address (Duplicate URLs) begins a listed line's,
// ignoring case, does not.
bool PassesViewFilter(CIsDoc& doc, results::ResultsTable& table, bool withDuplicates);
// The duplicate tests alone, for a record's trailing-trimmed title and address.
bool IsDuplicateOfListed(CIsDoc& doc, const std::string& title, const std::string& url);
