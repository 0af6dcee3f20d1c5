// Reading the engine's settings and handing them to the engine.
#include "results/EngineSettings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "xbase/CacheBudget.h"

namespace results {

namespace {
constexpr const char* kBlanks = " \t";
}  // namespace

long CacheMegabytes(const std::string& text, std::string* note) {
  note->clear();
  const platform::SettingKey& key = platform::settings::kEngineCacheMB;
  const long fallback = std::strtol(key.defaultValue, nullptr, 10);
  const std::string name = std::string("[") + key.section + "] " + key.key + "=" + text;
  const size_t first = text.find_first_not_of(kBlanks);
  const size_t last = text.find_last_not_of(kBlanks);
  std::string digits = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    *note = name + " is not a number of megabytes; " + std::to_string(fallback) + " is used";
    return fallback;
  }
  const size_t nonZero = digits.find_first_not_of('0');
  const bool large =
      nonZero != std::string::npos &&
      (digits.size() - nonZero > 9 || std::strtol(digits.c_str(), nullptr, 10) > kCacheMBLimit);
  if (negative && nonZero != std::string::npos) {
    *note = name + " is below 0; 0 is used";
    return 0;
  }
  if (large) {
    *note = name + " is above " + std::to_string(kCacheMBLimit) + "; " + std::to_string(kCacheMBLimit) +
            " is used";
    return kCacheMBLimit;
  }
  return std::strtol(digits.c_str(), nullptr, 10);
}

void ApplyEngineSettings() {
  std::string note;
  const long megabytes = CacheMegabytes(ReadSetting(platform::settings::kEngineCacheMB), &note);
  if (!note.empty()) std::fprintf(stderr, "trawl: %s\n", note.c_str());
  xbase::SetCacheBudget(static_cast<uint64_t>(megabytes) << 20);
}

}  // namespace results
