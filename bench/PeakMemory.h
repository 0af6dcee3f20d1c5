// Peak resident memory of one benchmark case: the kernel's high-water mark is reset before
// the case and read after it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

inline void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

inline double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

}  // namespace bench
