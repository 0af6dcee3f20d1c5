// The user's commands on recorded results.
#include "app/ResultCommands.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "app/CIsDoc.h"
#include "app/ResultDeletion.h"
#include "app/ResultsPane.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "app/ViewSettings.h"
#include "platform/DialogBinder.h"
#include "platform/Interaction.h"
#include "project/CSubject.h"
#include "results/ChangeGroup.h"
#include "results/DatabaseCounts.h"
#include "results/Recording.h"
#include "results/ResultEditFields.h"
#include "results/ResultsSchema.h"

using namespace results;

// Going to the record makes it the table's current one, so a caller must not count on its earlier
// position. A missing table or a record that can't be reached counts as not visible.
bool StillVisible(CIsDoc& doc, uint32_t recno) {
  if (!doc.m_pResults || !doc.m_pResults->GoTo(recno)) return false;
  return PassesViewFilter(doc, *doc.m_pResults, false);
}

// The code goes into the field as a one-character string before the filter is asked, so the answer
// reflects the new value. It tells only whether the line still belongs in the pane; false also
// covers a missing table or record.
bool SetResultCode(CIsDoc& doc, uint32_t recno, ResultField field, char code) {
  if (!doc.m_pResults || !doc.m_pResults->GoTo(recno)) return false;
  (void)doc.m_pResults->FieldOf(field).Assign(std::string(1, code));
  return PassesViewFilter(doc, *doc.m_pResults, false);
}

int EditResultDialog(ResultRecord& record) {
  ResultEditFields fields = FieldsOf(record);
  for (;;) {
    const int result = platform::RunDialog(kDialogEditResult, fields);
    if (result == -1) return -1;
    if (result != platform::kAnswerOk) return platform::kAnswerCancel;
    if (!TrimBlanks(fields.url).empty()) break;
    // A result is its address: none is refused, and the dialog comes back with what was typed.
    platform::ShowMessage("A result needs a URL.  Type its address, or choose Cancel.", "Warning");
  }
  ApplyFields(fields, record);
  return platform::kAnswerOk;
}

// Calls DeleteResults once for each pair of selected search and title, so two searches and three
// titles make six calls. The subject's title is copied first, so the calls don't depend on the
// selection staying as it was.
long DeleteSelectedResults(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return 0;
  const std::string subjectTitle = subject->m_szTitle;
  Pane& searches = doc.SearchesPane();
  Pane& lines = doc.ResultsPane();
  const bool showUrls = doc.m_bShowUrls;
  // The titles of the selected lines, read once: each is offered in every selected search,
  // although deleting it in one search removes its line.
  std::vector<std::string> titles;
  const std::vector<int> selected = lines.List().GetSelItems();
  // The pane shows either titles or URLs in its main list and keeps the other text beside it;
  // records are matched by title, so it is taken from whichever list holds it.
  for (auto r = selected.rbegin(); r != selected.rend(); ++r)
    titles.push_back(showUrls ? lines.OtherText().GetText(*r) : lines.List().GetText(*r));
  long count = 0;
  AnswerForAll forAll = AnswerForAll::kAsk;
  const std::vector<int> selectedSearches = searches.List().GetSelItems();
  // forAll outlives the single calls, so Yes to All carries into later searches. No to All ends
  // this loop, while titles left in the current search are passed over without a question.
  for (auto s = selectedSearches.rbegin(); s != selectedSearches.rend() && forAll != AnswerForAll::kNo; ++s) {
    const std::string searchTitle = searches.List().GetText(*s);
    for (const std::string& title : titles)
      count += DeleteResults(doc, true, &subjectTitle, &searchTitle, &title, &forAll);
  }
  return count;
}

void PackResults(CIsDoc& doc) {
  if (!doc.m_pResults || !doc.m_pResults->Data()) return;
  xbase::Status status = doc.m_pResults->Pack();
  const int code = status.ok() ? 0 : status.code();
  switch (code) {
    case 0:
      platform::ShowMessage("Database pack successfully completed.", "Notice");
      break;
    case xbase::kErrDuplicate:
      platform::ShowMessage("Re-indexing would result in non-unique key index - Index out of date.",
                            "Notice");
      break;
    case xbase::kErrLocked:
      platform::ShowMessage("Database could not be locked for pack.", "Notice");
      break;
    default:
      platform::ShowMessage("Error " + std::to_string(code) + " during pack", "Error");
      break;
  }
  RefreshResults(doc);
}

