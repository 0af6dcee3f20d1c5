// The monitor scan of one subject after its searches.
#include "search/MonitorScan.h"

#include <algorithm>
#include <vector>

#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "results/ChangeGroup.h"
#include "results/CodeWalk.h"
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

// The record numbers of the subject's monitored results, in record order: the entries 'D'
// of the tag over TYPE, each read to see its subject and no other record read. Window
// messages run by time meanwhile; false when the scan is to end (a Stop request, a pack
// or a failure of the table).
bool FindMonitored(RunContext& run, const std::string& subject, const ResultsTable::Place& start,
                   std::vector<uint32_t>* found) {
  ResultsTable& table = *run.results;
  xbase::Table& data = *table.Data();
  CodeWalk walk(table, kType, 'D');
  ReadHold hold(data);
  xbase::Status moved;
  bool more = walk.Resume(&moved);
  while (more) {
    const bool ours = walk.Holds() && TrimmedView(table.FieldOf(kSubject).Raw()) == subject;
    if (ours) found->push_back(data.RecNo());
    walk.Visited();
    more = walk.Next(&moved);
    if (more && platform::DispatchIsDue()) {
      {
        ReadHold::Gap gap(hold);
        platform::DispatchPendingMessages();
      }
      // A command run meanwhile may have moved the record pointer or changed records.
      if (run.Halted() || table.PackedSince(start)) return false;
      more = walk.Resume(&moved);
    }
  }
  // The entries of one key come in record order; sorted all the same, so that each
  // result is checked once.
  std::sort(found->begin(), found->end());
  found->erase(std::unique(found->begin(), found->end()), found->end());
  return moved.ok();
}

}  // namespace

long MonitorScan(RunContext& run, const std::string& subject) {
  if (!run.results || run.summary.tableFailed) return 0;
  ResultsTable& table = *run.results;
  xbase::Table* data = table.Data();
  if (!data) return 0;
  // A subject without results ends the scan at once.
  if (!table.HasSubject(subject)) return 0;
  const ResultsTable::Place start = table.Mark();
  std::vector<uint32_t> monitored;
  if (!FindMonitored(run, subject, start, &monitored)) return 0;

  // The subject's results are checked in record order (the order they were found in).
  long modified = 0;
  ReadHold hold(*data);
  for (uint32_t recno : monitored) {
    // A command run while messages were dispatched may have packed the table (the number
    // then names another result) or changed the result.
    if (table.PackedSince(start) || !table.GoTo(recno)) break;
    if (TrimmedView(table.FieldOf(kSubject).Raw()) != subject || !IsWatched(table)) continue;
    // Messages run, the page is fetched and the result changed with the hold let go.
    ReadHold::Gap gap(hold);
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
  return modified;
}
