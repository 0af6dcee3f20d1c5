// The "Schedule" dialog (resource SCHEDULE): when the open project runs unattended, whether
// the program closes afterwards, what is scheduled now, and the removal of that schedule.
//
// Controls: spin boxes 1201 (hour) and 1202 (minute); radio buttons 1203 "Every &day", 1204
// "On &these days:" with check boxes 1210 to 1216 (Monday to Sunday), 1205 "&Once on" with
// edit 1206 (the date, YYYY-MM-DD); check box 1207 "&Close Trawl when the run is done (/E)";
// text 1208 (what is scheduled now); buttons 1 "&Schedule", 2 "Cancel", 1209 "&Remove".
#pragma once

#include <set>
#include <string>

#include "platform/DialogBinder.h"
#include "unattended/Schedule.h"

constexpr const char* kDialogSchedule = "SCHEDULE";
constexpr int kIdScheduleRemove = 1209;

struct ScheduleValues {
  long hour = 6, minute = 0;
  bool daily = true, weekdays = false, once = false;
  bool days[7] = {};  // Monday to Sunday
  std::string date;   // YYYY-MM-DD
  bool exitWhenDone = true;
  std::string current;     // what is scheduled now, in words
  bool scheduled = false;  // an entry exists (Remove is enabled)

  void Bind(platform::DialogBinder& b) {
    b.Number("1201", hour);
    b.Number("1202", minute);
    b.Flag("1203", daily);
    b.Flag("1204", weekdays);
    b.Flag("1205", once);
    static const char* const kDayIds[7] = {"1210", "1211", "1212", "1213", "1214", "1215", "1216"};
    for (int d = 0; d < 7; ++d) b.Flag(kDayIds[d], days[d]);
    b.Text("1206", date);
    b.Flag("1207", exitWhenDone);
    b.Text("1208", current);
  }
};

// What the dialog shows for the project's schedule (none: every day at 06:00, the date
// tomorrow's, closing when done). now: for the date proposed.
ScheduleValues ScheduleValuesOf(const std::optional<Schedule>& schedule, int64_t now);
// The schedule the dialog's values choose (an unreadable date gives day 0, which
// ScheduleProblem refuses).
Schedule ScheduleOf(const ScheduleValues& values);
// The days are enabled only with "On these days", the date only with "Once on", Remove
// only while something is scheduled.
std::set<std::string> ScheduleDisabled(const ScheduleValues& values);

// Edit > Schedule...: reads the crontab, shows the dialog for the project file at
// projectPath and, on Schedule, writes the entry (after checking the values: a problem is
// shown and the dialog comes back) or, on Remove, removes it; then says what was done, with
// the caption "Schedule". A failure of crontab is shown with its own message. program is
// the executable the entry starts.
void EditSchedule(const std::string& projectPath, const std::string& program);