void ShowDatabaseStatus(CIsDoc& doc) {
  if (!doc.m_pResults || !doc.m_pResults->Data()) return;
  DatabaseCounts counts;
  {
    // The inner block ends the busy state before the dialog opens, so it covers only the counting.
    CIsDoc::BusyScope busy(doc, "Still counting results.  Please wait until the count is complete.");
    counts = CountResults(*doc.m_pResults);
  }
  (void)platform::RunDialog(kDialogDatabaseStatus, counts);
}

void SetSelectedResults(CIsDoc& doc, ResultField field, char code) {
  if (!doc.m_pResults || !doc.m_pResults->Data()) return;
  Pane& pane = doc.ResultsPane();
  // A line stands for every record of its subject with its address, also those the
  // duplicate tests leave unlisted: each gets the code. Whether it still passes the filter.
  std::unordered_map<uint32_t, bool> passes;
  {
    BoundedGroup group(*doc.m_pResults);
    for (int line : pane.List().GetSelItems()) {
      const uint32_t recno = ResultNumberAt(doc, line);
      if (!group.Open()) break;
      if (recno == 0 || passes.count(recno) || !doc.m_pResults->GoTo(recno)) continue;
      for (uint32_t same : RecordsWithItsAddress(*doc.m_pResults)) {
        if (passes.count(same)) continue;
        if (!group.Open()) break;
        passes[same] = SetResultCode(doc, same, field, code);
        if (!group.Changed()) break;
      }
    }
    if (!group.Pause()) {
      // The engine has told why; the pane shows the table as it now is.
      RefreshResults(doc);
      return;
    }
  }
  // The lines of those that no longer pass go, from the last one so that the positions
  // still to be visited stay valid.
  for (int line = pane.List().GetCount() - 1; line >= 0; --line) {
    auto changed = passes.find(ResultNumberAt(doc, line));
    if (changed != passes.end() && !changed->second) RemoveResultLine(doc, line);
  }
}

void EditSelectedResult(CIsDoc& doc) {
  if (!doc.m_pResults) return;
  const int line = doc.ResultsPane().List().GetCurSel();
  const uint32_t recno = ResultNumberAt(doc, line);
  if (recno == 0) return;
  ResultRecord record;
  if (LoadResult(recno, record, *doc.m_pResults) != 0) return;
  if (EditResultDialog(record) != platform::kAnswerOk) return;
  if (SaveResult(recno, record, *doc.m_pResults) != 0) return;
  // The dialog let window messages run: find the line again by its number.
  Pane& pane = doc.ResultsPane();
  const int now = pane.Numbers().FindExactText(std::to_string(recno));
  if (now < 0) return;
  if (!StillVisible(doc, recno)) {
    RemoveResultLine(doc, now);
    return;
  }
  // The line shows the title and address as saved, at its place in the pane's order.
  ResultsTable& table = *doc.m_pResults;
  if (!table.GoTo(recno)) return;
  const std::string title = table.FieldOf(kTitle).Text();
  const std::string url = table.FieldOf(kUrl).Text();
  const std::string& text = doc.m_bShowUrls ? url : title;
  const std::string& other = doc.m_bShowUrls ? title : url;
  if (pane.List().GetText(now) == text && pane.OtherText().GetText(now) == other) return;
  if (pane.ReplaceLine(now, text, other, !doc.m_filter.byDate) < 0) ShowResultCount(doc);
}

void AddResultByHand(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return;
  CSearch* manual = AddNamedSearch(doc, *subject, "Manual", "'Added Manually'");
  if (!manual) return;
  ResultRecord record;
  record.m_pSearch = manual;
  int answer = EditResultDialog(record);
  if (answer == platform::kAnswerOk && doc.m_pResults) {
    RecordResult(record, *doc.m_pResults);
    RefreshResults(doc);
  }
}
