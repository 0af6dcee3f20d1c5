// trawl-db: inspect and repair a results table (or any FoxPro table with its CDX) from
// the command line: dump, tags, check, reindex, pack.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trawl-db/Commands.h"
#include "xbase/Table.h"

namespace {

// Turns the command line into one call of a trawl-db command and passes back its exit status. main
// looks the first argument up in kCommands, whose entry supplies the help text and says whether
// --tag is accepted, then sorts the remaining arguments into one table path and an optional tag
// name. Mistakes in the arguments go through UsageError to stderr and give status 2 before a table
// is touched, while help that was asked for goes to stdout. The path loses its .DBF ending, since
// the commands take a base path, and the command is then called by name.
constexpr const char kOverallHelp[] =
    "Usage: trawl-db COMMAND TABLE [options]\n"
    "\n"
    "Inspects and repairs an xBase table (a FoxPro DBF file with its CDX index), such as\n"
    "a project's results table. TABLE is the table's .DBF file, with or without the\n"
    "extension.\n"
    "\n"
    "Commands:\n"
    "  dump TABLE [--tag NAME]   print every record, in a tag's order with --tag\n"
    "  tags TABLE                list the tags of the table's index\n"
    "  check TABLE               verify every tag against the table\n"
    "  reindex TABLE             rebuild every tag from the records\n"
    "  pack TABLE                remove the deleted records and rebuild every tag\n"
    "\n"
    "Run 'trawl-db COMMAND --help' for more about one command.\n"
    "Exit status: 0 success, 1 the operation failed or check found a disagreement,\n"
    "2 the command line was not understood.\n";

struct CommandInfo {
  const char* name;
  bool takesTag;
  const char* help;
};

// main compares these names again at its end to choose the function, and there the last one, pack,
// is what remains when no comparison matched. A command added here needs its own comparison in
// main, or its name would run Pack and remove records.
constexpr CommandInfo kCommands[] = {
    {"dump", true,
     "Usage: trawl-db dump TABLE [--tag NAME]\n"
     "\n"
     "Prints a header line naming the columns, then one tab-separated line per record:\n"
     "the record number, '*' for a deleted record (else nothing), then every field.\n"
     "Character fields lose their trailing blanks, other fields their blanks on both\n"
     "sides; a tab, line break or backslash inside a value is written \\t, \\n, \\r, \\\\.\n"
     "Without --tag the records come in record order, deleted ones included. With\n"
     "--tag NAME they come in that tag's order, and only the records the tag holds.\n"},
    {"tags", false,
     "Usage: trawl-db tags TABLE\n"
     "\n"
     "Lists each tag of the table's index, one tab-separated line each: name, key\n"
     "expression, filter expression (empty when none), key length in bytes, number of\n"
     "keys, and the options (unique, descending) when set.\n"},
    {"check", false,
     "Usage: trawl-db check TABLE\n"
     "\n"
     "Verifies every tag against the table: every record that passes the tag's filter\n"
     "(deleted ones too) present exactly once, every key equal to its expression's\n"
     "value, keys in order, the node structure sound. Prints the first disagreement\n"
     "and exits with status 1; exits 0 when every tag agrees.\n"},
    {"reindex", false,
     "Usage: trawl-db reindex TABLE\n"
     "\n"
     "Rebuilds every tag of the table's index from the records. When the index cannot\n"
     "be read at all and TABLE is a results table, rebuilds its seven tags. Fails when\n"
     "another program has the table open, since it would go on changing the old index.\n"
     "First sets right a header that another program left disagreeing with the files:\n"
     "a record count below the whole records in the file is raised to take them in,\n"
     "and a header that names no index beside TABLE's .CDX names it.\n"},
    {"pack", false,
     "Usage: trawl-db pack TABLE\n"
     "\n"
     "Removes every deleted record for good, renumbers the records that follow, and\n"
     "rebuilds every tag. Fails when another program holds the table.\n"},
};

// The match is exact and minds case, so "Dump" finds nothing. The pointer refers to an entry of
// the static table and stays valid for the whole run; null means there is no such command.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// Returns the status it stands for, so that callers can print and leave in one return statement.
// command is null while no command is known yet, and the hint then points to the general help.
int UsageError(const std::string& message, const char* command) {
  std::fprintf(stderr, "trawl-db: %s\n", message.c_str());
  if (command)
    std::fprintf(stderr, "Run 'trawl-db %s --help' for its usage.\n", command);
  else
    std::fprintf(stderr, "Run 'trawl-db --help' for the usage.\n");
  return trawldb::kExitUsage;
}

// Only text is folded to lower case, and only its A to Z, so suffix must be given in lower case:
// "RESULTS.DBF" ends with ".dbf", but no text would match a suffix of ".DBF".
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = text[i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  xbase::SetErrorReporter(nullptr);  // every failure is printed here, once
  // Static because stdout still uses the buffer when it is flushed at exit, after main's locals
  // are gone. It has to be set before the first output to the stream.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  if (argc < 2) return UsageError("no command given", nullptr);
  std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && argc > 2) {
      const CommandInfo* command = FindCommand(argv[2]);
      if (!command) return UsageError("unknown command '" + std::string(argv[2]) + "'", nullptr);
      std::fputs(command->help, stdout);
    } else {
      std::fputs(kOverallHelp, stdout);
    }
    // With full buffering a write error, such as a full disk, may show only at the flush, so the
    // flush decides the status.
    return std::fflush(stdout) == 0 ? trawldb::kExitOk : trawldb::kExitFailed;
  }
  const CommandInfo* command = FindCommand(first);
  if (!command) return UsageError("unknown command '" + std::string(first) + "'", nullptr);

  std::vector<std::string> positional;
  std::string tagName;
  bool tagGiven = false;
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is taken as a table name, and after "--" so is whatever follows, which lets a
    // path begin with a dash.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        std::fputs(command->help, stdout);
        return std::fflush(stdout) == 0 ? trawldb::kExitOk : trawldb::kExitFailed;
      } else if (command->takesTag && (arg == "--tag" || arg.substr(0, 6) == "--tag=")) {
        // The separate form takes the next argument whatever it looks like: "--tag --help" asks
        // for a tag named --help.
        if (arg == "--tag") {
          if (i + 1 >= argc) return UsageError("--tag needs a tag name", command->name);
          tagName = argv[++i];
        } else {
          tagName = std::string(arg.substr(6));
        }
        // Dump reads an empty tag name as no tag at all, so passing one on would quietly print in
        // record order.
        if (tagName.empty()) return UsageError("--tag needs a tag name", command->name);
        if (tagGiven) return UsageError("--tag given more than once", command->name);
        tagGiven = true;
      } else {
        return UsageError("unknown option '" + std::string(arg) + "' for " + command->name, command->name);
      }
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.empty()) return UsageError(std::string(command->name) + " needs a TABLE", command->name);
  if (positional.size() > 1)
    return UsageError("unexpected argument '" + positional[1] + "' after the TABLE", command->name);

  std::string basePath = positional[0];
  if (EndsWithIgnoringCase(basePath, ".cdx"))
    return UsageError("'" + basePath + "' is an index; give the table's .DBF file", command->name);
  if (EndsWithIgnoringCase(basePath, ".dbf")) basePath.resize(basePath.size() - 4);
  // ".dbf" alone leaves nothing and "data/.dbf" leaves "data/"; neither has a file name to which
  // an extension could be added.
  if (basePath.empty() || basePath.back() == '/')
    return UsageError("'" + positional[0] + "' does not name a table", command->name);

  std::string_view name = command->name;
  if (name == "dump") return trawldb::Dump(basePath, tagName, stdout, stderr);
  if (name == "tags") return trawldb::Tags(basePath, stdout, stderr);
  if (name == "check") return trawldb::Check(basePath, stdout, stderr);
  if (name == "reindex") return trawldb::Reindex(basePath, stdout, stderr);
  return trawldb::Pack(basePath, stdout, stderr);
}
