// File > Import Subscriptions...: an OPML list's feeds made into feed searches. The whole
// list is read and every address checked before anything is written, so a file that
// cannot be used changes nothing.
#include "app/SubscriptionImport.h"

#include <set>
#include <utility>
#include <vector>

#include "app/CIsDoc.h"
#include "app/OpmlReader.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "platform/Utf8.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "project/SearchModule.h"

namespace {

// Refused feeds named one by one in the summary; the rest are counted.
constexpr size_t kRefusalsNamed = 5;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Lower(std::string text) {
  for (char& c : text) c = platform::FoldCase(c);
  return text;
}

// host or host:port, of the characters a host name or address may hold, as the Web Search
// module takes it (the search layer reads no bracketed address).
bool IsUsableServer(const std::string& server, std::string& why) {
  if (server.empty()) {
    why = "it names no host";
    return false;
  }
  if (server.size() > kMaxServer) {
    why = "its host is longer than " + std::to_string(kMaxServer) + " bytes";
    return false;
  }
  const size_t colon = server.find(':');
  for (char c : server.substr(0, colon)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) {
      why = "its host holds the character '" + std::string(1, c) + "'";
      return false;
    }
  }
  if (colon == std::string::npos) return true;
  const std::string port = server.substr(colon + 1);
  long value = 0;
  for (char c : port) value = c >= '0' && c <= '9' && value <= 65535 ? value * 10 + (c - '0') : 65536;
  if (colon == 0 || port.empty() || value == 0 || value > 65535) {
    why = "its port is not a number from 1 to 65535";
    return false;
  }
  return true;
}

// Path and query as the request line carries them: blanks and bytes above 127 escaped.
bool EscapedPath(std::string_view text, std::string& out, std::string& why) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      why = "it holds a control character";
      return false;
    }
    if (c == '%' && (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))) {
      why = "it holds a '%' that two hex digits do not follow";
      return false;
    }
    if (c == ' ' || c >= 0x80) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return true;
}

struct PlannedSearch {
  std::string title;
  FeedAddress address;
};

struct PlannedGroup {
  std::string title;
  std::vector<PlannedSearch> searches;
};

// The subject titled title with the k-th continuation: "TITLE", "TITLE (2)", ... each
// within what a subject file's title holds.
std::string ChainTitle(const std::string& title, int k) {
  if (k == 1) return platform::CutUtf8(title, kMaxTitle);
  const std::string suffix = " (" + std::to_string(k) + ")";
  return platform::CutUtf8(title, kMaxTitle - suffix.size()) + suffix;
}

CSubject* FindSubject(CIsDoc& doc, const std::string& title) {
  for (const auto& subject : doc.m_subjects)
    if (subject->m_szTitle == title) return subject.get();
  return nullptr;
}

std::string AddressKey(const std::string& scheme, const std::string& server, const std::string& url) {
  return Lower(scheme) + "://" + Lower(server) + url;
}

// The addresses (scheme, server, URL) the searches of subject already ask.
void AddAddressesOf(const CSubject& subject, std::set<std::string>& addresses) {
  platform::ProfileSnapshot file(subject.m_szFilePath);
  for (const auto& search : subject.m_searches) {
    const std::string section = SectionName(search->m_nNumber);
    addresses.insert(AddressKey(file.Get(section, "Scheme", "", kMaxScheme),
                                file.Get(section, "Server", "", kMaxServer),
                                file.Get(section, "URL", "", kMaxUrl)));
  }
}

struct Outcome {
  int subjectsMade = 0;
  int searchesMade = 0;
  int passedOver = 0;
  int notMade = 0;                // feeds left when a subject could not be made or written
  std::string writeFailure;       // the subject file that could not be written
  std::string firstSubjectTitle;  // the first subject searches went to, shown at the end
};

