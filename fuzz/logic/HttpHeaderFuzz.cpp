// Fuzz target: arbitrary bytes as a saved response, taken apart line by line as the
// Last-Modified reader does and read through it from a file. Each line must lie inside the
// input, be at most 1023 bytes and hold no line ending; the walk must always advance.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/Monitor.h"

namespace {

// The one page file of this process, in TMPDIR (or /tmp), removed when the process ends.
std::string g_pagePath;

void RemovePage() { unlink(g_pagePath.c_str()); }

const std::string& PagePath() {
  if (g_pagePath.empty()) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/trawl-header-fuzz-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    g_pagePath = name;
    std::atexit(RemovePage);
  }
  return g_pagePath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t position = 0;
  while (position < size) {
    const size_t before = position;
    const std::string line = ReadHeaderLine(text, size, position);
    if (position <= before || position > size || line.size() > 1023 || line.size() > position - before)
      std::abort();
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
  }

  const std::string& path = PagePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  if (ReadLastModified(path) < 0) std::abort();
  return 0;
}
