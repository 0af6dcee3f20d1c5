// Expanding, splitting and starting run lines.
#include "unattended/RunLine.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/Launcher.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "platform/Utf8.h"
#include "unattended/LaunchError.h"
#include "unattended/Options.h"
#include "unattended/RunPrefs.h"

namespace {

// Where a position of a line stands for the word splitter.
enum class Quoting { kBare, kSingle, kDouble };

// Follows the quoting through text the splitter will read.
class QuoteState {
 public:
  void Feed(std::string_view text) {
    for (char c : text) Feed(c);
  }
  void Feed(char c) {
    if (m_escaped) {
      m_escaped = false;
      return;
    }
    switch (m_state) {
      case Quoting::kBare:
        if (c == '\\') m_escaped = true;
        if (c == '\'') m_state = Quoting::kSingle;
        if (c == '"') m_state = Quoting::kDouble;
        break;
      case Quoting::kSingle:
        if (c == '\'') m_state = Quoting::kBare;
        break;
      case Quoting::kDouble:
        if (c == '\\') m_escaped = true;
        if (c == '"') m_state = Quoting::kBare;
        break;
    }
  }
  Quoting State() const { return m_state; }
  bool Escaped() const { return m_escaped; }

 private:
  Quoting m_state = Quoting::kBare;
  bool m_escaped = false;
};

bool NeedsQuoting(std::string_view value) {
  return value.find_first_of(" \t\n'\"\\") != std::string_view::npos;
}

// value as one word of the splitter at a place quoted as `where`.
std::string AsWord(std::string_view value, Quoting where) {
  std::string out;
  switch (where) {
    case Quoting::kBare:
      if (!NeedsQuoting(value)) return std::string(value);
      out = "'";
      for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
      return out + "'";
    case Quoting::kSingle:
      for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
      return out;
    case Quoting::kDouble:
      for (char c : value) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
      }
      return out;
  }
  return out;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AfterLastSlash(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The end of the first word of text: the first blank outside quotes (text.size() when none).
size_t FirstWordEnd(std::string_view text) {
  QuoteState state;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && state.State() == Quoting::kBare && !state.Escaped()) return i;
    state.Feed(text[i]);
  }
  return text.size();
}

}  // namespace

std::string ExpandRunLine(std::string_view line, const std::string& section, const RunLineProject& project) {
  std::string out;
  QuoteState state;
  std::optional<std::string> outputPath;  // computed once, on the first %1
  const std::string& path = project.projectPath;
  const bool havePath = path.find('/') != std::string::npos;

  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      state.Feed(c);
      continue;
    }
    const char letter = Lower(line[i + 1]);
    std::string word;  // a value that stays one word
    std::string raw;   // a value inserted as it is (a command)
    bool asWord = true;
    switch (letter) {
      case '1':
        if (!outputPath)
          outputPath =
              OutputPathOf(LoadRunPrefs(path, section), project.dataDir, platform::Now()).value_or("");
        word = *outputPath;
        break;
      case 'f':
      case 'g':
        if (!havePath) {
          out += c;
          state.Feed(c);
          continue;
        }
        word = AfterLastSlash(path);
        if (letter == 'g') word = word.substr(0, word.rfind('.'));
        break;
      case 'd':
        word =
            platform::GetProfileString(path, "TRAWL", "Dir", "", platform::settings::kProjectDir.maxLength);
        break;
      case 'i':
        word = platform::ProgramDirectory();
        break;
      case 'p':
        word = platform::ExecutablePath();
        break;
      case 'e':
        word = EMailAddress();
        break;
      case 'c':
        asWord = false;
        raw = platform::ProfileSnapshot(path).Get(platform::settings::kProjectShell);
        break;
      case 'b':
        asWord = false;
        raw = BrowserCommand();
        if (raw.empty()) raw = "xdg-open";
        break;
      default:
        out += c;
        state.Feed(c);
        continue;
    }
    if (asWord) {
      out += AsWord(word, state.State());
    } else {
      out += raw;
      state.Feed(raw);
    }
    ++i;  // the placeholder's letter
  }
  return platform::CutUtf8(out, kRunLineLimit);
}

