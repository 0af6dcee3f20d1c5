// Scheduled unattended runs: the crontab entry of each kind of schedule, quoted so the cron
// shell runs exactly the program on exactly the project, found and removed again without
// touching the rest of the crontab; the Schedule command against a stand-in crontab on
// PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/ScriptedInteraction.h"
#include "support/StandIns.h"
#include "support/TestSupport.h"
#include "unattended/Crontab.h"
#include "unattended/Schedule.h"
#include "unattended/ScheduleDialog.h"

namespace {

using Args = std::vector<std::string>;

// Checks the crontab text functions on plain strings first, and then the Schedule command that
// joins them to a dialog and the crontab program. CronEntry makes one line whose trailing comment
// carries an id derived from the project path, FindSchedule gets the schedule of a project back
// from a table, and ReplaceSchedule swaps that project's line, or drops it when the new entry is
// empty. In the command tests a StandInCrontab has to exist before EditSchedule is called, because
// the command runs whatever crontab it finds on PATH. LocalTime leaves daylight saving to mktime.
int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

// Relies on a new Schedule being daily and closing when done. The tests of the other kinds start
// from this and change the fields that differ.
Schedule Daily(int hour, int minute) {
  Schedule s;
  s.hour = hour;
  s.minute = minute;
  return s;
}

TEST(CronEntry, EachKindOfSchedule) {
  ScheduleCommand command{"/opt/trawl/bin/trawl", "/home/me/Fish.TRW", "", "", ""};
  // The expected lines are built with the computed id, so they do not depend on how it is formed
  // from the path.
  const std::string id = ScheduleId(command.project);
  // The command for a run that closes when done. A run that stays open loses /E, and with a
  // display it loses --batch as well.
  const std::string run = "'/opt/trawl/bin/trawl' --batch /U /E '/home/me/Fish.TRW'";
  std::string error;
  // Cron wants the minute before the hour, so 06:30 starts with "30 6", while the trailing comment
  // keeps the usual order.
  EXPECT_EQ(CronEntry(Daily(6, 30), command, &error),
            "30 6 * * * " + run + " # trawl-schedule id=" + id + " when=daily at=06:30 exit=1\n");

  Schedule days = Daily(21, 5);
  days.kind = Schedule::Kind::kWeekdays;
  // Monday is bit 0 and Sunday bit 6. Sunday is written as 0 in cron's day field but as 7 in the
  // trailing comment, hence 1,3,0 and 1,3,7 in the same line.
  days.weekdays = 1 | 4 | 64;  // Monday, Wednesday, Sunday
  days.exitWhenDone = false;
  EXPECT_EQ(CronEntry(days, command, &error),
            "5 21 * * 1,3,0 '/opt/trawl/bin/trawl' --batch /U '/home/me/Fish.TRW' # trawl-schedule id=" + id +
                " when=days:1,3,7 at=21:05 exit=0\n");
  // Staying open means a window on the display of the one who scheduled it.
  command.display = ":1";
  command.xauthority = "/home/me/.Xauthority";
  const std::string window = CronEntry(days, command, &error);
  // Compares just the part before the trailing comment. The assignments stand in front of the
  // program, so the shell puts them into the environment of that one command.
  EXPECT_EQ(window.substr(0, window.find(" # ")),
            "5 21 * * 1,3,0 DISPLAY=':1' XAUTHORITY='/home/me/.Xauthority' '/opt/trawl/bin/trawl' /U "
            "'/home/me/Fish.TRW'");

  // Cron has no year field, so the entry itself compares the current year with 2031 and does
  // nothing in another year. It takes its own line out of the crontab before the program starts.
  // The blank after the id in the grep pattern keeps a longer id with the same beginning from
  // matching.
  Schedule once = Daily(7, 0);
  once.kind = Schedule::Kind::kOnce;
  once.year = 2031;
  once.month = 3;
  once.day = 15;
  // The xauthority value stays set, yet the expected line has no XAUTHORITY.
  command.display.clear();
  EXPECT_EQ(CronEntry(once, command, &error),
            "0 7 15 3 * [ \"$(date +\\%Y)\" = 2031 ] && { crontab -l | grep -vF 'trawl-schedule id=" + id +
                " ' | crontab -; " + run + "; } # trawl-schedule id=" + id +
                " when=once:2031-03-15 at=07:00 exit=1\n");
  // A crontab entry ends at its line end, so a path with a line break cannot be written. CronEntry
  // then returns an empty text and puts the reason into error.
  command.project = "/home/me/two\nlines.TRW";
  EXPECT_EQ(CronEntry(once, command, &error), "");
  EXPECT_NE(error.find("line break"), std::string::npos);
}

// What the cron shell does with an entry's command: run under /bin/sh with cron's own '%'
// rule applied, the program gets exactly the project path, whatever it holds.
TEST(CronEntry, TheCronShellRunsExactlyTheProgramOnTheProject) {
  const std::string dir = testsupport::MakeTempDir("cronshell");
  // The apostrophe and the blank in the program's own name test the quoting of the command word,
  // not just that of its argument.
  const std::string program = testsupport::MakeRecorder(dir, "it's trawl");
  // Holds what a shell would otherwise expand or split on: blanks, both kinds of quotes, a command
  // substitution and backticks. The '%' is special to cron instead.
  const std::string project = dir + "/100% \"odd\" $(name) `x` 'quoted'.TRW";
  ScheduleCommand command{program, project, dir + "/home dir", "", ""};
  std::string error;
  const std::string entry = CronEntry(Daily(1, 2), command, &error);
  ASSERT_FALSE(entry.empty()) << error;
  // cron's rule: an unescaped '%' ends the command, "\%" is a '%'.
  std::string line = entry.substr(std::string("2 1 * * * ").size());
  // Drops the line end. The trailing comment stays in the text, and the shell ignores it from the
  // '#' on.
  line.pop_back();
  std::string shell;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the backslash of "\%", and the next round copies the '%' because a backslash stands
    // before it: 100\% becomes 100%. A '%' without one fails the test, since cron would cut the
    // command there.
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '%') continue;
    ASSERT_FALSE(line[i] == '%' && (i == 0 || line[i - 1] != '\\')) << line;
    shell += line[i];
  }
  testsupport::ProcessResult r = testsupport::RunProcess({"/bin/sh", "-c", shell});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The project must arrive as one argument, unchanged. The fallback makes a program that did not
  // run show up as a readable difference.
  EXPECT_EQ(testsupport::RecordedArguments(program).value_or(Args{"(not started)"}),
            (Args{"--batch", "/U", "/E", project}));
}

