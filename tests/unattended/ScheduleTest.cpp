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
  const std::string id = ScheduleId(command.project);
  const std::string run = "'/opt/trawl/bin/trawl' --batch /U /E '/home/me/Fish.TRW'";
  std::string error;
  EXPECT_EQ(CronEntry(Daily(6, 30), command, &error),
            "30 6 * * * " + run + " # trawl-schedule id=" + id + " when=daily at=06:30 exit=1\n");

  Schedule days = Daily(21, 5);
  days.kind = Schedule::Kind::kWeekdays;
  days.weekdays = 1 | 4 | 64;  // Monday, Wednesday, Sunday
  days.exitWhenDone = false;
  EXPECT_EQ(CronEntry(days, command, &error),
            "5 21 * * 1,3,0 '/opt/trawl/bin/trawl' --batch /U '/home/me/Fish.TRW' # trawl-schedule id=" + id +
                " when=days:1,3,7 at=21:05 exit=0\n");
  // Staying open means a window on the display of the one who scheduled it.
  command.display = ":1";
  command.xauthority = "/home/me/.Xauthority";
  const std::string window = CronEntry(days, command, &error);
  EXPECT_EQ(window.substr(0, window.find(" # ")),
            "5 21 * * 1,3,0 DISPLAY=':1' XAUTHORITY='/home/me/.Xauthority' '/opt/trawl/bin/trawl' /U "
            "'/home/me/Fish.TRW'");

  Schedule once = Daily(7, 0);
  once.kind = Schedule::Kind::kOnce;
  once.year = 2031;
  once.month = 3;
  once.day = 15;
  command.display.clear();
  EXPECT_EQ(
      CronEntry(once, command, &error),
      "0 7 15 3 * [ \"$(date +\\%Y)\" = 2031 ] && { t=$(crontab -l) && printf '\\%s\\\\n' \"$t\" | grep "
      "-vF 'trawl-schedule id=" +
          id +
          " ' | crontab - || echo 'trawl: the crontab could not be read or written again, so this one-time "
          "entry stays in it' >&2; " +
          run + "; } # trawl-schedule id=" + id + " when=once:2031-03-15 at=07:00 exit=1\n");
  command.project = "/home/me/two\nlines.TRW";
  EXPECT_EQ(CronEntry(once, command, &error), "");
  EXPECT_NE(error.find("line break"), std::string::npos);
}

// The command cron runs for an entry: the text after the five time fields, read as Debian's
// cron reads it ("\%" is a '%', "\\" one backslash, any other backslash stays, and an
// unescaped '%' would end the command).
std::string CronCommand(const std::string& entry) {
  size_t at = 0;
  for (int field = 0; field < 5; ++field) at = entry.find(' ', at) + 1;
  std::string command;
  for (size_t i = at; i < entry.size() && entry[i] != '\n'; ++i) {
    if (entry[i] == '\\' && i + 1 < entry.size() && (entry[i + 1] == '%' || entry[i + 1] == '\\')) {
      command += entry[++i];
      continue;
    }
    if (entry[i] == '%') {
      ADD_FAILURE() << "a '%' ends the command early: " << entry;
      break;
    }
    command += entry[i];
  }
  return command;
}

// What cron makes of an entry's command, run under /bin/sh: the program gets exactly the
// project path, whatever bytes it holds.
TEST(CronEntry, TheCronShellRunsExactlyTheProgramOnTheProject) {
  const std::string dir = testsupport::MakeTempDir("cronshell");
  const std::string program = testsupport::MakeRecorder(dir, "it's trawl");
  const char* const names[] = {
      "100% \"odd\" $(name) `x` 'quoted'.TRW",
      "a\"b.TRW",
      "back\\slash.TRW",
      "two\\\\backslashes.TRW",
      "escaped\\%percent\\\\%.TRW",
      "trailing\\",
      "a;b|c&d>e<f *.TRW",
      "ünï ✓ # not a comment.TRW",
      "tab\there.TRW",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string project = dir + "/" + name;
    ScheduleCommand command{program, project, dir + "/home \\% dir", "", ""};
    std::string error;
    const std::string entry = CronEntry(Daily(1, 2), command, &error);
    ASSERT_FALSE(entry.empty()) << error;
    testsupport::ProcessResult r = testsupport::RunProcess({"/bin/sh", "-c", CronCommand(entry)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::RecordedArguments(program).value_or(Args{"(not started)"}),
              (Args{"--batch", "/U", "/E", project}));
  }
}

// A one-time entry removes itself when it runs and keeps every other line; when "crontab -l"
// fails then, the crontab is left as it is (never emptied), the entry says so on standard
// error (cron mails it) and the run goes on.
TEST(CronEntry, AOneTimeEntryRemovesItselfButNeverEmptiesTheCrontab) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  Schedule once = Daily(7, 0);
  once.kind = Schedule::Kind::kOnce;
  once.year = local.tm_year + 1900;  // the run happens this year
  once.month = 3;
  once.day = 15;
  for (bool listingFails : {false, true}) {
    SCOPED_TRACE(listingFails ? "crontab -l fails" : "crontab -l works");
    const std::string dir = testsupport::MakeTempDir(listingFails ? "once-unread" : "once");
    const std::string program = testsupport::MakeRecorder(dir, "trawl");
    testsupport::StandInCrontab crontab(dir);
    ScheduleCommand command{program, dir + "/Fish.TRW", "", "", ""};
    std::string error;
    const std::string entry = CronEntry(once, command, &error);
    const std::string theirs = "MAILTO=me\n*/5 * * * * backup --quiet\n";
    crontab.SetTable(theirs + entry);
    if (listingFails) crontab.FailListing();
    testsupport::ProcessResult r = testsupport::RunProcess({"/bin/sh", "-c", CronCommand(entry)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::RecordedArguments(program).value_or(Args{"(not started)"}),
              (Args{"--batch", "/U", "/E", command.project}));
    if (listingFails) {
      EXPECT_EQ(crontab.Table(), theirs + entry);
      EXPECT_EQ(crontab.Calls(), "-l\n");
      EXPECT_NE(r.err.find("this one-time entry stays in it"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(crontab.Table(), theirs);
      EXPECT_EQ(crontab.Calls(), "-l\n-\n");
      EXPECT_EQ(r.err, "");
    }
  }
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
  const int64_t now = testsupport::LocalTime(2030, 6, 10, 12, 0);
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
  for (const auto& [schedule, problem] : cases) EXPECT_EQ(ScheduleProblem(schedule, now), problem);
  once.minute = 0;
  EXPECT_EQ(ScheduleProblem(once, now), "That time has passed: choose a time to come.");
  once.month = 2;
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
