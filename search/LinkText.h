// Small text helpers for links found on pages.
#pragma once

#include <string>
#include <string_view>

// text without leading and trailing blanks, tabs, CR and LF.
std::string TrimBlanks(std::string_view text);
