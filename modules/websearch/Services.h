// The web search services of an installation, kept in the settings file's [WebSearch]
// section: Services=N, and for n = 1..N Name<n> (shown in the dialog), Url<n> (the
// address template, exactly one %s), Read<n> ("page" or "feed"; missing: page),
// General<n> ("1": keywords alone make a search for it) and its reject entries E<n>_0,
// E<n>_1, ... (the list ends at the first missing key or "FIN").
#pragma once

#include <string>
#include <vector>

#include "modules/websearch/AddressTemplate.h"

namespace websearch {

// The most services read; a larger Services count is said and cut to it.
constexpr int kMaxServices = 100;
constexpr size_t kNameMax = 39;

struct Service {
  int number = 0;        // n of its keys
  std::string name;      // Name<n>
  std::string url;       // Url<n> as written
  bool feed = false;     // Read<n> is "feed"
  bool general = false;  // General<n> is "1"
  std::vector<std::string> rejects;
  AddressTemplate parsed;  // url read (when problem is empty)
  // Why the service cannot be used, as a sentence naming it; "" when it can.
  std::string problem;
};

// Every service of the settings file's [WebSearch] section, in number order, those that
// cannot be used among them (with their problem). A Services count above kMaxServices
// reads the first kMaxServices and adds a problem line for the rest to countProblem.
std::vector<Service> ReadServices(std::string* countProblem = nullptr);

// The service whose name is name exactly, or nullptr.
const Service* FindService(const std::vector<Service>& services, const std::string& name);

// "Add services to the settings file PATH, section [WebSearch]: ...": how to add one.
std::string HowToAddServices();

}  // namespace websearch
