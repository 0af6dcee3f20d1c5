// When a project runs unattended: one entry of the user's crontab per project, marked with
// an id made from the project file's path, so it can be found, shown, changed and removed
// again without touching any other line of the crontab.
//
// The entry starts the program as "PROGRAM --batch /U /E PROJECT" (or, when the program is
// not to close afterwards, in a window on the display of the one who scheduled it: "PROGRAM
// /U PROJECT"), every value quoted for the cron shell and escaped for cron's own reading of
// '%' and '\', so the program gets each value as one argument, byte for byte. A run once on
// a date is an entry for that day and month that runs only in its year and removes itself
// when it runs; when the crontab cannot be read then, it is left as it is, and the entry
// says so on standard error (which cron mails).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Schedule {
  enum class Kind { kDaily, kWeekdays, kOnce };
  Kind kind = Kind::kDaily;
  int hour = 6;  // 0 to 23, local time
  int minute = 0;
  // kWeekdays: bit 0 Monday ... bit 6 Sunday.
  int weekdays = 0;
  // kOnce: the date.
  int year = 0, month = 0, day = 0;
  bool exitWhenDone = true;  // /E

  bool operator==(const Schedule&) const = default;
};

// What the command line of an entry is made of besides the schedule.
struct ScheduleCommand {
  std::string program;     // the program's executable (%p)
  std::string project;     // the project file
  std::string trawlHome;   // TRAWL_HOME to pass on; empty: none
  std::string display;     // DISPLAY for a run in a window; empty: none
  std::string xauthority;  // XAUTHORITY for a run in a window; empty: none
};

// The id that marks the entries of a project file: 16 hexadecimal digits.
std::string ScheduleId(const std::string& projectPath);

// The crontab line (with its line end) for schedule; empty, with *error set, when the
// command cannot be written as one (a value with a line break or a NUL).
std::string CronEntry(const Schedule& schedule, const ScheduleCommand& command, std::string* error);

// The schedule of the project's entry in crontab; nothing when it has none (or its mark
// cannot be read).
std::optional<Schedule> FindSchedule(const std::string& crontab, const std::string& projectPath);

// crontab with every entry of the project removed and, when entry is not empty, entry
// added at the end. Every other line is kept byte for byte.
std::string ReplaceSchedule(const std::string& crontab, const std::string& projectPath,
                            const std::string& entry);

// In words: "every day at 06:30", "on Mon, Wed, Fri at 21:05", "once on 2025-03-15 at 06:30".
std::string DescribeSchedule(const Schedule& schedule);

// Checks a schedule the user chose; the message of the first problem, or "" when it is
// good. now (seconds since 1970): a run once must lie after it, in local time.
std::string ScheduleProblem(const Schedule& schedule, int64_t now);
