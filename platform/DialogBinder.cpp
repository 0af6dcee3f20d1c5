// Moving typed dialog values through the interaction seam.
#include "platform/DialogBinder.h"

#include <cstdlib>

namespace platform {

// Reads typed values back out of a request's text map, packs list boxes into it, and runs the
// request. The two List methods are counterparts that share the newline-joined form and the
// selection id, so a change to one needs the same change in the other. An id missing from the map
// leaves the caller's value as it was.
void TakeBinder::Text(const char* id, std::string& value) {
  auto it = m_request.values.find(id);
  if (it != m_request.values.end()) value = it->second;
}

void TakeBinder::Flag(const char* id, bool& value) {
  auto it = m_request.values.find(id);
  if (it != m_request.values.end()) value = it->second == "1";
}

void TakeBinder::Number(const char* id, long& value) {
  auto it = m_request.values.find(id);
  if (it != m_request.values.end()) value = std::strtol(it->second.c_str(), nullptr, 10);
}

std::string SelectionId(const std::string& id) { return id + ".sel"; }

void PutBinder::List(const char* id, std::vector<std::string>& lines, int& selected) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    for (char c : lines[i]) joined += c == '\n' ? ' ' : c;
  }
  m_request.values[id] = joined;
  m_request.values[SelectionId(id)] = std::to_string(selected);
}

void TakeBinder::List(const char* id, std::vector<std::string>& lines, int& selected) {
  auto it = m_request.values.find(id);
  if (it != m_request.values.end()) {
    lines.clear();
    // Empty text means no lines; without this test the push after the loop would add one empty
    // line.
    if (!it->second.empty()) {
      size_t start = 0;
      for (size_t end; (end = it->second.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(it->second.substr(start, end - start));
      lines.push_back(it->second.substr(start));
    }
  }
  it = m_request.values.find(SelectionId(id));
  if (it != m_request.values.end()) {
    long position = std::strtol(it->second.c_str(), nullptr, 10);
    // The position is checked against the lines as they now stand, so the lines must be taken
    // first. With three lines, 2 is kept and 3 becomes -1.
    selected = position >= 0 && position < static_cast<long>(lines.size()) ? static_cast<int>(position) : -1;
  }
}

int RunDialogRequest(DialogRequest& request) {
  const int result = CurrentInteraction().RunDialog(request);
  if (result == -1)
    ShowMessage(request.name, " Cannot Create Dialog Box", Buttons::kOk, Owner::kMainWindow,
                Modality::kSystem);
  return result;
}

}  // namespace platform