// Writes one feed search into the next free section of subject; false when the file could
// not be written.
bool WriteFeedSearch(CSubject& subject, int16_t number, const PlannedSearch& search,
                     const std::string& module) {
  const std::string section = SectionName(number);
  // A section without a title is free, but may keep keys a hand left there.
  (void)platform::RemoveProfileSection(subject.m_szFilePath, section);
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Title", search.title},
      {"Type", "GET"},
      {"Scheme", search.address.scheme},
      {"Server", search.address.server},
      {"URL", search.address.url},
      {"Read", "feed"},
      {"Follow", "1"},
      {"Keywords", ""},
      {"Service", search.address.Full()},
      {"DLL", module},
  };
  if (!platform::WriteProfileStrings(subject.m_szFilePath, section, keys)) return false;
  (void)LoadSearch(subject, number);
  return true;
}

// Makes the group's searches in its subject and, once that is full, in its continuations.
// Returns false when the import must end (a subject file could not be written).
bool ImportGroup(CIsDoc& doc, const PlannedGroup& group, const std::string& module, Outcome& outcome) {
  // The subjects of the chain that exist, and what their searches ask already.
  std::vector<CSubject*> chain;
  std::set<std::string> asked;
  for (int k = 1; k <= kMaxSearchNumber; ++k) {
    CSubject* subject = FindSubject(doc, ChainTitle(group.title, k));
    if (!subject) break;
    chain.push_back(subject);
    AddAddressesOf(*subject, asked);
  }
  size_t current = 0;  // the subject of the chain new searches go to
  for (size_t i = 0; i < group.searches.size(); ++i) {
    const PlannedSearch& search = group.searches[i];
    const FeedAddress& address = search.address;
    if (!asked.insert(AddressKey(address.scheme, address.server, address.url)).second) {
      ++outcome.passedOver;
      continue;
    }
    int16_t number = 0;
    while (number == 0) {
      if (current == chain.size()) {
        CSubject* made = AddSubject(doc, ChainTitle(group.title, static_cast<int>(current) + 1));
        if (!made) {  // said by AddSubject
          outcome.notMade += static_cast<int>(group.searches.size() - i);
          return true;
        }
        ++outcome.subjectsMade;
        chain.push_back(made);
      }
      number = chain[current]->NextSearchNumber();
      if (number == 0) ++current;
    }
    CSubject& subject = *chain[current];
    if (!WriteFeedSearch(subject, number, search, module)) {
      outcome.writeFailure = subject.m_szFilePath;
      outcome.notMade += static_cast<int>(group.searches.size() - i);
      return false;
    }
    ++outcome.searchesMade;
    if (outcome.firstSubjectTitle.empty()) outcome.firstSubjectTitle = subject.m_szTitle;
  }
  return true;
}

std::string Summary(const std::string& path, const Outcome& outcome,
                    const std::vector<std::string>& refused) {
  std::string text = "Subscriptions imported from " + path + ":\n";
  text += "Subjects made: " + std::to_string(outcome.subjectsMade) + "\n";
  text += "Searches made: " + std::to_string(outcome.searchesMade) + "\n";
  text += "Passed over (a search of the subject asks that address already): " +
          std::to_string(outcome.passedOver);
  if (!refused.empty()) {
    text += "\nLeft out (the address cannot be asked): " + std::to_string(refused.size());
    for (size_t i = 0; i < refused.size() && i < kRefusalsNamed; ++i) text += "\n  " + refused[i];
    if (refused.size() > kRefusalsNamed) text += "\n  ...";
  }
  if (outcome.notMade > 0) text += "\nNot made (see the message before): " + std::to_string(outcome.notMade);
  if (!outcome.writeFailure.empty())
    text += "\nThe import stopped: the subject file " + outcome.writeFailure + " could not be written.";
  return text;
}

}  // namespace

