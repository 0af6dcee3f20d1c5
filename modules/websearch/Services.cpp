// Reading the web search services from the settings file.
#include "modules/websearch/Services.h"

#include <cstdlib>

#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/Utf8.h"

namespace websearch {

namespace {

constexpr const char* kSection = "WebSearch";
constexpr size_t kUrlTextMax = 1023;
constexpr size_t kRejectMax = 511;

// Numbered keys are built here: Key("Url", 2) is "Url2", and a reject entry adds its own index, as
// in "E2_0".
std::string Key(const char* name, int n) { return name + std::to_string(n); }

// Returns a Service even when its settings are unusable; problem then says why, and callers must
// test it before using parsed.
Service ReadService(const platform::ProfileSnapshot& file, int n) {
  Service service;
  service.number = n;
  service.name = file.Get(kSection, Key("Name", n), "", kNameMax);
  service.url = file.Get(kSection, Key("Url", n), "", kUrlTextMax);
  // The text is kept as read so that the problem below can quote it. A missing key counts as
  // "page".
  const std::string read = file.Get(kSection, Key("Read", n), "page", 8);
  service.feed = platform::EqualsIgnoringCase(read, "feed");
  service.general = file.Get(kSection, Key("General", n), "", 8) == "1";
  // "FIN" is also the default, so the first missing number ends the list: with E1_0 and E1_2 but
  // no E1_1, only E1_0 is read.
  for (int k = 0;; ++k) {
    const std::string entry = file.Get(kSection, Key("E", n) + "_" + std::to_string(k), "FIN", kRejectMax);
    if (entry == "FIN") break;
    service.rejects.push_back(entry);
  }

  const std::string label = "The Web Search service " + std::to_string(n);
  // The tests run in order and the first failure is the one reported. The name comes first because
  // the later messages quote it.
  if (service.name.empty()) {
    service.problem = label + " has no " + Key("Name", n) + ".";
  } else if (!service.feed && !platform::EqualsIgnoringCase(read, "page")) {
    service.problem = label + " (" + service.name + ") cannot be used: " + Key("Read", n) + " is \"" + read +
                      "\", not page or feed.";
  } else if (service.url.empty()) {
    service.problem = label + " (" + service.name + ") has no " + Key("Url", n) + ".";
  } else {
    // A configured service must have a %s, hence true; an address without one is reported as a
    // problem.
    const std::string why = ReadAddressTemplate(service.url, true, service.parsed);
    if (!why.empty())
      service.problem = label + " (" + service.name + ") cannot be used: " + why + " (" + Key("Url", n) +
                        "=" + service.url + ").";
  }
  return service;
}

}  // namespace

std::vector<Service> ReadServices(std::string* countProblem) {
  const std::string path = SettingsFilePath();
  // Without a settings file path there are no services, and countProblem is left as the caller set
  // it.
  if (path.empty()) return {};
  const platform::ProfileSnapshot file(path);
  // strtol gives 0 for text that does not start with a number, and a negative count runs the loop
  // below zero times; both mean no services.
  long count = std::strtol(file.Get(kSection, "Services", "0", 11).c_str(), nullptr, 10);
  if (count > kMaxServices) {
    if (countProblem)
      *countProblem = "[WebSearch] Services=" + std::to_string(count) + ": only the first " +
                      std::to_string(kMaxServices) + " services are read.";
    count = kMaxServices;
  }
  std::vector<Service> services;
  // Numbering starts at 1. A gap does not stop the reading: a missing Name2 gives an entry with a
  // problem, and service 3 is still read.
  for (int n = 1; n <= count; ++n) services.push_back(ReadService(file, n));
  return services;
}

// The match is exact, case included, and the first of two equal names wins. The pointer leads into
// services, so it lasts only while that vector is unchanged.
const Service* FindService(const std::vector<Service>& services, const std::string& name) {
  for (const Service& service : services)
    if (service.name == name) return &service;
  return nullptr;
}

std::string HowToAddServices() {
  // The %s is plain text for the person to copy; nothing formats this string.
  return "No web search services are set. Add them to the settings file " + SettingsFilePath() +
         ", section [WebSearch]: Services=1, Name1=a name, Url1=https://host/search?q=%s, Read1=page "
         "(or feed), General1=1 to search it from keywords alone.";
}

}  // namespace websearch
