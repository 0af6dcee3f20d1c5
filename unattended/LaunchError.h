// The messages that report a program that could not be started, by launcher code.
#pragma once

#include <string>

// The text for a launcher code below 32 and the run line that failed, at most 255 bytes.
std::string LaunchErrorText(int code, const std::string& runLine);

// Shows LaunchErrorText with the caption "Launch Error" when code is below 32.
// Returns true when the program was started.
bool ReportLaunchResult(int code, const std::string& runLine);