SplitRunLineResult SplitRunLine(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlankOrTab(line[start])) ++start;
  size_t end = line.size();
  while (end > start && IsBlankOrTab(line[end - 1])) --end;
  const std::string text(line.substr(start, end - start));

  SplitRunLineResult result;
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    if (close != std::string::npos) {
      result.program = text.substr(1, close - 1);
      result.arguments = text.substr(close + 1);
    } else {
      platform::ShowMessage("Unbalanced quotes in run line", "Error", platform::Buttons::kOk,
                            platform::Owner::kNone);
      result.program = text.substr(1);
    }
    return result;
  }

  std::string upper = text;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  size_t earliest = std::string::npos;
  for (const char* ext : {".EXE ", ".EXE\t", ".BAT ", ".BAT\t", ".COM ", ".COM\t"})
    earliest = std::min(earliest, upper.find(ext));
  if (earliest != std::string::npos) {
    result.program = text.substr(0, earliest + 4);
    result.arguments = text.substr(earliest + 5);
    return result;
  }
  size_t at = upper.find(".EXE");
  if (at == std::string::npos) at = upper.find(".BAT");
  if (at == std::string::npos) at = upper.find(".COM");
  if (at != std::string::npos && at + 4 == upper.size()) {
    result.program = text;
    return result;
  }

  // The first word: its quotes and escapes are the splitter's, not part of the name.
  const size_t wordEnd = FirstWordEnd(text);
  const std::vector<std::string> programWords = platform::SplitCommandWords(text.substr(0, wordEnd));
  if (!programWords.empty()) result.program = programWords.front();
  if (wordEnd < text.size()) result.arguments = text.substr(wordEnd + 1);
  return result;
}

namespace {

int Launch(const std::string& program, const std::string& arguments, const std::vector<std::string>& extra) {
  std::vector<std::string> argv{program};
  for (std::string& word : platform::SplitCommandWords(arguments)) argv.push_back(std::move(word));
  argv.insert(argv.end(), extra.begin(), extra.end());
  return platform::LaunchArgv(argv);
}

}  // namespace

bool LaunchRunLine(std::string_view line, bool reportErrors) {
  const SplitRunLineResult split = SplitRunLine(line);
  const int code = Launch(split.program, split.arguments, {});
  if (code >= 32 || !reportErrors) return true;
  return ReportLaunchResult(code, std::string(line));
}

void LaunchLoggedRunLine(std::string_view line, const std::string& what, LogTarget& log) {
  const SplitRunLineResult split = SplitRunLine(line);
  // A line that names no program has nothing to start.
  if (split.program.empty()) return;
  const int code = Launch(split.program, split.arguments, {});
  if (code < 32)
    (void)WriteLog(log, "The " + what + " could not be started: " + LaunchErrorText(code, std::string(line)),
                   kLogError);
}

void RunPostRun(const std::string& section, const RunLineProject& project, LogTarget& log) {
  platform::ProfileSnapshot file(project.projectPath);
  const std::string* on = file.Find(section, "PostRunOn");
  if (!on || std::strtol(on->c_str(), nullptr, 10) == 0) return;
  const std::string line = file.Get(section, "PostRun", "", kRunPrefsTextLimit);
  LaunchLoggedRunLine(ExpandRunLine(line, section, project), "post-run program", log);
}

bool OpenInBrowser(const std::string& address, const RunLineProject& project) {
  const std::string browser = ExpandRunLine("%b", "W", project);
  const SplitRunLineResult split = SplitRunLine(browser);
  const int code = Launch(split.program, split.arguments, {address});
  return ReportLaunchResult(code, browser + " " + address);
}
