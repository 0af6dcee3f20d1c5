// The status-bar writers, over the platform's interaction seam.
#include "platform/StatusBar.h"

#include "platform/Interaction.h"

// Each writer passes its text unchanged to SetStatusPaneText with its own fixed pane, so callers
// need not name panes, and no text is kept here.
void SetStatusText(const std::string& text) {
  platform::SetStatusPaneText(platform::StatusPane::kMessage, text);
}

void SetIncludeLetters(const std::string& text) {
  platform::SetStatusPaneText(platform::StatusPane::kInclude, text);
}

void SetExcludeLetters(const std::string& text) {
  platform::SetStatusPaneText(platform::StatusPane::kExclude, text);
}

void SetCountText(const std::string& text) {
  platform::SetStatusPaneText(platform::StatusPane::kCount, text);
}
