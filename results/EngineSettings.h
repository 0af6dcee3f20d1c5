// The engine's memory budget from the settings file ([Engine] CacheMB), given to the engine
// before the program opens a results table.
#pragma once

#include <string>

namespace results {

inline constexpr long kCacheMBLimit = 4096;

// The megabytes that the text of CacheMB stands for: a whole number from 0 to the limit
// (blanks around it allowed). A number beyond the limits gives the nearest one allowed, any
// other text the default; *note then says so in one line (else it is left empty).
long CacheMegabytes(const std::string& text, std::string* note);

// Reads CacheMB from the settings file and gives it to the engine; a value it could not
// take as it stands is told on standard error.
void ApplyEngineSettings();

}  // namespace results