std::optional<FeedAddress> SplitFeedAddress(const std::string& address, std::string& why) {
  const size_t colon = address.find("://");
  const std::string scheme = Lower(colon == std::string::npos ? std::string() : address.substr(0, colon));
  if (scheme != "http" && scheme != "https") {
    why = "it is not an http or https address";
    return std::nullopt;
  }
  std::string_view rest(address);
  rest.remove_prefix(colon + 3);
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const size_t pathStart = rest.find_first_of("/?");
  FeedAddress parts;
  parts.scheme = scheme;
  parts.server = std::string(rest.substr(0, pathStart));
  if (parts.server.find('@') != std::string::npos) {
    // A user name or password would stay in the clear in the subject file.
    why = "it names a user or a password";
    return std::nullopt;
  }
  if (!IsUsableServer(parts.server, why)) return std::nullopt;
  std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  if (path.empty() || path.front() == '?') parts.url = "/";
  if (!EscapedPath(path, parts.url, why)) return std::nullopt;
  if (parts.url.size() > kMaxUrl) {
    why = "its path and query are longer than " + std::to_string(kMaxUrl) + " bytes";
    return std::nullopt;
  }
  return parts;
}

void ImportSubscriptions(CIsDoc& doc) {
  if (!doc.m_bProjectOpen) return;
  // Found as every module is: in the program directory, its name's letter case ignored.
  const std::string module = ModuleFileFor(kWebSearchModule);
  if (module.empty() || !platform::RegularFileExists(module)) {
    platform::ShowMessage(std::string("Subscriptions are made into searches of the Web Search module (") +
                              kWebSearchModule + "), which is not installed in the program directory " +
                              platform::ProgramDirectory() + ".\nNothing was imported.",
                          "Error");
    return;
  }
  platform::FileDialogRequest request;
  request.title = "Import Subscriptions";
  request.filter = "OPML files (*.opml *.xml)|*.opml;*.xml||";
  std::optional<std::string> path = platform::CurrentInteraction().OpenFileDialog(request);
  if (!path) return;

  const OpmlList list = ReadOpmlFile(*path);
  if (!list.error.empty()) {
    platform::ShowMessage(*path + " cannot be imported: " + list.error + "\nNothing was changed.", "Error");
    return;
  }
  std::vector<PlannedGroup> plan;
  std::vector<std::string> refused;
  size_t usable = 0;
  for (const OpmlGroup& group : list.groups) {
    PlannedGroup planned{group.title, {}};
    for (const OpmlFeed& feed : group.feeds) {
      std::string why;
      std::optional<FeedAddress> address = SplitFeedAddress(feed.address, why);
      if (!address) {
        refused.push_back(platform::CutUtf8(feed.address, kMaxUrl) + ": " + why);
        continue;
      }
      std::string title = feed.title.empty() ? address->server + address->url : feed.title;
      planned.searches.push_back({platform::CutUtf8(title, kMaxTitle), std::move(*address)});
    }
    usable += planned.searches.size();
    if (!planned.searches.empty()) plan.push_back(std::move(planned));
  }
  if (usable == 0) {
    std::string text = *path + " cannot be imported: none of its feeds has an address that can be asked.";
    for (size_t i = 0; i < refused.size() && i < kRefusalsNamed; ++i) text += "\n  " + refused[i];
    platform::ShowMessage(text + "\nNothing was changed.", "Error");
    return;
  }

  Outcome outcome;
  for (const PlannedGroup& group : plan)
    if (!ImportGroup(doc, group, module, outcome)) break;
  // The first subject that got searches is shown with them, the Results pane following.
  if (!outcome.firstSubjectTitle.empty()) {
    platform::ListBoxModel& subjects = doc.SubjectsPane().List();
    const int line = subjects.FindStringExact(-1, outcome.firstSubjectTitle);
    if (line >= 0) {
      subjects.SetCurSel(line);
      SubjectSelected(doc);
    }
  }
  platform::ShowMessage(Summary(*path, outcome, refused), outcome.writeFailure.empty() ? "Note" : "Error");
}
