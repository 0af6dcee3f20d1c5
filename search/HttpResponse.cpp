// The head of an HTTP response: where it ends, its status line and its header values.
#include "search/HttpResponse.h"

#include "platform/Utf8.h"

namespace {

constexpr size_t kLineRoom = 1023;

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string ReadHeaderLine(const char* text, size_t length, size_t& position) {
  const size_t begin = position;
  while (position < length && text[position] != '\r' && text[position] != '\n' && text[position] != '\0')
    ++position;
  // The cut comes after the scan, so the bytes past the room are skipped with their line and don't
  // come back as the next one.
  std::string line = platform::CutUtf8(std::string_view(text + begin, position - begin), kLineRoom);
  if (position < length) {
    // CR LF must count as one ending, or its LF would be read next as an empty line.
    const bool crlf = text[position] == '\r' && position + 1 < length && text[position + 1] == '\n';
    position += crlf ? 2 : 1;
  }
  return line;
}

size_t HeaderBlockEnd(const char* text, size_t size) {
  // Written as i + 1 < size because size - 1 would wrap round for an empty text.
  for (size_t i = 0; i + 1 < size; ++i) {
    if (text[i] != '\n') continue;
    if (text[i + 1] == '\n') return i + 2;
    // In "A\r\n\r\nB" the LF at 2 is followed by CR and LF, so the result is 5, the index of B.
    if (text[i + 1] == '\r' && i + 2 < size && text[i + 2] == '\n') return i + 3;
  }
  return std::string::npos;
}

int StatusCodeOf(std::string_view line, std::string* status) {
  if (line.substr(0, 5) != "HTTP/") return 0;
  const size_t blank = line.find(' ');
  // For "HTTP/1.1 404" blank is 8 and the size 12, just enough for digits at 9 to 11.
  if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
  int code = 0;
  for (size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > blank + 4 && line[blank + 4] != ' ') return 0;
  if (status) {
    // The text starts with three digits, so dropping blanks cannot empty it.
    std::string_view text = line.substr(blank + 1);
    while (IsBlankOrTab(text.back())) text.remove_suffix(1);
    status->assign(text);
  }
  return code;
}

long long ContentLengthOf(std::string_view value) {
  // An empty value would otherwise pass the loop as 0.
  if (value.empty() || value.size() > 18) return -1;  // 18 digits always fit
  long long length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

bool HeaderValue(std::string_view line, std::string_view name, std::string& value) {
  // The size test comes first, as it keeps the index of the colon inside line.
  if (line.size() <= name.size() || line[name.size()] != ':' ||
      !platform::EqualsIgnoringCase(line.substr(0, name.size()), name))
    return false;
  std::string_view text = line.substr(name.size() + 1);
  while (!text.empty() && IsBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrTab(text.back())) text.remove_suffix(1);
  value.assign(text);
  return true;
}