TEST(Schedule, FoundAgainAndReplacedWithoutTouchingOtherLines) {
  ScheduleCommand command{"/bin/trawl", "/p/A.TRW", "", "", ""};
  ScheduleCommand other{"/bin/trawl", "/p/B.TRW", "", "", ""};
  Schedule days = Daily(23, 59);
  days.kind = Schedule::Kind::kWeekdays;
  // Tuesday is 2 and Saturday 32.
  days.weekdays = 2 | 32;
  std::string error;
  const std::string theirs = "# my own jobs\nMAILTO=me\n*/5 * * * * backup --quiet\n";
  std::string table = ReplaceSchedule(theirs, "/p/A.TRW", CronEntry(days, command, &error));
  // The table already holds the entry for A, which has to survive adding the one for B.
  table = ReplaceSchedule(table, "/p/B.TRW", CronEntry(Daily(0, 0), other, &error));
  EXPECT_EQ(FindSchedule(table, "/p/A.TRW"), days);
  // Midnight has zero for both hour and minute and must still count as a schedule that was found.
  EXPECT_EQ(FindSchedule(table, "/p/B.TRW"), Daily(0, 0));
  EXPECT_FALSE(FindSchedule(table, "/p/C.TRW").has_value());
  // Changing one replaces its line only; removing both gives back the user's lines.
  table = ReplaceSchedule(table, "/p/A.TRW", CronEntry(Daily(5, 0), command, &error));
  EXPECT_EQ(FindSchedule(table, "/p/A.TRW"), Daily(5, 0));
  // The user's own lines still open the table byte for byte, so entries are added behind them.
  EXPECT_EQ(table.substr(0, theirs.size()), theirs);
  EXPECT_EQ(ReplaceSchedule(ReplaceSchedule(table, "/p/A.TRW", ""), "/p/B.TRW", ""), theirs);
  // A crontab whose last line has no line end keeps it, with one added before the entry.
  EXPECT_EQ(ReplaceSchedule("x y", "/p/A.TRW", "entry\n"), "x y\nentry\n");
}

TEST(Schedule, ProblemsOfTheChosenValues) {
  // The current time is a parameter of ScheduleProblem, so the cases do not depend on the day the
  // test runs.
  const int64_t now = LocalTime(2030, 6, 10, 12, 0);
  Schedule once = Daily(12, 30);
  once.kind = Schedule::Kind::kOnce;
  once.year = 2030;
  once.month = 6;
  once.day = 10;
  Schedule days = Daily(1, 0);
  days.kind = Schedule::Kind::kWeekdays;
  const std::pair<Schedule, const char*> cases[] = {
      {Daily(23, 59), ""},
      {Daily(24, 0), "The time must be between 00:00 and 23:59."},
      {days, "Choose at least one day."},
      {once, ""},
  };
  // An empty text means that there is no problem. The one-time schedule at 12:30 is half an hour
  // ahead of now and passes.
  for (const auto& [schedule, problem] : cases) EXPECT_EQ(ScheduleProblem(schedule, now), problem);
  // Now the schedule is at 12:00, exactly the current time, which already counts as passed.
  once.minute = 0;
  EXPECT_EQ(ScheduleProblem(once, now), "That time has passed: choose a time to come.");
  once.month = 2;
  // 30 February would also lie in the past if mktime rolled it over into March. The message about
  // the calendar shows that the date itself is checked first.
  once.day = 30;
  EXPECT_EQ(ScheduleProblem(once, now), "The date must be a day of the calendar, written as YYYY-MM-DD.");
}

class ScheduleCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Just a path: no project file is created, and the command works from the name alone. The
    // blank in it tests the quoting.
    project = dir + "/My Fish.TRW";
  }
  // Without values the answer gives just the button that ends the dialog, as for Remove and
  // Cancel.
  static testsupport::ScriptedInteraction::DialogAnswer Answer(
      int result, std::map<std::string, std::string> values = {}) {
    testsupport::ScriptedInteraction::DialogAnswer a;
    a.result = result;
    a.values = std::move(values);
    return a;
  }
  testsupport::ScriptedInteraction ui;
  std::string dir, project;
};

TEST_F(ScheduleCommandTest, SchedulesShowsChangesAndRemovesTheProjectsEntry) {
  testsupport::StandInCrontab crontab(dir);
  crontab.SetTable("MAILTO=me\n");
  // 1201 and 1202 are hour and minute. Daily (1203) is cleared and weekdays (1204) set, with 1211
  // for Tuesday.
  ui.dialogAnswers.push_back(Answer(
      platform::kAnswerOk, {{"1201", "5"}, {"1202", "45"}, {"1203", "0"}, {"1204", "1"}, {"1211", "1"}}));
  EditSchedule(project, "/opt/bin/trawl");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, "SCHEDULE");
  EXPECT_EQ(ui.dialogs[0].values["1208"], "Nothing is scheduled for this project.");
  EXPECT_EQ(ui.dialogs[0].values["1203"], "1");
  EXPECT_EQ(ui.dialogs[0].disabled.count("1209"), 1u);  // nothing to remove
  // The date edit is disabled because the dialog opens with the daily kind.
  EXPECT_EQ(ui.dialogs[0].disabled.count("1206"), 1u);
  EXPECT_EQ(ui.MessageLines(),
            Args{"[Schedule] My Fish.TRW will run unattended on Tue at 05:45, closing when done."});
  const std::string table = crontab.Table();
  // Ten characters are exactly the line that was there before.
  EXPECT_EQ(table.substr(0, 10), "MAILTO=me\n");
  // The blank after the 2 rules out a longer list of days.
  EXPECT_NE(table.find("45 5 * * 2 "), std::string::npos) << table;
  EXPECT_NE(table.find("'/opt/bin/trawl' --batch /U /E '" + project + "'"), std::string::npos) << table;

  // Shown again, then removed; every call went through crontab -l and crontab -.
  ui.messages.clear();
  ui.dialogAnswers.push_back(Answer(kIdScheduleRemove));
  // This call gets its values from the entry that the first one wrote, so it tests the way back
  // from the crontab to the dialog.
  EditSchedule(project, "/opt/bin/trawl");
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[1].values["1208"], "Scheduled: on Tue at 05:45, closing when done.");
  EXPECT_EQ(ui.dialogs[1].values["1212"], "0");
  EXPECT_EQ(ui.dialogs[1].values["1211"], "1");
  EXPECT_EQ(ui.dialogs[1].disabled.count("1209"), 0u);
  EXPECT_EQ(ui.MessageLines(), Args{"[Schedule] My Fish.TRW is no longer scheduled to run unattended."});
  EXPECT_EQ(crontab.Table(), "MAILTO=me\n");
  // Each call reads the table twice and writes it once, with the second read directly before the
  // write.
  EXPECT_EQ(crontab.Calls(), "-l\n-l\n-\n-l\n-l\n-\n");
}

TEST_F(ScheduleCommandTest, AProblemBringsTheDialogBackAndCancelChangesNothing) {
  testsupport::StandInCrontab crontab(dir);
  ui.dialogAnswers.push_back(
      Answer(platform::kAnswerOk, {{"1203", "0"}, {"1205", "1"}, {"1206", "someday"}}));
  ui.dialogAnswers.push_back(Answer(platform::kAnswerCancel));
  // The first answer chooses a one-time run with a date that cannot be read. The problem is shown
  // as a message and the dialog opens again, until Cancel ends the command.
  EditSchedule(project, "/opt/bin/trawl");
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[1].values["1206"], "someday");  // the values come back as they were
  EXPECT_EQ(ui.MessageLines(),
            Args{"[Schedule] The date must be a day of the calendar, written as YYYY-MM-DD."});
  // No table was set up, so "(none)" shows that nothing was written.
  EXPECT_EQ(crontab.Table(), "(none)");
}

TEST_F(ScheduleCommandTest, ACrontabThatFailsIsReportedWithItsMessage) {
  testsupport::StandInCrontab crontab(dir, true);
  EditSchedule(project, "/opt/bin/trawl");
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(ui.MessageLines(), Args{"[Schedule] The crontab could not be read:\ncrontab: not allowed"});
}

}  // namespace
