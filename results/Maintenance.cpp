// The user's commands on recorded results.
#include "results/Maintenance.h"

#include <vector>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/StatusBar.h"
#include "app/ViewSettings.h"
#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/Utf8.h"
#include "project/CSubject.h"
#include "results/Recording.h"
#include "results/ResultDialogs.h"
#include "results/StoredText.h"

namespace results {

namespace {

// Carries out the commands on recorded results: deleting, editing, recoding, packing and counting
// them. The commands work on two things that must stay in step, the results table in
// doc.m_pResults and the lines of the Results pane, which are tied together by record number.
// After a change, a line whose record no longer belongs in the listing is removed. Dialogs and
// questions let window messages run, which may move the table or the lines, so positions are
// looked up again afterwards.
constexpr size_t kMaxEditedTitle = 79;
constexpr size_t kMaxEditedUrl = 254;

std::string Flag(bool on) { return on ? "1" : "0"; }

// The dialog hands its controls back as text in the request's map. A control missing from the map
// counts as not checked.
bool IsChecked(const platform::DialogRequest& request, const char* id) {
  auto it = request.values.find(id);
  return it != request.values.end() && it->second == "1";
}

std::string ValueOf(const platform::DialogRequest& request, const char* id) {
  auto it = request.values.find(id);
  return it == request.values.end() ? std::string() : it->second;
}

}  // namespace

// False means either that the record cannot be reached or that the view's filter leaves it out;
// callers remove the line in both cases. The table is left positioned on the record.
bool StillVisible(CIsDoc& doc, uint32_t recno) {
  if (!doc.m_pResults || !doc.m_pResults->GoTo(recno)) return false;
  return PassesViewFilter(doc, *doc.m_pResults, false);
}

// Moves the table to the record, writes the one-letter code and answers whether the record still
// passes the view's filter. The caller uses that answer to decide whether its line stays.
bool SetResultCode(CIsDoc& doc, uint32_t recno, ResultField field, char code) {
  if (!doc.m_pResults || !doc.m_pResults->GoTo(recno)) return false;
  (void)doc.m_pResults->FieldOf(field).Assign(std::string(1, code));
  return PassesViewFilter(doc, *doc.m_pResults, false);
}

// Works on the caller's copy of the record and never touches the table, so saving is up to the
// caller. The request's map carries the values into the dialog and the user's changes back out.
// The record is changed only after OK; a cancelled dialog or one that could not be created leaves
// it as it was.
int EditResultDialog(ResultRecord& record) {
  platform::DialogRequest request;
  request.name = kDialogEditResult;
  request.values[kIdSubjectText] = record.Subject();
  request.values[kIdSearchText] = record.Search();
  request.values[kIdTitleEdit] = record.LinkTitle();
  request.values[kIdUrlEdit] = record.Url();
  request.values[kIdFirstFoundText] = "First Found: " + platform::FormatLocalDateTime(record.FirstFound());
  request.values[kIdModifiedText] = "Last Modified: " + platform::FormatLocalDateTime(record.Modified());
  request.values[kIdTaggedText] = "Last Tagged: " + platform::FormatLocalDateTime(record.Tagged());
  request.values[kIdRadioNew] = Flag(record.Status() == 'N');
  request.values[kIdRadioModified] = Flag(record.Status() == 'M');
  request.values[kIdRadioOld] = Flag(record.Status() == 'O');
  request.values[kIdRadioRejected] = Flag(record.Status() == 'R');
  request.values[kIdMonitorCheck] = Flag(record.Type() == 'D');
  request.values[kIdViewedCheck] = Flag(record.Viewed() == 'Y');

  int result = platform::CurrentInteraction().RunDialog(request);
  if (result == -1) {
    platform::ShowMessage(kDialogEditResult, " Cannot Create Dialog Box", platform::Buttons::kOk,
                          platform::Owner::kMainWindow, platform::Modality::kSystem);
    return -1;
  }
  if (result != platform::kAnswerOk) return platform::kAnswerCancel;

  // The limits are in bytes, and CutUtf8 keeps the cut from splitting a multi-byte character.
  record.SetLinkTitle(platform::CutUtf8(ValueOf(request, kIdTitleEdit), kMaxEditedTitle));
  record.SetUrl(platform::CutUtf8(ValueOf(request, kIdUrlEdit), kMaxEditedUrl));
  // If none of the four buttons is checked, the status keeps its old value.
  if (IsChecked(request, kIdRadioNew))
    record.SetStatus('N');
  else if (IsChecked(request, kIdRadioOld))
    record.SetStatus('O');
  else if (IsChecked(request, kIdRadioModified))
    record.SetStatus('M');
  else if (IsChecked(request, kIdRadioRejected))
    record.SetStatus('R');
  // The check box knows two states only, so any type other than 'D' is written as 'N' after OK,
  // even if the user left the box alone.
  record.SetType(IsChecked(request, kIdMonitorCheck) ? 'D' : 'N');
  record.SetViewed(IsChecked(request, kIdViewedCheck) ? 'Y' : 'N');
  return platform::kAnswerOk;
}

// A null search or title means no restriction on that field, while a null subject is refused with
// a message. Several records may match, and with ask set each one is asked about separately. The
// return value counts the records deleted, including those deleted before an early stop.
long DeleteResults(CIsDoc& doc, bool ask, const std::string* subject, const std::string* search,
                   const std::string* title) {
  if (!subject) {
    platform::ShowMessage("Can't delete NULL SubjectTitle", "Error", platform::Buttons::kOk,
                          platform::Owner::kNone);
    return 0;
  }
  if (!doc.m_pResults || !doc.m_pResults->Data()) return 0;
  ResultsTable& table = *doc.m_pResults;
  xbase::Table* data = table.Data();
  if (!data->SelectTag(table.TagOf(kAllTag)).ok()) return 0;
  // The subject padded to its width: the key prefix of exactly this subject's records.
  xbase::SeekResult found;
  // Without the padding, a subject "Art" would also find keys that begin with "Artists".
  if (!data->Seek(PaddedText(*subject, table.Width(kSubject)), &found).ok() ||
      found != xbase::SeekResult::kFound)
    return 0;
  long count = 0;
  // The index keeps one subject's records together, so the first record with another subject ends
  // the walk. Search and title are compared record by record within that run.
  while (!data->Eof() && table.FieldOf(kSubject).Text() == *subject) {
    const bool matches = (!search || table.FieldOf(kSearch).Text() == *search) &&
                         (!title || table.FieldOf(kTitle).Text() == *title);
    // Deleted records stay in the table until it is packed, so they are passed over here and
    // neither asked about nor counted again.
    if (matches && !data->Deleted()) {
      platform::Answer answer = platform::kAnswerYes;
      if (ask) {
        const uint32_t recno = data->RecNo();
        answer = platform::ShowMessage("Are you sure you want to delete " + table.FieldOf(kTitle).Text() +
                                           " from SEARCH:" + (search ? *search : std::string()) + "?",
                                       "Warning", platform::Buttons::kYesNo);
        // The question let window messages run: come back to the record asked about.
        if (!table.ReturnTo(table.TagOf(kAllTag), recno)) break;
      }
      if (answer == platform::kAnswerYes) {
        if (!data->Delete().ok()) break;
        ++count;
        // Not every record has a line, since the view's filter may hide it. A negative result
        // means there is nothing to remove from the pane.
        const int line = doc.ResultsPane().Numbers().FindExactText(std::to_string(data->RecNo()));
        if (line >= 0) doc.RemoveResultLine(line);
      }
    }
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
  return count;
}

// Offers each selected title in each selected search of the selected subject, with a question
// before each deletion. Two searches and three titles give six calls of DeleteResults; a pair
// without a matching record simply adds 0.
long DeleteSelectedResults(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return 0;
  const std::string subjectTitle = subject->m_szTitle;
  Pane& searches = doc.SearchesPane();
  Pane& lines = doc.ResultsPane();
  const bool showUrls = IsOptionOn(doc, cmd::kShowUrls);
  // The titles of the selected lines, read once: each is offered in every selected search,
  // although deleting it in one search removes its line.
  std::vector<std::string> titles;
  const std::vector<int> selected = lines.List().GetSelItems();
  // The pane lists either titles or addresses. DeleteResults compares titles, so when addresses
  // are shown the titles come from the other text list.
  for (auto r = selected.rbegin(); r != selected.rend(); ++r)
    titles.push_back(showUrls ? lines.OtherText().GetText(*r) : lines.List().GetText(*r));
  long count = 0;
  const std::vector<int> selectedSearches = searches.List().GetSelItems();
  for (auto s = selectedSearches.rbegin(); s != selectedSearches.rend(); ++s) {
    const std::string searchTitle = searches.List().GetText(*s);
    for (const std::string& title : titles)
      count += DeleteResults(doc, true, &subjectTitle, &searchTitle, &title);
  }
  return count;
}

void PackResults(CIsDoc& doc) {
  if (!doc.m_pResults || !doc.m_pResults->Data()) return;
  xbase::Status status = doc.m_pResults->Data()->Pack();
  // Folds success into 0 so that one switch can choose the message for both outcomes.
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
  // Runs after a failed pack as well. Packing closes the gaps left by deleted records and so
  // renumbers those behind them, which makes the record numbers held by the pane out of date.
  doc.RefreshResults();
}

DatabaseCounts CountResults(ResultsTable& table) {
  DatabaseCounts counts;
  xbase::Table* data = table.Data();
  if (!data) return counts;
  long walked = 0;
  if (data->Top().ok()) {
    while (!data->Eof()) {
      // Messages run at the 50th, 100th and each further 50th record. Record number and selected
      // tag are both saved first, because a handler may move the table or change its order, and
      // the walk must go on from the same place in the same order.
      if (++walked % 50 == 0) {
        SetStatusText("Scanning " + std::to_string(data->RecNo()));
        const uint32_t recno = data->RecNo();
        xbase::Tag* tag = data->SelectedTag();
        platform::DispatchPendingMessages();
        if (!table.ReturnTo(tag, recno)) break;
      }
      const char stat = table.FieldOf(kStat).Char();
      const char type = table.FieldOf(kType).Char();
      const char viewed = table.FieldOf(kViewed).Char();
      counts.statNew += stat == 'N';
      counts.statOld += stat == 'O';
      counts.statModified += stat == 'M';
      counts.statRejected += stat == 'R';
      // Valid means anything but rejected, so a record with an unknown status counts here although
      // none of the four status counts includes it. A record with codes 'N', 'D' and 'Y' raises
      // statNew, valid, monitored and viewed by one each.
      counts.valid += stat != 'R';
      counts.nonMonitored += type == 'N';
      counts.monitored += type == 'D';
      counts.viewed += viewed == 'Y';
      counts.nonViewed += viewed == 'N';
      bool atEnd = false;
      if (!data->Skip(1, &atEnd).ok() || atEnd) break;
    }
  }
  counts.total = static_cast<int32_t>(data->RecCount());
  SetStatusText("");
  return counts;
}

// Counts first and shows afterwards, so the dialog holds a snapshot that does not follow later
// changes.
void ShowDatabaseStatus(CIsDoc& doc) {
  if (!doc.m_pResults || !doc.m_pResults->Data()) return;
  const DatabaseCounts c = CountResults(*doc.m_pResults);
  platform::DialogRequest request;
  request.name = kDialogDatabaseStatus;
  auto put = [&](const char* id, int32_t n) { request.values[id] = std::to_string(n); };
  put(kIdTotalRecords, c.total);
  put(kIdCountNew, c.statNew);
  put(kIdCountModified, c.statModified);
  put(kIdCountOld, c.statOld);
  put(kIdCountRejects, c.statRejected);
  put(kIdCountValid, c.valid);
  put(kIdCountMonitored, c.monitored);
  put(kIdCountNonMonitored, c.nonMonitored);
  put(kIdCountViewed, c.viewed);
  put(kIdCountNonViewed, c.nonViewed);
  if (platform::CurrentInteraction().RunDialog(request) == -1)
    platform::ShowMessage(kDialogDatabaseStatus, " Cannot Create Dialog Box", platform::Buttons::kOk,
                          platform::Owner::kMainWindow, platform::Modality::kSystem);
}

void SetSelectedResults(CIsDoc& doc, ResultField field, char code) {
  Pane& pane = doc.ResultsPane();
  const std::vector<int> selected = pane.List().GetSelItems();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    const uint32_t recno = doc.ResultNumberAt(*it);
    // Record number 0 stands for a line without a record.
    if (recno == 0) continue;
    // For example, setting a result to 'R' while rejected results are hidden takes its line out of
    // the pane.
    if (!SetResultCode(doc, recno, field, code)) doc.RemoveResultLine(*it);
  }
}

// Loads the record into a local copy, edits that and writes it back by record number, so the table
// may move while the dialog is open. A failed load, a cancelled dialog or a failed save ends the
// command with the pane unchanged. After a successful save the line is removed if the new codes no
// longer pass the filter.
void EditSelectedResult(CIsDoc& doc) {
  if (!doc.m_pResults) return;
  const int line = doc.ResultsPane().List().GetCurSel();
  const uint32_t recno = doc.ResultNumberAt(line);
  if (recno == 0) return;
  ResultRecord record;
  if (LoadResult(recno, record, *doc.m_pResults) != 0) return;
  if (EditResultDialog(record) != platform::kAnswerOk) return;
  if (SaveResult(recno, record, *doc.m_pResults) != 0) return;
  if (!StillVisible(doc, recno)) {
    // The dialog let window messages run: find the line again by its number.
    const int now = doc.ResultsPane().Numbers().FindExactText(std::to_string(recno));
    if (now >= 0) doc.RemoveResultLine(now);
  }
}

}  // namespace results
