// The status reset before a search run.
#include "results/StatusReset.h"

#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "results/ChangeGroup.h"

namespace results {

long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field, char fromCode,
                 ResultField toField, char toCode) {
  return ResetStatus(table, subject, field, std::string_view(&fromCode, 1), toField, toCode);
}

long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field,
                 std::string_view fromCodes, ResultField toField, char toCode, xbase::Status* failed) {
  xbase::Table* data = table.Data();
  if (!data) return 0;
  if (subject) {
    xbase::SeekResult found;
    if (!data->SelectTag(table.TagOf(kAllTag)).ok()) return 0;
    if (!data->Seek(*subject, &found).ok() || found != xbase::SeekResult::kFound) return 0;
  } else {
    if (!data->SelectTag(nullptr).ok() || !data->Top().ok()) return 0;
  }
  const std::string toText(1, toCode);
  long counted = 0;
  // Committed every so often, and before window messages run, so that another program is
  // never kept from the table for long.
  BoundedGroup group(table);
  while (!data->Eof()) {
    if (!subject || table.FieldOf(kSubject).Text() == *subject) {
      ++counted;
      if (counted % 50 == 0) SetStatusText("Resetting Status - " + std::to_string(counted));
      // Messages run by time. A command run meanwhile (a click on another subject reloads
      // the Results pane) may have moved the record pointer or changed the order.
      if (platform::DispatchIsDue()) {
        const ResultsTable::Place place = table.Mark();
        if (!group.Pause()) break;
        platform::DispatchPendingMessages();
        if (!table.ReturnTo(place)) break;
      }
      const std::string code = table.FieldOf(field).Text();
      if (code.size() == 1 && fromCodes.find(code[0]) != std::string_view::npos) {
        if (!group.Open() || !group.Changed(table.FieldOf(toField).Assign(toText))) break;
      }
    } else if (subject && table.FieldOf(kSubject).Text().compare(0, subject->size(), *subject) != 0) {
      // Past the subject's records in ALL_TAG order: nothing further can match.
      break;
    }
    bool atEnd = false;
    xbase::Status moved = data->Skip(1, &atEnd);
    // The move writes the record changed last.
    if (!moved.ok()) (void)group.Changed(moved);
    if (!moved.ok() || atEnd) break;
  }
  (void)group.Pause();
  if (failed) *failed = group.Failure();
  return counted;
}

}  // namespace results
