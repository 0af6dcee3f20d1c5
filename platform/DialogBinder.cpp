// Moving typed dialog values through the interaction seam.
#include "platform/DialogBinder.h"

#include <cstdlib>

namespace platform {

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

int RunDialogRequest(DialogRequest& request) {
  const int result = CurrentInteraction().RunDialog(request);
  if (result == -1)
    ShowMessage(request.name, " Cannot Create Dialog Box", Buttons::kOk, Owner::kMainWindow,
                Modality::kSystem);
  return result;
}

}  // namespace platform
