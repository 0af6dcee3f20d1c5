// The web search module's search definitions, general searches and strings.
#include "modules/websearch/WebSearch.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Profile.h"
#include "platform/Utf8.h"

namespace websearch {

namespace {

// Turns a search choice into the keys of one section of a subject file, and a stored section back
// into a choice. WriteOutSearch has FindTarget resolve the choice to an address template, fills in
// the keywords and writes only when both steps succeed. MakeGeneralSearches runs that same path
// once per general service, moving to a free section after each success. Nothing is kept between
// calls: the caller passes in the services and the file is read again when needed.
constexpr int kLastSection = 299;

// What a search is asked from: the service's address or the typed one, read.
struct Target {
  AddressTemplate address;
  std::vector<std::string> rejects;
  bool feed = false;
  std::string label;  // how messages name it
};

std::string FindTarget(const SearchChoice& choice, const std::vector<Service>& services, Target& target) {
  if (choice.typed) {
    target.label = "the address " + choice.Service;
    target.feed = choice.feed;
    const std::string why = ReadAddressTemplate(choice.Service, false, target.address);
    return why.empty() ? "" : "The address " + choice.Service + " cannot be used: " + why + ".";
  }
  const Service* service = FindService(services, choice.Service);
  if (!service) return "There is no Web Search service named \"" + choice.Service + "\" in [WebSearch].";
  if (!service->problem.empty()) return service->problem;
  target.label = service->name;
  target.address = service->parsed;
  target.rejects = service->rejects;
  target.feed = service->feed;
  return "";
}

}  // namespace

std::string_view DisplayName() { return "Web Search"; }

std::string_view Description() {
  return "Web Search asks any search service that answers a GET with a page of links, or with a "
         "feed (RSS or Atom): a metasearch instance of your own, a search engine with a query "
         "address, a news search, a release or paper listing, a forum's or a tag's feed.  "
         "The services are set in the settings file, section [WebSearch]; each names an address "
         "with %s where the keywords go.  A search can also ask an address typed by hand.";
}

std::string_view Author() {
  return "Halden Systems\r\n14 Quayside Row\r\nNorth Harbour, NH 03801\r\nsupport@halden-systems.example\r\n"
         "Tel. (603) 555-0142";
}

int16_t CopyText(std::string_view text, char* buffer, size_t size) {
  if (size == 0) return 0;
  // One byte is held back for the terminator, so a size of 40 keeps at most 39 bytes of text.
  const std::string cut = platform::CutUtf8(text, size - 1);
  std::memcpy(buffer, cut.c_str(), cut.size() + 1);
  return static_cast<int16_t>(cut.size());
}

SearchChoice LoadSearch(const std::string& iniFile, const std::string& section,
                        const std::vector<Service>& services) {
  const platform::ProfileSnapshot file(iniFile);
  SearchChoice choice;
  choice.Title = file.Get(section, "Title", "", kTitleMax);
  choice.Keywords = file.Get(section, "Keywords", "", kKeywordsMax);
  choice.Service = file.Get(section, "Service", "", kServiceMax);
  choice.feed = platform::EqualsIgnoringCase(file.Get(section, "Read", "page", 8), "feed");
  // A stored name that is no longer among the services therefore comes back as typed, while an
  // empty Service does not.
  choice.typed = !choice.Service.empty() && !FindService(services, choice.Service);
  return choice;
}

std::string WriteOutSearch(const std::string& iniFile, const std::string& section, const SearchChoice& choice,
                           const std::vector<Service>& services) {
  Target target;
  std::string problem = FindTarget(choice, services, target);
  // Returning before any write leaves the section's earlier search as it was.
  if (!problem.empty()) return problem;
  const std::string url = FillAddressTemplate(target.address, choice.Keywords);
  if (url.size() > kUrlMax)
    return "The search for " + target.label + " was not made: its URL would be " +
           std::to_string(url.size()) + " bytes long, more than " + std::to_string(kUrlMax) + ".";

  std::vector<std::pair<std::string, std::string>> keys = {
      {"Title", platform::CutUtf8(choice.Title, kTitleMax)},
      {"Type", "GET"},
      {"Scheme", target.address.scheme},
      {"Server", target.address.server},
      {"URL", url},
      {"Read", target.feed ? "feed" : "page"},
      {"Follow", "1"},
  };
  for (size_t k = 0; k < target.rejects.size(); ++k)
    keys.emplace_back("E" + std::to_string(k), target.rejects[k]);
  // An entry an earlier search of this section left after them would still be read.
  const std::string after = "E" + std::to_string(target.rejects.size());
  if (platform::ProfileSnapshot(iniFile).Find(section, after)) keys.emplace_back(after, "FIN");
  keys.emplace_back("Keywords", choice.Keywords);
  keys.emplace_back("Service", choice.Service);
  if (!platform::WriteProfileStrings(iniFile, section, keys))
    return "The search could not be written to\n" + iniFile;
  return "";
}

GeneralResult MakeGeneralSearches(const std::string& iniFile, const std::string& section,
                                  std::string_view keywords, const std::vector<Service>& services) {
  GeneralResult result;
  std::string next = section;
  // A section that does not start with a number gives 0, so the probe for the second search starts
  // at 1.
  int number = std::atoi(section.c_str());
  for (const Service& service : services) {
    if (!service.general) continue;
    if (next.empty()) {
      result.problems.push_back("No search was made for " + service.name +
                                ": the subject has no free search " + "number left up to " +
                                std::to_string(kLastSection) + ".");
      continue;
    }
    SearchChoice choice;
    choice.Title = platform::CutUtf8(service.name + "-" + std::string(keywords), kTitleMax);
    choice.Keywords = std::string(keywords);
    choice.Service = service.name;
    const std::string problem = WriteOutSearch(iniFile, next, choice, services);
    // next is unchanged after a failure, so the following service tries the same section and no
    // gap is left.
    if (!problem.empty()) {
      result.problems.push_back(problem);
      continue;
    }
    ++result.written;
    // The next one goes into the next section above that has no search (the file read
    // once for the probe).
    const platform::ProfileSnapshot file(iniFile);
    // Stepping before testing skips the section just written. After a write to 5, with 6 titled
    // and 7 not, next becomes "7"; past 299 it becomes empty, and each remaining general service
    // gets a problem line.
    do ++number;
    while (number <= kLastSection && !file.Get(std::to_string(number), "Title", "", kTitleMax).empty());
    next = number >= 1 && number <= kLastSection ? std::to_string(number) : "";
  }
  return result;
}

// A general service that cannot be used counts too; its problem is then reported by
// MakeGeneralSearches.
bool AnyGeneralService(const std::vector<Service>& services) {
  for (const Service& service : services)
    if (service.general) return true;
  return false;
}

}  // namespace websearch
