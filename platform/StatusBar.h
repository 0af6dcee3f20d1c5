// The status-bar writers every part of the program uses: the message pane, the include
// and exclude letters of the View filter, and the count of listed results. Writing a
// pane replaces its previous text.
#pragma once

#include <string>

void SetStatusText(const std::string& text);
void SetIncludeLetters(const std::string& text);
void SetExcludeLetters(const std::string& text);
void SetCountText(const std::string& text);
