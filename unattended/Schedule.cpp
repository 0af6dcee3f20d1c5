// The crontab entries of scheduled unattended runs.
#include "unattended/Schedule.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

namespace {

constexpr char kMark[] = "# trawl-schedule id=";
const char* const kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr char kOnceEntryStays[] =
    "trawl: the crontab could not be read or written again, so this one-time entry stays in it";

// One word for the cron shell: single quotes, a quote inside as '\''.
std::string ShellWord(const std::string& value) {
  // A quote closes the quoted part, adds an escaped quote and opens a new part: it's becomes
  // 'it'\''s'. An empty value still gives a word, ''.
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Debian's cron reads an unescaped '%' as the end of the command, and before it runs the
// command turns "\%" into '%' and "\\" into one backslash (any other backslash stays); so
// every '%' and every backslash gets one more backslash before it.
std::string CronEscaped(const std::string& command) {
  std::string out;
  for (char c : command) {
    if (c == '%' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool Writable(const std::string& value) {
  // The length 3 keeps the NUL in the search set; without it the string would end before it.
  return value.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string DateText(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string WhenMark(const Schedule& s) {
  switch (s.kind) {
    case Schedule::Kind::kDaily:
      return "daily";
    case Schedule::Kind::kWeekdays: {
      std::string days;
      // Days count from 1 (Monday) to 7 (Sunday) here, unlike the cron field: weekdays 65 (bits 0
      // and 6) gives "days:1,7". No spaces may go in, since ParseMark splits the mark at them.
      for (int d = 0; d < 7; ++d)
        if (s.weekdays & (1 << d)) days += (days.empty() ? "" : ",") + std::to_string(d + 1);
      return "days:" + days;
    }
    case Schedule::Kind::kOnce:
      return "once:" + DateText(s.year, s.month, s.day);
  }
  return "daily";
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, as it indexes the table below. 2000 is a leap year, 1900 is not.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// The lines of text, each with its line end (a last line without one keeps none).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end runs to the last character; start then equals the size and
    // the loop ends. Joined again, the lines give the text unchanged.
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

bool IsEntryOf(const std::string& line, const std::string& id) {
  // The last mark in the line counts, because the real one stands at the end, behind a command
  // that may hold any path. The space compared after the id makes the id match as a whole.
  const size_t at = line.rfind(kMark);
  return at != std::string::npos && line.compare(at + sizeof kMark - 1, id.size() + 1, id + " ") == 0;
}

std::optional<Schedule> ParseMark(const std::string& line) {
  // The line must hold a mark, which FindSchedule has checked with IsEntryOf: otherwise substr
  // would throw. The words "#", "trawl-schedule" and "id=..." match no branch and are passed over.
  std::istringstream words(line.substr(line.rfind(kMark)));
  Schedule s;
  bool haveWhen = false, haveAt = false;
  for (std::string word; words >> word;) {
    if (word.rfind("when=", 0) == 0) {
      const std::string when = word.substr(5);
      haveWhen = true;
      if (when == "daily") {
        s.kind = Schedule::Kind::kDaily;
      } else if (when.rfind("days:", 0) == 0) {
        s.kind = Schedule::Kind::kWeekdays;
        std::istringstream days(when.substr(5));
        for (std::string day; std::getline(days, day, ',');) {
          const int d = std::atoi(day.c_str());
          // Back from number to bit: "days:1,7" sets bits 0 and 6, weekdays 65. Numbers outside 1
          // to 7 are ignored.
          if (d >= 1 && d <= 7) s.weekdays |= 1 << (d - 1);
        }
        if (s.weekdays == 0) return std::nullopt;
      } else if (when.rfind("once:", 0) == 0 &&
                 std::sscanf(when.c_str() + 5, "%d-%d-%d", &s.year, &s.month, &s.day) == 3) {
        s.kind = Schedule::Kind::kOnce;
      } else {
        return std::nullopt;
      }
    } else if (word.rfind("at=", 0) == 0) {
      // %d reads decimal even with a leading zero, so "08:05" gives 8 and 5.
      haveAt = std::sscanf(word.c_str() + 3, "%d:%d", &s.hour, &s.minute) == 2;
    } else if (word.rfind("exit=", 0) == 0) {
      s.exitWhenDone = word != "exit=0";
    }
  }
  // Both the day and the time are required; a missing exit= leaves the default, closing when done.
  if (!haveWhen || !haveAt) return std::nullopt;
  return s;
}

}  // namespace

std::string ScheduleId(const std::string& projectPath) {
  // The ids are stored in users' crontabs, so any change to this computation would leave existing
  // entries unfound. The path is hashed as spelled: another spelling of the same file gets another
  // id.
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char c : projectPath) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string CronEntry(const Schedule& s, const ScheduleCommand& c, std::string* error) {
  for (const std::string* value : {&c.program, &c.project, &c.trawlHome, &c.display, &c.xauthority}) {
    if (!Writable(*value)) {
      *error = "A name with a line break cannot be written into the crontab:\n" + *value;
      return "";
    }
  }
  std::string command;
  if (!c.trawlHome.empty()) command += "TRAWL_HOME=" + ShellWord(c.trawlHome) + " ";
  const bool window = !s.exitWhenDone && !c.display.empty();
  if (window) {
    command += "DISPLAY=" + ShellWord(c.display) + " ";
    if (!c.xauthority.empty()) command += "XAUTHORITY=" + ShellWord(c.xauthority) + " ";
  }
  command += ShellWord(c.program);
  // With nobody at a display the run goes without a window, and ends by itself.
  command += window ? " /U " : s.exitWhenDone ? " --batch /U /E " : " --batch /U ";
  command += ShellWord(c.project);

  const std::string id = ScheduleId(c.project);
  std::string fields = std::to_string(s.minute) + " " + std::to_string(s.hour) + " ";
  switch (s.kind) {
    case Schedule::Kind::kDaily:
      fields += "* * *";
      break;
    case Schedule::Kind::kWeekdays: {
      std::string days;
      for (int d = 0; d < 7; ++d)  // cron counts Sunday as 0
        if (s.weekdays & (1 << d)) days += (days.empty() ? "" : ",") + std::to_string((d + 1) % 7);
      fields += "* * " + days;
      break;
    }
    case Schedule::Kind::kOnce:
      fields += std::to_string(s.day) + " " + std::to_string(s.month) + " *";
      // The day comes every year: the entry runs in its own year and then removes itself.
      // The crontab is written again only from a listing that was read: a failed
      // "crontab -l" must not install an empty one; the entry then stays, and says so
      // (cron mails it), and runs in no other year.
      command = "[ \"$(date +%Y)\" = " + std::to_string(s.year) +
                " ] && { t=$(crontab -l) && printf '%s\\n' \"$t\" | grep -vF " +
                ShellWord(std::string(kMark + 2) + id + " ") + " | crontab - || echo " +
                ShellWord(kOnceEntryStays) + " >&2; " + command + "; }";
      break;
  }
  return fields + " " + CronEscaped(command) + " " + kMark + id + " when=" + WhenMark(s) +
         " at=" + TwoDigits(s.hour) + ":" + TwoDigits(s.minute) + " exit=" + (s.exitWhenDone ? "1" : "0") +
         "\n";
}

std::optional<Schedule> FindSchedule(const std::string& crontab, const std::string& projectPath) {
  const std::string id = ScheduleId(projectPath);
  // The first entry with the id decides; if its mark cannot be read, later ones are not tried.
  for (const std::string& line : Lines(crontab))
    if (IsEntryOf(line, id)) return ParseMark(line);
  return std::nullopt;
}

std::string ReplaceSchedule(const std::string& crontab, const std::string& projectPath,
                            const std::string& entry) {
  const std::string id = ScheduleId(projectPath);
  std::string out;
  for (const std::string& line : Lines(crontab))
    if (!IsEntryOf(line, id)) out += line;
  if (!entry.empty()) {
    // Without this, a last line lacking its line end would run together with the new entry.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += entry;
  }
  return out;
}

std::string DescribeSchedule(const Schedule& s) {
  const std::string at = " at " + TwoDigits(s.hour) + ":" + TwoDigits(s.minute);
  std::string text;
  switch (s.kind) {
    case Schedule::Kind::kDaily:
      text = "every day" + at;
      break;
    case Schedule::Kind::kWeekdays:
      text = "on ";
      // n counts the days already named, so the comma comes only from the second on.
      for (int d = 0, n = 0; d < 7; ++d)
        if (s.weekdays & (1 << d)) text += std::string(n++ ? ", " : "") + kDayNames[d];
      text += at;
      break;
    case Schedule::Kind::kOnce:
      text = "once on " + DateText(s.year, s.month, s.day) + at;
      break;
  }
  return text + (s.exitWhenDone ? ", closing when done" : ", staying open when done");
}

std::string ScheduleProblem(const Schedule& s, int64_t now) {
  if (s.hour < 0 || s.hour > 23 || s.minute < 0 || s.minute > 59)
    return "The time must be between 00:00 and 23:59.";
  // Bits above Sunday's do not count as a day.
  if (s.kind == Schedule::Kind::kWeekdays && (s.weekdays & 0x7F) == 0) return "Choose at least one day.";
  if (s.kind != Schedule::Kind::kOnce) return "";
  // The month is tested before DaysInMonth is called, which relies on it.
  if (s.year < 1970 || s.year > 9999 || s.month < 1 || s.month > 12 || s.day < 1 ||
      s.day > DaysInMonth(s.year, s.month))
    return "The date must be a day of the calendar, written as YYYY-MM-DD.";
  const time_t when = static_cast<time_t>(now);
  struct tm local {};
  localtime_r(&when, &local);
  // Packs date and time into one decimal number, so a single comparison orders them: 2025-03-15
  // 06:30 becomes 202503150630. That exceeds 32 bits, hence the long long.
  const long long wanted = ((s.year * 100LL + s.month) * 100 + s.day) * 10000 + s.hour * 100 + s.minute;
  const long long current =
      (((local.tm_year + 1900) * 100LL + local.tm_mon + 1) * 100 + local.tm_mday) * 10000 +
      local.tm_hour * 100 + local.tm_min;
  // The current minute counts as passed.
  if (wanted <= current) return "That time has passed: choose a time to come.";
  return "";
}
