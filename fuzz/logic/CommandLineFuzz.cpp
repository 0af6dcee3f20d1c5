// Fuzz target: arbitrary bytes, split at NUL bytes into arguments, through the command-line
// reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  CommandLine line = ParseArguments(args);
  std::string out;
  ParseCommandLine(args, &out);
  return line.projectFile == out ? 0 : 0;
}
