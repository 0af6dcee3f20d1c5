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

// Where a position of a line stands for a POSIX shell's word splitting (the run line's own
// splitter and the shell behind %c read their text alike).
enum class Quoting { kBare, kSingle, kDouble };

// Follows text as the word splitting reads it: the quoting at each place, where words end,
// and what each character adds to the word it stands in.
class QuoteState {
 public:
  // Reads c and appends to word (when given) what c adds to its word: nothing for a quote
  // or an escaping backslash. False for a blank, tab or line break between words.
  bool Feed(char c, std::string* word = nullptr) {
    if (m_escaped) {
      m_escaped = false;
      // Inside double quotes a backslash escapes only '"', '\\', '$' and '`'.
      if (m_state == Quoting::kDouble && !EscapesInDoubleQuotes(c)) Add(word, '\\');
      Add(word, c);
      return true;
    }
    switch (m_state) {
      case Quoting::kBare:
        if (c == ' ' || c == '\t' || c == '\n') return false;
        if (c == '\\') {
          m_escaped = true;
        } else if (c == '\'') {
          m_state = Quoting::kSingle;
        } else if (c == '"') {
          m_state = Quoting::kDouble;
        } else {
          Add(word, c);
        }
        break;
      case Quoting::kSingle:
        if (c == '\'') {
          m_state = Quoting::kBare;
        } else {
          Add(word, c);
        }
        break;
      case Quoting::kDouble:
        if (c == '\\') {
          m_escaped = true;
        } else if (c == '"') {
          m_state = Quoting::kBare;
        } else {
          Add(word, c);
        }
        break;
    }
    return true;
  }
  Quoting State() const { return m_state; }
  bool Escaped() const { return m_escaped; }
  // Outside quotes and not escaped: where a blank ends a word.
  bool Bare() const { return m_state == Quoting::kBare && !m_escaped; }

  static bool EscapesInDoubleQuotes(char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }

 private:
  static void Add(std::string* word, char c) {
    if (word) *word += c;
  }
  Quoting m_state = Quoting::kBare;
  bool m_escaped = false;
};

// Changes ASCII letters only, whatever the locale; a digit such as the 1 of %1 comes back
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds ".EXE", ".BAT" or ".COM" in any letter case: the split into program
// and arguments ends a program name there when no quote hides it.
bool HoldsProgramExtension(std::string_view text) {
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (text[i] != '.') continue;
    std::string ext;
    for (size_t k = 1; k < 4; ++k) ext += Lower(text[i + k]);
    if (ext == "exe" || ext == "bat" || ext == "com") return true;
  }
  return false;
}

// Text that, read from a place the splitting is at (at), adds exactly value to the word
// there and leaves the quoting as it was. forShell: the text is for the shell behind %c,
// which reads more bytes as its own syntax than the splitter does; outside quotes the
// value is then always single-quoted, so it is one literal word (an empty one included).
std::string Literal(std::string_view value, const QuoteState& at, bool forShell) {
  std::string out;
  if (at.Escaped() && !value.empty()) {
    // A backslash written just before the placeholder escapes the value's first byte;
    // for the shell a backslash and a line break vanish together, so the value follows
    // whole after a line break given to them.
    if (forShell && value[0] == '\n') {
      out += '\n';
    } else {
      out += value[0];
      value.remove_prefix(1);
      if (value.empty()) return out;
    }
  }
  const auto singleQuoted = [&out](std::string_view text) {
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  };
  switch (at.State()) {
    case Quoting::kBare:
      if (!forShell && value.find_first_of(" \t\n'\"\\") == std::string_view::npos &&
          !HoldsProgramExtension(value))
        return out.append(value);
      out += '\'';
      singleQuoted(value);
      out += '\'';
      break;
    case Quoting::kSingle:
      singleQuoted(value);
      break;
    case Quoting::kDouble:
      for (char c : value) {
        if (QuoteState::EscapesInDoubleQuotes(c)) out += '\\';
        out += c;
      }
      break;
  }
  return out;
}

// The line an expansion builds, read as it grows the way it will be read when it runs: by
// the splitter and, in the word that follows a %c, by the shell that runs that word (and,
// in a %c inside that command, by the shell that one starts, and so on).
class ExpandedLine {
 public:
  ExpandedLine() : m_readers(1) {}

  // Text of the line as written, or a command a placeholder inserts as it is.
  void Append(std::string_view text) {
    for (char c : text) Append(c);
  }
  void Append(char c) {
    m_text += c;
    Read(0, c);
  }
  // The shell command of %c: the next word at the place it stands is a command for it.
  void AppendShell(std::string_view shell) {
    Append(shell);
    m_commandAwaited = true;
  }
  // A value that must arrive as it is: quoted for each shell it passes through, from the
  // innermost out, then for the splitter.
  void AppendValue(std::string_view value) {
    if (m_commandAwaited) BeginCommand();  // the value begins the command itself
    std::string text(value);
    for (size_t level = m_readers.size(); level-- > 1;) text = Literal(text, m_readers[level], true);
    Append(Literal(text, m_readers[0], false));
  }
  const std::string& Text() const { return m_text; }

