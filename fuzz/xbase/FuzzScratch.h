// A private scratch directory for one fuzz process: the engine reads files, so every
// input is written to a file here first. Removed when the process ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzxbase {

inline const std::string& ScratchDir() {
  // Never destroyed, so the removal at exit can still read it.
  static const std::string* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "trawl-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* kept = new std::string(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return kept;
  }();
  return *dir;
}

// Removes whatever the last input left in the scratch directory (files, or the new files
// of a pack or reindex), so every input starts from nothing.
inline void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace fuzzxbase
