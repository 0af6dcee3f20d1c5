// The monitor scan of one subject after its searches.
#include "search/MonitorScan.h"

#include <algorithm>

#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "results/ChangeGroup.h"
#include "results/ResultsTable.h"
#include "results/StoredText.h"
#include "search/ContentWatch.h"
#include "search/FailureWatch.h"
#include "search/Log.h"
#include "search/Monitor.h"
#include "search/RunContext.h"
#include "search/TableFailure.h"

using namespace results;

namespace {

// when as the nearest time the field holds (its width of decimal digits, a sign taking one):
// a page dated further off than the field reaches keeps the field's end.
long StorableTime(ResultsTable& table, ResultField field, long long when) {
  long long largest = 1;
  for (int i = 0; i < table.Width(field); ++i) largest *= 10;
  --largest;
  const long long smallest = -(largest / 10);
  return static_cast<long>(std::clamp(when, smallest, largest));
}

// A result the scan checks: monitored and not rejected.
bool IsWatched(ResultsTable& table) {
  return table.FieldOf(kType).Char() == 'D' && table.FieldOf(kStat).Char() != 'R';
}

}  // namespace

long MonitorScan(RunContext& run, const std::string& subject) {
  if (!run.results || run.summary.tableFailed) return 0;
  ResultsTable& table = *run.results;
  xbase::Table* data = table.Data();
  if (!data) return 0;
  xbase::Tag* tag = table.TagOf(kAllTag);
  if (!data->SelectTag(tag).ok()) return 0;
  // The subject padded to its width: the key prefix of exactly this subject's records.
  xbase::SeekResult found;
  if (!data->Seek(PaddedText(subject, table.Width(kSubject)), &found).ok() ||
      found != xbase::SeekResult::kFound)
    return 0;

  long modified = 0;
  while (!data->Eof() && TrimmedView(table.FieldOf(kSubject).Raw()) == subject) {
    // Window messages run by time over the records that are not watched too.
    {
      const ResultsTable::Place place = table.Mark();
      if (platform::DispatchPendingMessagesIfDue() && (!table.ReturnTo(place) || run.Halted())) break;
      if (TrimmedView(table.FieldOf(kSubject).Raw()) != subject) break;
    }
    if (IsWatched(table)) {
      const std::string text = "Monitoring " + table.FieldOf(kTitle).Text();
      SetStatusText(text);
      (void)WriteLog(run.log, text, kLogDetail);
      const ResultsTable::Place place = table.Mark();
      platform::DispatchPendingMessages();
      // A command run meanwhile may have moved the record pointer, changed the record or
      // packed the table (then the scan ends: the number names another result now).
      if (!table.ReturnTo(place) || run.Halted()) break;
      if (TrimmedView(table.FieldOf(kSubject).Raw()) == subject && IsWatched(table)) {
        ++run.summary.checksRun;
        FailureWatch watch(run, run.summary.checksFailed);
        ContentCheck content;
        const long crc = table.FieldOf(kCrc).Int();
        content.stored = crc > 0 && crc <= 0xFFFFFFFFL ? static_cast<uint32_t>(crc) : 0;
        long long changedAt = 0;
        const bool newer = CheckMonitoredUrl(run, table.FieldOf(kUrl).Text(), table.FieldOf(kModified).Int(),
                                             &content, &changedAt);
        // The fetch lets window messages run while it waits, too.
        if (!table.ReturnTo(place)) break;
        if (content.store || newer) {
          // One change of its own, begun after the fetch and committed at once, so a scan
          // ended here by a Stop request keeps it too, and no other program waits for a
          // fetch.
          ChangeGroup group(table);
          // The checksum of a page watched by its content is kept with the result: the
          // first one, and each changed one.
          if (content.store)
            (void)group.Took(table.FieldOf(kCrc).AssignInt(static_cast<long>(content.checksum)));
          // A change is reported once: MODIFIED takes the page's date (or the time of the
          // check), so the next scan compares with it, and the next status reset makes the
          // result Old again.
          if (newer && group.Took(table.FieldOf(kStat).Assign("M")))
            (void)group.Took(table.FieldOf(kModified).AssignInt(StorableTime(table, kModified, changedAt)));
          if (!group.Commit()) {
            if (group.Failed())
              StopForTableFailure(run, group.Failure(), "Monitoring " + table.FieldOf(kTitle).Text());
            break;
          }
        }
        if (newer) {
          ++modified;
          ++run.summary.modifiedResults;
        }
      }
      if (run.Halted()) break;
    }
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
  return modified;
}
