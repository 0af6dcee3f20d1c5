// Reading a subscription list in OPML, as feed readers export it: the feeds it names,
// gathered into the groups that become subjects. A top-level outline with outlines inside
// is a group (the feeds of groups nested in it fold into it); the feeds that stand at the
// top level form one group of their own, titled after the list's head title, else after
// the file's name without its extension. Nothing is fetched: the XML is read with no network access, no
// external entities and no entity substitution.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One feed outline: its title (from "title", else "text"; blanks and line ends collapsed
// into single blanks; may be empty) and its address (the "xmlUrl" attribute, blanks
// around it removed).
struct OpmlFeed {
  std::string title;
  std::string address;
};

// The feeds that become one subject, in document order.
struct OpmlGroup {
  std::string title;  // collapsed as feed titles are; never empty
  std::vector<OpmlFeed> feeds;
};

struct OpmlList {
  std::vector<OpmlGroup> groups;  // groups without feeds are left out
  std::string error;              // why the file is unusable; empty when it was read
};

// Files larger than this are refused unread.
constexpr size_t kMaxOpmlBytes = 8 * 1024 * 1024;

// Reads bytes as an OPML document; fileName (without directory) titles the top-level
// feeds when the head has no title. An error (not well-formed XML, a root that is not
// "opml", a document type that declares anything, no body, no feed at all) gives no
// groups and says what is wrong.
OpmlList ParseOpml(std::string_view bytes, const std::string& fileName);

// Reads the file at path (at most kMaxOpmlBytes) with ParseOpml, its name without
// directory and extension as fileName; a file that cannot be read or is too large gives
// the error.
OpmlList ReadOpmlFile(const std::string& path);
