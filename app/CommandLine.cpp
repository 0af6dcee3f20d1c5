// The command line of trawl, read with this platform's rules.
#include "app/CommandLine.h"

#include <unistd.h>

#include <climits>

#include "platform/FileNames.h"
#include "platform/ProgramPaths.h"

namespace {

// Turns the argument list into a CommandLine. ParseArguments sorts the arguments into switches,
// options and file words, and leaves the project name to ParseCommandLine, which goes over the
// same list again and stops at the first file word. That word loses its quotes, gains an extension
// where it has none and is then looked for on disk, so the result depends on the current directory
// at the time of the call.
bool IsSwitch(const std::string& arg) { return arg == "/U" || arg == "/u" || arg == "/E" || arg == "/e"; }

std::string WithoutQuotes(const std::string& word) {
  std::string out;
  for (char c : word)
    if (c != '"') out += c;
  return out;
}

std::string WithTrwExtension(std::string name) {
  // The extension counts wherever it stands in the name: "plan" becomes "plan.TRW", while
  // "plan.trw.old" stays as it is.
  if (name.find(".trw") == std::string::npos && name.find(".TRW") == std::string::npos) name += ".TRW";
  return name;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

}  // namespace

int16_t ParseCommandLine(const std::vector<std::string>& args, std::string* out) {
  out->clear();
  for (const std::string& arg : args) {
    // rfind with position 0 looks only at the start of the argument, so this is a prefix test.
    if (IsSwitch(arg) || arg.rfind("--", 0) == 0) continue;
    // The quotes are the command line's own, but for a file whose name holds them.
    std::string word = platform::RegularFileExists(WithTrwExtension(arg)) ? arg : WithoutQuotes(arg);
    // An argument of nothing but quotes names no file; the next one may.
    if (word.empty()) continue;
    word = WithTrwExtension(word);
    // Every existing file is found ignoring the letter case of its name.
    if (word.find('/') == std::string::npos) {
      // For "plan" the current directory wins over the program directory. When neither has it, the
      // path in the program directory is returned all the same, for a file that does not exist.
      std::string inCurrent = platform::JoinPath(CurrentDirectory(), word);
      std::string inProgram = platform::JoinPath(platform::ProgramDirectory(), word);
      if (auto found = platform::FindFileIgnoringCase(inCurrent))
        word = *found;
      else if (auto atProgram = platform::FindFileIgnoringCase(inProgram))
        word = *atProgram;
      else
        word = inProgram;
    } else if (auto found = platform::FindFileIgnoringCase(word)) {
      word = *found;
    }
    *out = word;
    return 1;
  }
  return 0;
}

CommandLine ParseArguments(const std::vector<std::string>& args) {
  CommandLine line;
  bool haveFile = false;
  for (const std::string& arg : args) {
    if (arg == "/U" || arg == "/u") {
      line.unattended = true;
    } else if (arg == "/E" || arg == "/e") {
      line.exitWhenDone = true;
    } else if (arg == "--batch") {
      line.batch = true;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Must follow the tests for the known options, which begin with "--" too.
      line.unknown.push_back(arg);
    } else if (!WithoutQuotes(arg).empty()) {
      // haveFile is still false at the first file word: of "a /U b" only "b" is listed.
      if (haveFile) line.ignored.push_back(arg);
      haveFile = true;
    }
  }
  ParseCommandLine(args, &line.projectFile);
  return line;
}

// The statuses named in this text must agree with CIsApp::ExitStatus.
std::string CommandLineUsage() {
  return "Usage: trawl [PROJECT[.TRW]] [/U] [/E] [--batch]\n"
         "  PROJECT   the project file to open; a name without '/' is looked for in the\n"
         "            current directory, then in the program directory\n"
         "  /U        run unattended once the project is open: the pre-run program, the\n"
         "            delay, a search of all subjects, the report and the post-run program,\n"
         "            as Edit > Unattended Preferences says\n"
         "  /E        close the program when the unattended run is done\n"
         "  --batch   nobody at the screen: message boxes go to standard error as\n"
         "            [CAPTION] TEXT and a run's ERROR lines as ERROR  TEXT, dialogs\n"
         "            close by themselves, no window is shown\n"
         "  --help    show this text\n"
         "  --version show the version\n"
         "Exit status with /U: 0 the run completed; 1 a search, a monitored check, the\n"
         "results table or an output file failed (an ERROR line, logged or not), or the\n"
         "run never came to its end; 2 the project or its results table could not be\n"
         "opened, or none was named.\n";
}
