// The command line of trawl: an optional project file and the switches /U (unattended
// run) and /E (exit when done), with this platform's own options --batch, --help and
// --version.
//
// A switch is a whole argument "/U", "/u", "/E" or "/e" (absolute paths begin with '/',
// so a switch cannot be any word that merely begins with one). Arguments beginning with
// "--" are this platform's options. Every other argument is a file word; double quotes
// inside it are dropped, unless the word with them names an existing file (a project
// whose path holds a '"', as a scheduled run passes it). The first file word names the
// project; later ones are reported in CommandLine::ignored and not used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandLine {
  std::string projectFile;           // completed as ParseCommandLine does; empty when none named
  bool unattended = false;           // /U
  bool exitWhenDone = false;         // /E
  bool batch = false;                // --batch
  bool help = false;                 // --help
  bool version = false;              // --version
  std::vector<std::string> ignored;  // further file words
  std::vector<std::string> unknown;  // "--" options this program does not know
};

// Extracts the project file name from the arguments (argv without the program name) into
// *out: the first file word; a name without '/' is taken from the current directory when
// a file of that name (or with ".TRW" added) exists there, else from the program
// directory; ".TRW" is appended unless the name contains ".trw" or ".TRW". An existing file
// is found ignoring the letter case of its name, wherever it is looked for. Returns 1 when
// a file word was found, 0 otherwise (*out is then empty).
int16_t ParseCommandLine(const std::vector<std::string>& args, std::string* out);

// The whole command line: the file word as ParseCommandLine gives it and every switch.
CommandLine ParseArguments(const std::vector<std::string>& args);

// The text --help prints.
std::string CommandLineUsage();
