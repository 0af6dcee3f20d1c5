// The Results pane: loading it from the results table for the selected subject and
// searches through the View filter, and removing single lines.
#include "app/ResultsPane.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/CIsDoc.h"
#include "app/SubjectPanes.h"
#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "results/StoredText.h"

namespace {

class WaitCursor {
 public:
  WaitCursor() { platform::CurrentInteraction().SetWaitCursor(true); }
  ~WaitCursor() { platform::CurrentInteraction().SetWaitCursor(false); }
};

// A set of titles that can be asked about a field's bytes without copying them.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TitleSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Lists the records of subjectTitle whose search is one of searchTitles.
void LoadLines(CIsDoc& doc, results::ResultsTable& table, const std::string& subjectTitle,
               const TitleSet& searchTitles) {
  xbase::Table* data = table.Data();
  const results::FilterSettings filter = doc.m_filter;  // a toggle meanwhile restarts the load
  const bool byDate = filter.byDate;
  const bool showUrls = doc.m_bShowUrls;
  xbase::Tag* tag = table.TagOf(byDate ? results::kDateTag : results::kTitlTag);
  if (!data->SelectTag(tag).ok()) return;
  // Every record of the subject begins its key with the subject padded to its width, so
  // the seek lands on the subject's first record and the walk ends after its last.
  xbase::SeekResult found;
  if (!data->Seek(results::PaddedText(subjectTitle, table.Width(results::kSubject)), &found).ok() ||
      found != xbase::SeekResult::kFound)
    return;

  Pane& pane = doc.ResultsPane();
  // Between two dispatches the walk holds the table's read lock, so that its steps do not
  // each take and give it back; other copies of the program may write while messages run.
  results::ReadHold hold(*data);
  while (!data->Eof() && doc.m_nPendingLoads <= 1) {
    // Window messages run by time, whatever records the walk passes.
    const results::ResultsTable::Place place = table.Mark();
    if (platform::DispatchIsDue()) {
      {
        results::ReadHold::Gap gap(hold);
        platform::DispatchPendingMessages();
      }
      if (doc.m_nPendingLoads > 1) break;
      // A command run meanwhile may have moved the record pointer or changed the order.
      if (!table.ReturnTo(place)) break;
    }
    if (results::TrimmedView(table.FieldOf(results::kSubject).Raw()) != subjectTitle) break;
    if (!data->Deleted() &&
        searchTitles.count(results::TrimmedView(table.FieldOf(results::kSearch).Raw())) != 0) {
      const uint32_t recno = place.recno;
      if (filter.PassesCodes(table.FieldOf(results::kStat).Char(), table.FieldOf(results::kType).Char(),
                             table.FieldOf(results::kViewed).Char())) {
        const std::string title = table.FieldOf(results::kTitle).Text();
        const std::string url = table.FieldOf(results::kUrl).Text();
        // The pane keeps the prefix indexes of exactly the duplicate tests that are on
        // (RefreshResults), so adding unless a duplicate is the test and the add in one.
        pane.AddLineUnlessDuplicate(showUrls ? url : title, std::to_string(recno), showUrls ? title : url,
                                    !byDate);
      }
    }
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
}

}  // namespace

void RefreshResults(CIsDoc& doc) {
  if (doc.m_bExitWhenDone) return;
  if (!doc.m_bProjectOpen) return;
  ++doc.m_nPendingLoads;
  while (doc.m_nPendingLoads > 0) {
    results::ResultsTable* table = doc.m_pResults.get();
    if (table && table->IsLoading()) return;
    if (table) table->m_bLoading = 1;
    SetCountText("LDNG");
    doc.ResultsPane().Clear();
    // Only the sorted copies the duplicate tests ask are kept.
    doc.ResultsPane().KeepPrefixIndexes(ComparesVisibleLines(doc), ComparesOtherLines(doc));
    CSubject* subject = SelectedSubject(doc);
    if (subject && table && table->Data()) {
      WaitCursor wait;
      TitleSet searchTitles;
      Pane& searches = doc.SearchesPane();
      for (int line : searches.List().GetSelItems()) searchTitles.insert(searches.List().GetText(line));
      const std::string subjectTitle = subject->m_szTitle;
      // The pane's lines come in bulk: its views are shown them in a few steps.
      doc.ResultsPane().List().BeginBulkChange();
      LoadLines(doc, *table, subjectTitle, searchTitles);
      doc.ResultsPane().List().EndBulkChange();
    }
    --doc.m_nPendingLoads;
    if (table) table->m_bLoading = 0;
  }
  ShowResultCount(doc);
}

void ShowResultCount(CIsDoc& doc) { SetCountText(std::to_string(doc.ResultsPane().List().GetCount())); }

void RemoveResultLine(CIsDoc& doc, int position) {
  doc.ResultsPane().RemoveLine(position);
  ShowResultCount(doc);
}

uint32_t ResultNumberAt(const CIsDoc& doc, int position) {
  const Pane& pane = doc.ResultsPane();
  if (position < 0 || position >= pane.Numbers().GetCount()) return 0;
  return static_cast<uint32_t>(std::strtoul(pane.Numbers().GetText(position).c_str(), nullptr, 10));
}

// Titles are the visible lines unless addresses are shown, and the other way round.
bool ComparesVisibleLines(const CIsDoc& doc) {
  return doc.m_bShowUrls ? doc.m_filter.exDupUrls : doc.m_filter.exDupTitles;
}
bool ComparesOtherLines(const CIsDoc& doc) {
  return doc.m_bShowUrls ? doc.m_filter.exDupTitles : doc.m_filter.exDupUrls;
}
