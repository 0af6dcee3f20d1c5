// The status reset before a search run.
#include "results/StatusReset.h"

#include <algorithm>
#include <vector>

#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "results/ChangeGroup.h"
#include "results/CodeWalk.h"
#include "results/StoredText.h"

namespace results {

namespace {

// The record numbers of the subject's results, sorted, from ALL_TAG's entries alone (its
// key begins with the subject padded to its width), so that a reset of one subject reads
// only those of its records that hold the code, not every other subject's too.
bool SubjectRecords(ResultsTable& table, const std::string& subject, std::vector<uint32_t>* records,
                    xbase::Status* status) {
  xbase::Tag* tag = table.TagOf(kAllTag);
  if (!tag) return false;
  const std::string from = PaddedText(subject, table.Width(kSubject));
  *status = table.Data()->KeyRecords(tag, from, KeysAfter(from), records);
  std::sort(records->begin(), records->end());
  return status->ok();
}

}  // namespace

long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field, char fromCode,
                 ResultField toField, char toCode) {
  return ResetStatus(table, subject, field, std::string_view(&fromCode, 1), toField, toCode);
}

long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field,
                 std::string_view fromCodes, ResultField toField, char toCode, xbase::Status* failed) {
  xbase::Table* data = table.Data();
  // A subject without results ends the reset at once.
  if (!data || (subject && !table.HasSubject(*subject))) return 0;
  const std::string toText(1, toCode);
  const ResultsTable::Place start = table.Mark();
  long counted = 0;
  // Between its groups the walk holds the table for reading; the groups are committed
  // every so often and before window messages run, so that another program is never kept
  // from the table for long.
  ReadHold hold(*data);
  BoundedGroup group(table, kResetGroupChanges);
  group.HoldBetween(hold);
  // Messages run by time. A command run meanwhile (a click on another subject reloads the
  // Results pane) may move the record pointer, change the order or change records; a pack
  // renumbers the records, and the reset then ends rather than change results it never
  // looked at.
  auto dispatch = [&] {
    if (!group.Pause()) return false;
    {
      ReadHold::Gap gap(hold);
      platform::DispatchPendingMessages();
    }
    return !table.PackedSince(start);
  };
  std::string seen;
  std::vector<uint32_t> batch;
  bool going = true;
  std::vector<uint32_t> own;
  xbase::Status listed;
  // Records appended after the subject's were listed (while messages ran) may be its too.
  const uint32_t listedUpTo = data->RecCount();
  const bool ownKnown = subject && SubjectRecords(table, *subject, &own, &listed);
  if (!listed.ok()) going = group.Changed(listed);
  // Of the records holding the code, those that may be the subject's (all when no subject
  // is given); each is read to see.
  auto keepOwn = [&](std::vector<uint32_t>* records) {
    if (!ownKnown) return;
    records->erase(std::remove_if(records->begin(), records->end(),
                                  [&](uint32_t r) {
                                    return r <= listedUpTo && !std::binary_search(own.begin(), own.end(), r);
                                  }),
                   records->end());
  };
  for (char code : fromCodes) {
    if (!going) break;
    if (code == ' ' || seen.find(code) != std::string::npos) continue;
    seen += code;
    CodeWalk walk(table, field, code);
    xbase::Status moved;
    // Through the tag over the field: the record numbers come from the index alone, and
    // each record is read once, in record order (read ahead in blocks). A record is
    // changed within the open group; the first of a group is read again once the group
    // has the table, since another program may have changed it in between.
    auto holds = [&] {
      return walk.Holds() && (!subject || TrimmedView(table.FieldOf(kSubject).Raw()) == *subject);
    };
    std::vector<uint32_t> pending;
    bool tagged = walk.Pending(&pending, &moved);
    keepOwn(&pending);
    if (!moved.ok()) going = group.Changed(moved);
    while (going && tagged && !pending.empty()) {
      for (uint32_t recno : pending) {
        if (!(going = table.GoTo(recno))) break;
        bool taken = holds();
        if (taken && ++counted % 50 == 0) SetStatusText("Resetting Status - " + std::to_string(counted));
        // Read again after messages ran, or once a group has the table: a command run
        // meanwhile, or another program, may have changed it.
        if (platform::DispatchIsDue()) {
          if (!(going = dispatch()) || !(going = table.GoTo(recno))) break;
          taken = holds();
        }
        if (taken && !data->InGroup()) {
          if (!(going = group.Open()) || !(going = table.GoTo(recno))) break;
          taken = holds();
        }
        walk.Visited();
        if (taken && !(going = group.Changed(table.FieldOf(toField).Assign(toText)))) break;
      }
      // Records set to the code meanwhile, beyond the last one visited.
      if (going) tagged = walk.Pending(&pending, &moved);
      keepOwn(&pending);
      if (going && !moved.ok()) going = group.Changed(moved);
    }
    bool more = !tagged && going && walk.Resume(&moved);
    while (going && more) {
      // Without the tag over the field, record by record: the records to change are
      // collected, then changed in the group.
      batch.clear();
      for (;;) {
        const bool taken = holds();
        if (taken) {
          batch.push_back(data->RecNo());
          if (++counted % 50 == 0) SetStatusText("Resetting Status - " + std::to_string(counted));
        }
        walk.Visited();
        more = walk.Next(&moved);
        if (!more || platform::DispatchIsDue() || batch.size() >= static_cast<size_t>(kResetGroupChanges))
          break;
      }
      // A failed move may have been the write of the record changed last.
      if (!moved.ok()) going = group.Changed(moved);
      if (going && batch.empty() && platform::DispatchIsDue()) going = dispatch();
      for (size_t i = 0; going && i < batch.size(); ++i) {
        if (platform::DispatchIsDue() && !(going = dispatch())) break;
        // Read again in the group: a command run meanwhile, or another program, may have
        // changed it.
        if (!(going = group.Open())) break;
        if (!table.GoTo(batch[i])) {
          going = false;
          break;
        }
        if (!holds()) continue;
        going = group.Changed(table.FieldOf(toField).Assign(toText));
      }
      if (going && more) more = walk.Resume(&moved);
      if (going && !moved.ok()) going = group.Changed(moved);
    }
  }
  (void)group.Pause();
  if (failed) *failed = group.Failure();
  return counted;
}

}  // namespace results
