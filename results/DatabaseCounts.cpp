// Counting the results table for the Database Status dialog.
#include "results/DatabaseCounts.h"

#include <string>

#include "platform/Interaction.h"
#include "platform/StatusBar.h"

namespace results {

DatabaseCounts CountResults(ResultsTable& table) {
  DatabaseCounts counts;
  xbase::Table* data = table.Data();
  if (!data) return counts;
  long walked = 0;
  // Between two dispatches the walk holds the table's read lock, so that its steps do not
  // each take and give it back.
  ReadHold hold(*data);
  if (data->Top().ok()) {
    while (!data->Eof()) {
      if (++walked % 50 == 0) SetStatusText("Scanning " + std::to_string(data->RecNo()));
      if (platform::DispatchIsDue()) {
        const ResultsTable::Place place = table.Mark();
        {
          ReadHold::Gap gap(hold);
          platform::DispatchPendingMessages();
        }
        if (!table.ReturnTo(place)) break;
      }
      const char stat = table.FieldOf(kStat).Char();
      const char type = table.FieldOf(kType).Char();
      const char viewed = table.FieldOf(kViewed).Char();
      counts.statNew += stat == 'N';
      counts.statOld += stat == 'O';
      counts.statModified += stat == 'M';
      counts.statRejected += stat == 'R';
      counts.valid += stat != 'R';
      counts.nonMonitored += type == 'N';
      counts.monitored += type == 'D';
      counts.viewed += viewed == 'Y';
      counts.nonViewed += viewed == 'N';
      bool atEnd = false;
      if (!data->Skip(1, &atEnd).ok() || atEnd) break;
    }
  }
  counts.total = static_cast<long>(data->RecCount());
  SetStatusText("");
  return counts;
}

}  // namespace results
