// Feeds arbitrary bytes to the profile functions as an INI file: reads a few keys, writes
// one key into a copy and checks that reading it back gives the value written.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Profile.h"
#include "platform/ProgramPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = platform::PrivateTempDir();
  if (dir.empty()) return 0;
  const std::string path = dir + "/fuzz.INI";
  const std::string copy = dir + "/copy.INI";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string* target : {&path, &copy}) {
    std::ofstream out(*target, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  for (const char* section : {"Header", "1", "View", ""}) {
    for (const char* key : {"Title", "Dir", "Count", "URL"}) {
      std::string value = platform::GetProfileString(path, section, key, "dflt", 7);
      if (value.size() > 7) std::abort();
      (void)platform::GetProfileInt(path, section, key, -1);
    }
  }

  if (!platform::WriteProfileString(copy, "Header", "Title", "fuzzed value")) std::abort();
  if (platform::GetProfileString(copy, "header", "TITLE", "", 80) != "fuzzed value") std::abort();
  if (!platform::RemoveProfileKey(copy, "Header", "Dir")) std::abort();
  if (platform::GetProfileString(copy, "Header", "Dir", "gone", 80) != "gone") std::abort();
  if (!platform::RemoveProfileSection(copy, "1")) std::abort();
  if (platform::GetProfileString(copy, "1", "URL", "gone", 80) != "gone") std::abort();
  return 0;
}