 private:
  // c as the reader at level reads it; what it adds to a command word goes on to the
  // shell that runs that word. A word that ends ends the commands read inside it.
  void Read(size_t level, char c) {
    std::string delivered;
    const bool inWord = m_readers[level].Feed(c, &delivered);
    const bool innermost = level + 1 == m_readers.size();
    if (!inWord) {
      if (!innermost) {
        m_readers.resize(level + 1);
        m_commandAwaited = false;
      }
      return;
    }
    if (innermost && !m_commandAwaited) return;
    if (innermost) BeginCommand();
    for (char d : delivered) Read(level + 1, d);
  }
  void BeginCommand() {
    m_readers.emplace_back();
    m_commandAwaited = false;
  }

  std::string m_text;
  std::vector<QuoteState> m_readers;  // [0] the splitter, then the shell of each command
  bool m_commandAwaited = false;      // a %c was inserted; its command has not begun
};

std::string AfterLastSlash(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The end of the first word of text: the first blank outside quotes (text.size() when none).
size_t FirstWordEnd(std::string_view text) {
  QuoteState state;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && state.Bare()) return i;
    state.Feed(text[i]);
  }
  return text.size();
}

// Whether each position of text lies outside quotes, not escaped.
std::vector<bool> BarePositions(std::string_view text) {
  std::vector<bool> bare;
  bare.reserve(text.size());
  QuoteState state;
  for (char c : text) {
    bare.push_back(state.Bare());
    state.Feed(c);
  }
  return bare;
}

}  // namespace

std::string ExpandRunLine(std::string_view line, const std::string& section, const RunLineProject& project) {
  ExpandedLine out;
  std::optional<std::string> outputPath;  // computed once, on the first %1
  const std::string& path = project.projectPath;
  const bool havePath = path.find('/') != std::string::npos;

  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out.Append(c);
      continue;
    }
    const char letter = Lower(line[i + 1]);
    switch (letter) {
      case '1':
        if (!outputPath)
          outputPath =
              OutputPathOf(LoadRunPrefs(path, section), project.dataDir, platform::Now()).value_or("");
        out.AppendValue(*outputPath);
        break;
      case 'f':
      case 'g': {
        if (!havePath) {
          out.Append(c);
          continue;
        }
        std::string name = AfterLastSlash(path);
        if (letter == 'g') name = name.substr(0, name.rfind('.'));
        out.AppendValue(name);
        break;
      }
      case 'd':
        out.AppendValue(
            platform::GetProfileString(path, "TRAWL", "Dir", "", platform::settings::kProjectDir.maxLength));
        break;
      case 'i':
        out.AppendValue(platform::ProgramDirectory());
        break;
      case 'p':
        out.AppendValue(platform::ExecutablePath());
        break;
      case 'e':
        out.AppendValue(EMailAddress());
        break;
      case 'c':
        out.AppendShell(platform::ProfileSnapshot(path).Get(platform::settings::kProjectShell));
        break;
      case 'b': {
        const std::string browser = BrowserCommand();
        out.Append(browser.empty() ? std::string("xdg-open") : browser);
        break;
      }
      default:
        out.Append(c);
        continue;
    }
    ++i;  // the placeholder's letter
  }
  return platform::CutUtf8(out.Text(), kRunLineLimit);
}

SplitRunLineResult SplitRunLine(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlankOrTab(line[start])) ++start;
  size_t end = line.size();
  while (end > start && IsBlankOrTab(line[end - 1])) --end;
  const std::string text(line.substr(start, end - start));

  SplitRunLineResult result;
  if (!text.empty() && text[0] == '"') {
    // The program in double quotes, read as the splitter reads them (a backslash escapes
    // '"', '\\', '$' and '`'), so a quote inside a name put there stays in the name.
    QuoteState state;
    std::string program;
    size_t at = 0;
    do {
      state.Feed(text[at++], &program);
    } while (at < text.size() && state.State() == Quoting::kDouble);
    if (state.State() == Quoting::kBare) {
      result.program = program;
      result.arguments = text.substr(at);
    } else {
      platform::ShowMessage("Unbalanced quotes in run line", "Error", platform::Buttons::kOk,
                            platform::Owner::kNone);
      result.program = text.substr(1);
    }
    return result;
  }

  // A program name that ends in .EXE, .BAT or .COM, where no quote hides the extension
  // (a value placed in quotes never ends the program's name).
  std::string upper = text;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  const std::vector<bool> bare = BarePositions(text);
  const auto findBare = [&](std::string_view pattern) {
    for (size_t at = upper.find(pattern); at != std::string::npos; at = upper.find(pattern, at + 1))
      if (bare[at]) return at;
    return std::string::npos;
  };
  size_t earliest = std::string::npos;
  for (const char* ext : {".EXE ", ".EXE\t", ".BAT ", ".BAT\t", ".COM ", ".COM\t"})
    earliest = std::min(earliest, findBare(ext));
  if (earliest != std::string::npos) {
    result.program = text.substr(0, earliest + 4);
    result.arguments = text.substr(earliest + 5);
    return result;
  }
  size_t at = findBare(".EXE");
  if (at == std::string::npos) at = findBare(".BAT");
  if (at == std::string::npos) at = findBare(".COM");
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

// The program becomes the first element unsplit, so its blanks survive. The entries of extra are
// added after the splitting, which keeps each of them one argument whatever it holds.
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
  // The section has no effect here, because it matters only to %1 and the line is just %b.
  const std::string browser = ExpandRunLine("%b", "W", project);
  const SplitRunLineResult split = SplitRunLine(browser);
  const int code = Launch(split.program, split.arguments, {address});
  // Browser and address are joined for the message only; the start above passed the address
  // separately.
  return ReportLaunchResult(code, browser + " " + address);
}
