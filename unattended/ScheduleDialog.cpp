// The Schedule dialog and the command behind it.
#include "unattended/ScheduleDialog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "unattended/Crontab.h"

namespace {

// Lets the user see, change or remove the schedule of one project. EditSchedule reads the crontab,
// ScheduleValuesOf turns the entry found into control values, and after OK ScheduleOf turns them
// back into a Schedule that is checked, made into a crontab line and stored. Store reads the
// crontab afresh rather than using the text read before the dialog, so lines changed while it
// stood open are not undone.
constexpr const char* kCaption = "Schedule";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, from which no string may be made; CronEntry takes the
  // empty string as none.
  return value ? value : "";
}

std::string LocalDate(int64_t when) {
  const time_t t = static_cast<time_t>(when);
  struct tm local {};
  localtime_r(&t, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

bool Fail(const std::string& what, const std::string& error) {
  // The fixed false lets a caller report and return in one statement.
  platform::ShowMessage(what + "\n" + error, kCaption);
  return false;
}

// Replaces the project's entry (entry empty: removes it) in the crontab as it is now.
bool Store(const std::string& projectPath, const std::string& entry) {
  std::string text, error;
  // Stops before writing: going on with empty text would replace the user's other entries.
  if (!ReadCrontab(&text, &error)) return Fail("The crontab could not be read:", error);
  if (!WriteCrontab(ReplaceSchedule(text, projectPath, entry), &error))
    return Fail("The crontab could not be written:", error);
  return true;
}

}  // namespace

ScheduleValues ScheduleValuesOf(const std::optional<Schedule>& schedule, int64_t now) {
  ScheduleValues v;
  // Filled in for every kind, so that choosing "Once on" starts from a usable date.
  v.date = LocalDate(now + 24 * 60 * 60);
  if (!schedule) {
    v.current = "Nothing is scheduled for this project.";
    return v;
  }
  const Schedule& s = *schedule;
  v.scheduled = true;
  v.current = "Scheduled: " + DescribeSchedule(s) + ".";
  v.hour = s.hour;
  v.minute = s.minute;
  v.daily = s.kind == Schedule::Kind::kDaily;
  v.weekdays = s.kind == Schedule::Kind::kWeekdays;
  v.once = s.kind == Schedule::Kind::kOnce;
  for (int d = 0; d < 7; ++d) v.days[d] = (s.weekdays & (1 << d)) != 0;
  if (v.once) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", s.year, s.month, s.day);
    v.date = text;
  }
  v.exitWhenDone = s.exitWhenDone;
  return v;
}

Schedule ScheduleOf(const ScheduleValues& v) {
  Schedule s;
  // once wins over weekdays, and daily is what remains when neither is set.
  s.kind = v.once ? Schedule::Kind::kOnce : v.weekdays ? Schedule::Kind::kWeekdays : Schedule::Kind::kDaily;
  s.hour = static_cast<int>(v.hour);
  s.minute = static_cast<int>(v.minute);
  // Days still ticked under another choice are dropped.
  if (s.kind == Schedule::Kind::kWeekdays)
    for (int d = 0; d < 7; ++d)
      if (v.days[d]) s.weekdays |= 1 << d;
  if (s.kind == Schedule::Kind::kOnce) {
    char rest = 0;
    // Exactly three conversions are wanted: "2025-03" gives two, and "2025-03-15x" gives four
    // because %c catches the extra character. Day 0 then makes ScheduleProblem refuse the date.
    if (std::sscanf(v.date.c_str(), "%d-%d-%d%c", &s.year, &s.month, &s.day, &rest) != 3) s.day = 0;
  }
  s.exitWhenDone = v.exitWhenDone;
  return s;
}

std::set<std::string> ScheduleDisabled(const ScheduleValues& v) {
  std::set<std::string> off;
  if (!v.weekdays)
    for (const char* id : {"1210", "1211", "1212", "1213", "1214", "1215", "1216"}) off.insert(id);
  if (!v.once) off.insert("1206");
  if (!v.scheduled) off.insert(std::to_string(kIdScheduleRemove));
  return off;
}

void EditSchedule(const std::string& projectPath, const std::string& program) {
  if (projectPath.empty()) return;
  std::string text, error;
  if (!ReadCrontab(&text, &error)) {
    (void)Fail("The crontab could not be read:", error);
    return;
  }
  ScheduleValues values = ScheduleValuesOf(FindSchedule(text, projectPath), platform::Now());
  platform::DialogRules<ScheduleValues> rules;
  rules.disabled = ScheduleDisabled;
  const std::string name = platform::FileNamePart(projectPath);
  // Only a problem with the chosen values brings the dialog back, with those values still in it;
  // every other path returns.
  for (;;) {
    const int result = platform::RunDialog(kDialogSchedule, values, rules);
    if (result == kIdScheduleRemove) {
      if (Store(projectPath, ""))
        platform::ShowMessage(name + " is no longer scheduled to run unattended.", kCaption);
      return;
    }
    if (result != platform::kAnswerOk) return;
    const Schedule schedule = ScheduleOf(values);
    // The time is taken anew, since the chosen minute may have passed while the dialog was open.
    if (std::string problem = ScheduleProblem(schedule, platform::Now()); !problem.empty()) {
      platform::ShowMessage(problem, kCaption);
      continue;
    }
    ScheduleCommand command;
    command.program = program;
    command.project = projectPath;
    // Copied from this process because cron starts its commands with a small environment of its
    // own.
    command.trawlHome = Environment("TRAWL_HOME");
    command.display = Environment("DISPLAY");
    command.xauthority = Environment("XAUTHORITY");
    const std::string entry = CronEntry(schedule, command, &error);
    if (entry.empty()) {
      platform::ShowMessage(error, kCaption);
      return;
    }
    if (Store(projectPath, entry))
      platform::ShowMessage(name + " will run unattended " + DescribeSchedule(schedule) + ".", kCaption);
    return;
  }
}
