// The OPML reader over subscription lists in the shapes feed readers export: feeds in
// categories, a flat list, nested folders, entities and character references, and files
// that are no usable list, each refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "app/OpmlReader.h"
#include "support/TestSupport.h"

namespace {

// The groups as "Title: feed title|address; ...", one line each; or "error: ...".
std::string Render(const OpmlList& list) {
  if (!list.error.empty()) return "error: " + list.error;
  std::string out;
  for (const OpmlGroup& group : list.groups) {
    // The title is written before the feeds are looked at, so a group without feeds still gives a
    // line, such as "Empty folder:". That is how the mixed case below would show an empty folder
    // kept as a group.
    out += group.title + ":";
    for (const OpmlFeed& feed : group.feeds) out += " " + feed.title + "|" + feed.address + ";";
    out += "\n";
  }
  return out;
}

// The start of expected also picks the comparison: text beginning with "error: " is matched as a
// prefix, other text in full.
struct ReadCase {
  const char* name;
  const char* xml;
  const char* expected;  // Render's text; for an error, the start of it
};

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A group titled "exported" takes its title from the file name the test gives each document, less
// the extension. In the attribute case title wins over text, xmlurl counts as xmlUrl, the address
// loses its outer spaces, and an indented line break, &#10; and &#9; each end up as one space. In
// the thousandfold case one &c; stands for 10 x 10 x 10 = 1000 characters; it and the external
// entity are both expected to be refused for the declaration.
const ReadCase kCases[] = {
    {"categories, as most readers export them",
     "<opml version=\"1.0\"><head><title>Reader subscriptions</title></head><body>\n"
     "<outline text=\"News\" title=\"News\">\n"
     "  <outline type=\"rss\" text=\"World\" title=\"World\" xmlUrl=\"http://news.example/world.xml\""
     " htmlUrl=\"http://news.example/\"/>\n"
     "  <outline type=\"rss\" text=\"Science\" xmlUrl=\"https://news.example/science.rss\"/>\n"
     "</outline>\n"
     "<outline text=\"Releases\"><outline text=\"Tool\" xmlUrl=\"http://code.example/tool/releases.atom\"/>"
     "</outline>\n"
     "</body></opml>",
     "News: World|http://news.example/world.xml; Science|https://news.example/science.rss;\n"
     "Releases: Tool|http://code.example/tool/releases.atom;\n"},
    {"a flat list takes the head title",
     "<opml version=\"2.0\"><head><title>My feeds</title></head><body>"
     "<outline text=\"A\" xmlUrl=\"http://a.example/feed\"/><outline text=\"B\" "
     "xmlUrl=\"http://b.example/rss\"/>"
     "</body></opml>",
     "My feeds: A|http://a.example/feed; B|http://b.example/rss;\n"},
    {"a flat list without a head title takes the file name",
     "<opml version=\"2.0\"><head/><body><outline text=\"A\" "
     "xmlUrl=\"http://a.example/feed\"/></body></opml>",
     "exported: A|http://a.example/feed;\n"},
    {"nested folders fold into their top-level group, in document order",
     "<opml version=\"2.0\"><body><outline text=\"Tech\">"
     "<outline text=\"Linux\"><outline text=\"Kernel\" xmlUrl=\"http://k.example/feed\"/>"
     "<outline text=\"Deep\"><outline text=\"Distro\" xmlUrl=\"http://d.example/feed\"/></outline></outline>"
     "<outline text=\"Web\" xmlUrl=\"http://w.example/feed\"/></outline></body></opml>",
     "Tech: Kernel|http://k.example/feed; Distro|http://d.example/feed; Web|http://w.example/feed;\n"},
    {"loose feeds beside a group make a group of their own where the first stands",
     "<opml version=\"1.1\"><head><title>Mixed</title></head><body>"
     "<outline text=\"Loose\" xmlUrl=\"http://l.example/feed\"/>"
     "<outline text=\"Group\"><outline text=\"In\" xmlUrl=\"http://g.example/feed\"/></outline>"
     "<outline text=\"Also loose\" xmlUrl=\"http://l2.example/feed\"/>"
     "<outline text=\"Only a link\" type=\"link\" url=\"http://x.example/\"/>"
     "<outline text=\"Empty folder\"><outline text=\"No feed\"/></outline></body></opml>",
     "Mixed: Loose|http://l.example/feed; Also loose|http://l2.example/feed;\n"
     "Group: In|http://g.example/feed;\n"},
    {"entities, character references and line ends in attributes",
     "<opml version=\"2.0\"><head><title>Caf&#233; &amp; more</title></head><body>"
     "<outline text=\"Q&amp;A &quot;daily&quot;\n  news\" xmlUrl=\" http://q.example/feed?a=1&amp;b=2 \"/>"
     "<outline title=\"Line&#10;break&#9;tab\" text=\"ignored\" xmlurl=\"http://r.example/&#x41;\"/>"
     "</body></opml>",
     "Caf\xC3\xA9 & more: Q&A \"daily\" news|http://q.example/feed?a=1&b=2; Line break "
     "tab|http://r.example/A;\n"},
    {"a folder without a title takes the list's",
     "<opml><body><outline><outline xmlUrl=\"http://u.example/f\"/>"
     "</outline></body></opml>",
     "exported: |http://u.example/f;\n"},
    {"not well-formed", "<opml><body><outline text=\"A\" xmlUrl=\"http://a.example/\"></body></opml>",
     "error: it is not well-formed XML (line 2: Opening and ending tag mismatch"},
    {"an HTML page", "<!DOCTYPE html><html><head><title>x</title></head><body><p>hi<br></body></html>",
     "error: it is not well-formed XML"},
    {"a feed, not a list", "<rss version=\"2.0\"><channel><title>x</title></channel></rss>",
     "error: it is not an OPML file (its root element is <rss>, not <opml>)."},
    {"no body", "<opml version=\"2.0\"><head><title>x</title></head></opml>", "error: it has no <body>"},
    {"no feed at all",
     "<opml version=\"2.0\"><body><outline text=\"Folder\"><outline text=\"x\"/></outline>"
     "</body></opml>",
     "error: it lists no feed"},
    {"entities that expand a thousandfold",
     "<!DOCTYPE opml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><opml><body>"
     "<outline text=\"&c;\" xmlUrl=\"http://a.example/\"/></body></opml>",
     "error: it declares entities"},
    {"an external entity",
     "<!DOCTYPE opml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><opml><body>"
     "<outline text=\"&x;\" xmlUrl=\"http://a.example/\"/></body></opml>",
     "error: it declares entities"},
    {"an empty file", "", "error: it is not well-formed XML"},
};

TEST(OpmlReader, ReadsTheShapesReadersExportAndRefusesTheRest) {
  // No file is written here: the folder serves the two checks after the loop, first for a name
  // missing from it, then as the path itself.
  const std::string dir = testsupport::MakeTempDir("opml");
  int n = 0;
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each in a folder of its own, so every file is named exported.opml.
    const std::string path = testsupport::MakeTempDir("opml-" + std::to_string(++n)) + "/exported.opml";
    // The empty case gets a zero-byte file; with the declaration in front it would test a document
    // without a root element instead.
    testsupport::WriteFile(path, std::string(c.xml).empty() ? "" : kHead + std::string(c.xml));
    const std::string rendered = Render(ReadOpmlFile(path));
    const std::string expected = c.expected;
    // With position 0, rfind can match only at the start. Refusals are compared over the length of
    // the expected text, because the not well-formed ones go on with the parser's detail; substr
    // copes with a shorter result, which then simply compares unequal.
    if (expected.rfind("error: ", 0) == 0)
      EXPECT_EQ(rendered.substr(0, expected.size()), expected) << rendered;
    else
      EXPECT_EQ(rendered, expected);
  }
  EXPECT_EQ(Render(ReadOpmlFile(dir + "/missing.opml")), "error: it cannot be opened.");
  // On Linux a directory can be opened for reading but fails at the first read, so this reaches
  // the read error and not the open error of the missing file.
  EXPECT_EQ(Render(ReadOpmlFile(dir)), "error: it cannot be read.");
}

}  // namespace
