// Search modules in the program directory ($TRAWL_HOME) for a test: the real full-text
// module, the test modules (tests/modules/TestModule.cpp) and files that are no module.
// Tests that use it are built with TRAWL_TEST_MODULE_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

inline std::string ProgramDir() {
  const char* home = std::getenv("TRAWL_HOME");
  return home ? home : "";
}

// The built full-text and web search modules, and a test module by its kind ("good",
// "partial", ...).
inline std::string FullTextModulePath() { return BinDir() + "/fulltext.QMX"; }
inline std::string WebSearchModulePath() { return BinDir() + "/websearch.QMX"; }
inline std::string TestModulePath(const std::string& kind) {
  return std::string(TRAWL_TEST_MODULE_DIR) + "/" + kind + ".QMX";
}

// Removes every module file of the program directory, then copies each (source, name) in.
// Returns the installed paths in the given order.
inline std::vector<std::string> InstallModules(
    const std::vector<std::pair<std::string, std::string>>& files) {
  namespace fs = std::filesystem;
  const std::string dir = ProgramDir();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".QMX") fs::remove_all(entry.path(), error);
  }
  std::vector<std::string> paths;
  for (const auto& [source, name] : files) {
    const std::string target = dir + "/" + name;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << source << ": " << error.message();
    paths.push_back(target);
  }
  return paths;
}

// The header of a 32-bit ELF library for another machine: a file the loader refuses as a
// library of another architecture.
inline std::string ForeignElfHeader() {
  std::string header(52, '\0');
  const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 1 /* 32-bit */, 1, 1};
  for (size_t i = 0; i < sizeof ident; ++i) header[i] = static_cast<char>(ident[i]);
  header[16] = 3;     // a shared object
  header[18] = 0x28;  // ARM
  header[20] = 1;
  return header;
}

}  // namespace testsupport
