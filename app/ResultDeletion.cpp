// Marking results deleted, with their Results lines, asking first when told.
#include "app/ResultDeletion.h"

#include "app/CIsDoc.h"
#include "app/ResultsPane.h"
#include "platform/Interaction.h"
#include "results/ChangeGroup.h"
#include "results/ResultsSchema.h"
#include "results/StoredText.h"

using namespace results;

long DeleteResults(CIsDoc& doc, bool ask, const std::string* subject, const std::string* search,
                   const std::string* title, AnswerForAll* forAll) {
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
  if (!data->Seek(PaddedText(*subject, table.Width(kSubject)), &found).ok() ||
      found != xbase::SeekResult::kFound)
    return 0;
  long count = 0;
  // The deletions in bounded groups, committed before every question and before window
  // messages run, so that no other program waits for the user. Between the groups the
  // walk holds the table for reading, let go while messages run and the user is asked.
  ReadHold hold(*data);
  BoundedGroup group(table);
  group.HoldBetween(hold);
  while (!data->Eof() && table.FieldOf(kSubject).Text() == *subject) {
    // Window messages run by time over the records that are not asked about, too.
    if (platform::DispatchIsDue()) {
      const ResultsTable::Place place = table.Mark();
      if (!group.Pause()) break;
      {
        ReadHold::Gap gap(hold);
        platform::DispatchPendingMessages();
      }
      if (!table.ReturnTo(place)) break;
      if (data->Eof() || table.FieldOf(kSubject).Text() != *subject) break;
    }
    const bool matches = (!search || table.FieldOf(kSearch).Text() == *search) &&
                         (!title || table.FieldOf(kTitle).Text() == *title);
    if (matches && !data->Deleted()) {
      platform::Answer answer = platform::kAnswerYes;
      if (ask && forAll && *forAll != AnswerForAll::kAsk) {
        answer = *forAll == AnswerForAll::kYes ? platform::kAnswerYes : platform::kAnswerNo;
      } else if (ask) {
        const ResultsTable::Place place = table.Mark();
        if (!group.Pause()) break;
        ReadHold::Gap gap(hold);
        answer = platform::ShowMessage("Are you sure you want to delete " + table.FieldOf(kTitle).Text() +
                                           " from SEARCH:" + (search ? *search : std::string()) + "?",
                                       "Warning",
                                       forAll ? platform::Buttons::kYesNoAll : platform::Buttons::kYesNo);
        if (answer == platform::kAnswerYesToAll || answer == platform::kAnswerNoToAll) {
          *forAll = answer == platform::kAnswerYesToAll ? AnswerForAll::kYes : AnswerForAll::kNo;
          answer = answer == platform::kAnswerYesToAll ? platform::kAnswerYes : platform::kAnswerNo;
        }
        // The question let window messages run: come back to the record asked about.
        if (!table.ReturnTo(place)) break;
      }
      if (answer == platform::kAnswerYes) {
        if (!group.Open() || !group.Changed(data->Delete())) break;
        ++count;
        const int line = doc.ResultsPane().Numbers().FindExactText(std::to_string(data->RecNo()));
        if (line >= 0) RemoveResultLine(doc, line);
      }
    }
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
  return count;
}
