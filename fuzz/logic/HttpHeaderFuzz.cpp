// Fuzz target: arbitrary bytes as a saved response, taken apart line by line as the
// Last-Modified reader does and read through it from a file. Each line must lie inside the
// input, be at most 1023 bytes and hold no line ending; the walk must always advance; a
// status code comes only from the digits of a status line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/xbase/FuzzScratch.h"
#include "search/HttpResponse.h"
#include "search/Monitor.h"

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

  const std::string path = fuzzxbase::ScratchDir() + "/page.htm";
  fuzzxbase::WriteBytes(path, data, size);
  // The head read from the file holds the input's first line, and a status code only for a
  // status line.
  const ResponseHead head = ReadResponseHead(path);
  if (head.statusLine.size() > 1023 ||
      head.statusLine.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    std::abort();
  std::string status;
  const int code = StatusCodeOf(head.statusLine, &status);
  if (code != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", code);
    if (code < 0 || code > 999 || status.compare(0, 3, digits) != 0 ||
        head.statusLine.find(status) == std::string::npos)
      std::abort();
  }
  return 0;
}
