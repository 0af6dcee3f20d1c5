// The link scanner over a real project's results table: what each kind of page yields (one
// table of cases: the HREF attribute, its value and references, titles, the closing rules,
// the reject entries as the subject file holds them), addresses too long to record, reading
// page files, the link limit, and Stop while a page is scanned.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/SettingsFile.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "search/LinkScanner.h"
#include "support/RunFixture.h"

namespace {

using namespace std::string_literals;

struct Found {
  std::string title, url;
  char stat = 'N';
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{\"" << f.title << "\", \"" << f.url << "\", " << f.stat << "}";
}

class LinkScannerTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    WriteSubject("");
    Open();
  }
  // Subject Java with the one search Web, whose section ends with rejectLines.
  void WriteSubject(const std::string& rejectLines) {
    testsupport::WriteSubjectFile(dataDir + "/JAVA1.TPK", "Java", {{1, "Web"}}, rejectLines);
  }
  CSearch& Web() { return *project.m_subjects.at(0)->m_searches.at(0); }

  // Scans page as a search run does (reject entries loaded around it).
  long Scan(const std::string& page) {
    LoadRejects(Web());
    long accepted = ScanLinks(run, page.data(), page.size(), Web());
    FreeRejects(Web());
    return accepted;
  }

  // The records of the results table, in record order.
  std::vector<Found> Recorded() {
    std::vector<Found> found;
    for (uint32_t recno = 1; recno <= Table().Data()->RecCount(); ++recno) {
      results::ResultRecord r;
      EXPECT_EQ(results::LoadResult(recno, r, Table()), 0);
      EXPECT_EQ(r.m_szSubject, "Java");
      EXPECT_EQ(r.m_szSearch, "Web");
      found.push_back({r.LinkTitle(), r.Url(), r.Status()});
    }
    return found;
  }
};

TEST_F(LinkScannerTest, WhatEachPageYields) {
  const std::string title100(100, 't');
  const std::string w79(79, 'w');
  struct Case {
    const char* name;
    std::string page;
    std::string rejects;  // lines of the search's section
    std::vector<Found> recorded;
    long accepted;
  } cases[] = {
      {"upper case",
       R"(<A HREF="http://host/page.html">Page</A>)",
       "",
       {{"Page", "http://host/page.html"}},
       1},
      {"lower case",
       R"(<a href="http://host/page.html">Page</a>)",
       "",
       {{"Page", "http://host/page.html"}},
       1},
      // HREF is an attribute's whole name: its letters apart, or inside another name, are none.
      {"letters of HREF apart", R"(<a h r e f="x.html">X</a>)", "", {}, 0},
      {"HREF as a whole word only",
       R"(<a data-href="no" hreflang="en" ahref=no href="yes">W</a>)",
       "",
       {{"W", "yes"}},
       1},
      {"href= inside another attribute's value",
       R"(<a title="see href=no" onclick='x.href="no"' href="yes">T</a>)",
       "",
       {{"T", "yes"}},
       1},
      {"no A before HREF", R"(<link href="style.css" title="a">T</a>)", "", {}, 0},
      // Links one after another as dense result pages write them.
      {"mixed case, quoting and attributes before HREF",
       "<li><A Href=http://h/1>One</A><br><span class=s>x</span></li>\n"
       "<li><a class=\"r\" data-rank=\"2\" HREF='http://h/2?a=1&amp;b=2'>Two</a></li>\n"
       "<li><A TARGET=_blank REL='nofollow' hReF=\"http://h/3\" CLASS=r>Three</A></li>\n"
       "<li><a id=r4 Href=http://h/4 title='x'>Four</a></li>\n"
       "<li><A title=\"x href=no\" HREF = \"http://h/5\">Five</A></li>\n",
       "",
       {{"One", "http://h/1"},
        {"Two", "http://h/2?a=1&b=2"},
        {"Three", "http://h/3"},
        {"Four", "http://h/4"},
        {"Five", "http://h/5"}},
       5},
      {"blanks around =", R"(<a href = "x.html">X</a>)", "", {{"X", "x.html"}}, 1},
      {"tab and line breaks around =", "<a\nhref\t=\r\n'x.html'>X</a>", "", {{"X", "x.html"}}, 1},
      // The blanks after "=" are skipped, so the leading-slash rule sees the slash.
      {"blank before a slash", R"(<a href= "/x.html">X</a>)", "", {{"X", "/x.html", 'R'}}, 0},
      {"every = kept", R"(<a href="a?b=1&c=2">Q</a>)", "", {{"Q", "a?b=1&c=2"}}, 1},
      {"further attribute", R"(<a href="x.html" TARGET=top>T</a>)", "", {{"T", "x.html"}}, 1},
      {"single quotes", R"(<a href='x.html?q="a b"' class=r>S</a>)", "", {{"S", R"(x.html?q="a b")"}}, 1},
      {"unquoted up to a blank",
       "<a href=x.html?a=1&amp;b=2\tclass=r>U</a>",
       "",
       {{"U", "x.html?a=1&b=2"}},
       1},
      {"unquoted up to the >", "<a href=x.html?a=1>U</a>", "", {{"U", "x.html?a=1"}}, 1},
      {"today's result page",
       R"(<a href="x.html?a=1&amp;b=2" class="r">R</a>)",
       "",
       {{"R", "x.html?a=1&b=2"}},
       1},
      // A ">" ends the tag even inside quotes, as it always did; the rest is text.
      {"a > inside quotes ends the tag", R"(<a href="x>y">T</a>)", "", {{R"(y"T)", "x"}}, 1},
      {"references decoded",
       R"(<a href="a&amp;b&lt;c&gt;d&quot;e&apos;f&#65;&#x42;&#X43;&#233;&#x20AC;&#x1F600;&#0065;">E</a>)",
       "",
       {{"E",
         "a&b<c>d\"e'fABC\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
         "A"}},
       1},
      {"other references stay as written",
       R"(<a href="&nbsp;&AMP;&amp&#;&#x;&#65&#0;&#x0;&#xD800;&#xDFFF;&#x110000;&#99999999999;&#xG;">E</a>)",
       "",
       {{"E", "&nbsp;&AMP;&amp&#;&#x;&#65&#0;&#x0;&#xD800;&#xDFFF;&#x110000;&#99999999999;&#xG;"}},
       1},
      {"a decoded blank is trimmed", "<a href='&#32;x.html&#x9;'>B</a>", "", {{"B", "x.html"}}, 1},
      {"no text: address from its first /", R"(<a href="http://h/p"></a>)", "", {{"//h/p", "http://h/p"}}, 1},
      {"only blanks: address from its first /",
       "<a href=\"http://h/p\"> \r\n\t</a>",
       "",
       {{"//h/p", "http://h/p"}},
       1},
      {"no text, no slash", R"(<a href="page.html"></a>)", "", {{"<none>", "page.html"}}, 1},
      {"title cut at 80", "<a href=u>" + title100 + "</a>", "", {{std::string(80, 't'), "u"}}, 1},
      {"CR and LF to blanks, tabs kept",
       "<a href=u>one\r\ntwo\tthree\nfour</a>",
       "",
       {{"one  two\tthree four", "u"}},
       1},
      {"title joined across tags", "<a href=u>bold <b>and</b> <i>it</i></a>", "", {{"bold and it", "u"}}, 1},
      {"> outside tags not in the title", "<a href=u>1 > 0</a>", "", {{"1  0", "u"}}, 1},
      // The second tag's address replaces the first; the title goes on growing.
      {"second link tag inside an open link",
       R"(<a href="http://x/one">outer <a href="http://y/two">inner</a>)",
       "",
       {{"outer inner", "http://y/two"}},
       1},
      // "/" then "a" in the second tag ends the open link, which keeps its own address; the
      // second address opens the next link.
      {"second link tag with /..a in its address",
       R"(<a href="http://x/one">outer <a href="http://y/data/p">inner</a>)",
       "",
       {{"outer", "http://x/one"}, {"inner", "http://y/data/p"}},
       2},
      {"image with /a in the title ends the link",
       R"(<a href="http://x/">Before <img src="/a.gif"> after</a>)",
       "",
       {{"Before", "http://x/"}},
       1},
      {"leading slash rejected, not counted",
       R"(<a href="/rel">Rel</a><a href=http://x/>X</a>)",
       "",
       {{"Rel", "/rel", 'R'}, {"X", "http://x/"}},
       1},
      {"AREA HREF and BASE HREF",
       R"(<AREA HREF="http://a/map">Map</A><BASE HREF="http://b/">Base</a>)",
       "",
       {{"Map", "http://a/map"}, {"Base", "http://b/"}},
       2},
      {"closing tag never comes", R"(<a href="http://x/">open text)", "", {}, 0},
      {"link tag never closed", R"(<a href="http://x/ and more text</a>)", "", {}, 0},
      {"closing A without its >", R"(<a href="http://x/">T</a)", "", {{"T", "http://x/"}}, 1},
      {"same link twice recorded once", "<a href=u>T</a><a href=u>T</a>", "", {{"T", "u"}}, 2},
      {"NUL bytes are ordinary", "\0<a href=u>T</a>\0<a\0 href=v>W</a>"s, "", {{"T", "u"}, {"W", "v"}}, 2},
      {"headers before the page", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<a href=u>T</a>", "", {{"T", "u"}}, 1},
      {"S: address contains",
       "<a href=http://bad.com/>One</a><a href=http://good/>Two</a>",
       "E0=Sbad\r\n",
       {{"One", "http://bad.com/", 'R'}, {"Two", "http://good/"}},
       1},
      {"M: address equals",
       "<a href=http://m/>One</a><a href=http://m/x>Two</a>",
       "E0=Mhttp://m/\r\n",
       {{"One", "http://m/", 'R'}, {"Two", "http://m/x"}},
       1},
      {"T: title contains",
       "<a href=u>Cheap ads here</a><a href=v>Ad</a>",
       "E0=Tads\r\n",
       {{"Cheap ads here", "u", 'R'}, {"Ad", "v"}},
       1},
      {"P: title equals",
       "<a href=u>Exact</a><a href=v>Exact more</a>",
       "E0=PExact\r\n",
       {{"Exact", "u", 'R'}, {"Exact more", "v"}},
       1},
      {"case counts in patterns",
       "<a href=http://BAD/>One</a>",
       "E0=Sbad\r\nE1=Pone\r\n",
       {{"One", "http://BAD/"}},
       1},
      {"unknown kind and empty entry never match", "<a href=u>T</a>", "E0=XT\r\nE1=\r\n", {{"T", "u"}}, 1},
      {"empty S pattern rejects all",
       "<a href=u>T</a><a href=v>W</a>",
       "E0=S\r\n",
       {{"T", "u", 'R'}, {"W", "v", 'R'}},
       0},
      {"E0 and E2 without E1: only E0",
       "<a href=one>A1</a><a href=two>A2</a>",
       "E0=Sone\r\nE2=Stwo\r\n",
       {{"A1", "one", 'R'}, {"A2", "two"}},
       1},
      {"FIN ends the list",
       "<a href=one>A1</a><a href=two>A2</a>",
       "E0=FIN\r\nE1=Sone\r\n",
       {{"A1", "one"}, {"A2", "two"}},
       2},
      // 79 bytes and a two-byte sequence: the sequence would cross the room and is dropped whole.
      {"title cut never splits UTF-8", "<a href=u>" + w79 + "\xc3\xa9 more</a>", "", {{w79, "u"}}, 1},
      {"UTF-8 that fits stays",
       "<a href=u>" + std::string(78, 'w') + "\xc3\xa9 more</a>",
       "",
       {{std::string(78, 'w') + "\xc3\xa9", "u"}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSubject(c.rejects);
    OpenWithEmptyTable();
    EXPECT_EQ(Scan(c.page), c.accepted);
    EXPECT_EQ(Recorded(), c.recorded);
  }
}

// An address longer than the URL field (240 bytes, as the page names it once decoded) is
// left out, whatever its title or its place, and the page's one DETAIL line counts them; an
// address of 240 bytes is kept whole, also when the page writes it longer.
TEST_F(LinkScannerTest, AddressesLongerThanTheUrlFieldAreLeftOut) {
  run.log.detailLogging = true;
  const std::string a240 = "http://h/" + std::string(231, 'p');
  const std::string written240 = "http://h/" + std::string(229, 'p') + "&amp;&#x41;";  // decodes to 240
  const std::string page = "<a href=" + a240 + ">Kept</a>" + "<a href=\"" + a240 + "x\">Long</a>" +
                           "<a href='" + written240 + "'>Written</a>" + "<a href=" + a240 +
                           "\xc3\xa9>Long UTF-8</a>" + "<a href=\"" + std::string(5000, 'q') +
                           "\">Very long</a><a href=/r>After</a>";
  EXPECT_EQ(Scan(page), 2);
  EXPECT_EQ(Recorded(), (std::vector<Found>{{"Kept", a240},
                                            {"Written", "http://h/" + std::string(229, 'p') + "&A"},
                                            {"After", "/r", 'R'}}));
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{
                "Left out 3 links whose address is longer than 240 bytes.  Subject: Java  Search: Web"});
  // A page with none says nothing.
  OpenWithEmptyTable();
  EXPECT_EQ(Scan("<a href=" + a240 + ">Kept</a>"), 1);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  std::string line = "<a href=\"" + a240 + "x\">Long</a>";
  OpenWithEmptyTable();
  EXPECT_EQ(Scan(line), 0);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{
                "Left out 1 link whose address is longer than 240 bytes.  Subject: Java  Search: Web"});
}

TEST_F(LinkScannerTest, ShowsEachLinkAsItIsAdded) {
  (void)Scan("<a href=u>  First </a><a href=v></a>");
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Adding - ");
  (void)Scan("<a href=u>  First </a>");
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Adding - First");
}

TEST_F(LinkScannerTest, ReadsPageFiles) {
  const std::string scratch = testsupport::MakeTempDir("pages");
  EXPECT_EQ(ParseResultPage(run, scratch + "/missing.htm", Web()), -1);
  EXPECT_EQ(ParseResultPage(run, scratch, Web()), -1);  // a directory is no page
  testsupport::WriteFile(scratch + "/empty.htm", "");
  EXPECT_EQ(ParseResultPage(run, scratch + "/empty.htm", Web()), 0);
  EXPECT_TRUE(Recorded().empty());

  // Links across many 64 KB strides, every tenth one relative (rejected).
  std::string page = "HTTP/1.0 200 OK\r\n\r\n<html><body>\r\n";
  const std::string filler(90, 'f');
  for (int i = 0; i < 3000; ++i) {
    std::string url = (i % 10 == 0 ? "/rel/" : "http://h/") + std::to_string(i);
    page +=
        "<p class=\"item\"><a href=\"" + url + "\">Link " + std::to_string(i) + "</a> " + filler + "</p>\r\n";
  }
  testsupport::WriteFile(scratch + "/many.htm", page);
  EXPECT_EQ(ParseResultPage(run, scratch + "/many.htm", Web()), 2700);
  std::vector<Found> recorded = Recorded();
  ASSERT_EQ(recorded.size(), 3000u);
  EXPECT_EQ(recorded[0], (Found{"Link 0", "/rel/0", 'R'}));
  EXPECT_EQ(recorded[2999], (Found{"Link 2999", "http://h/2999"}));
}

// The page file is read a block (1 MiB) at a time; a link cut by a block's end, at every
// place of the link, is found whole.
TEST_F(LinkScannerTest, LinksAcrossTheBlocksOfAPageFile) {
  const std::string link = "<A class=r Href=\"http://h/x\">Cut Link</A>";
  const std::string scratch = testsupport::MakeTempDir("blocks");
  for (size_t cut = 0; cut <= link.size(); cut += 5) {
    SCOPED_TRACE(cut);
    OpenWithEmptyTable();
    const std::string page = std::string((1 << 20) - cut, ' ') + link + "<a href=http://h/y>After</a>";
    testsupport::WriteFile(scratch + "/big.htm", page);
    EXPECT_EQ(ParseResultPage(run, scratch + "/big.htm", Web()), 2);
    EXPECT_EQ(Recorded(), (std::vector<Found>{{"Cut Link", "http://h/x"}, {"After", "http://h/y"}}));
  }
}

// One page gives at most [Network] MaxPageLinks links (rejected ones count); the rest are
// left, and the log says so when there were any.
TEST_F(LinkScannerTest, ThePageLinkLimit) {
  run.log.errorLogging = true;
  WriteSettingText("Network", "MaxPageLinks", "3");
  EXPECT_EQ(Scan("<a href=/r>R</a><a href=http://1/>1</a><a href=http://2/>2</a><a href=http://3/>3</a>"), 2);
  EXPECT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"Only the first 3 links of the page were taken.  Subject: Java  "
                                     "Search: Web"});
  // Exactly as many links as the page may give: none is left, and nothing is said (a link
  // that never ends, or one too long to record, is none either).
  OpenWithEmptyTable();
  EXPECT_EQ(Scan("<a href=http://1/>1</a><a href=http://2/>2</a><a href=http://3/>3</a><a href=" +
                 std::string(300, 'x') + ">long</a><a href=http://4/>open"),
            3);
  EXPECT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  std::remove(SettingsFilePath().c_str());
}

// Stop Search chosen while messages run ends the scan there: the links handed on before
// stay recorded, none after, and the count is that of the recorded ones.
TEST_F(LinkScannerTest, StopWhileScanningEndsTheScan) {
  std::string page;
  for (int i = 0; i < 3000; ++i)
    page += "<a href=http://h/" + std::to_string(i) + ">L" + std::to_string(i) + "</a>\n";
  uint32_t atStop = 0;
  ui.onDispatch = [&] {
    uint32_t now = Table().Data()->RecCount();
    if (atStop == 0 && now >= 5) {
      atStop = now;
      runState = kRunStopping;
    }
  };
  long accepted = Scan(page);
  ASSERT_GT(atStop, 0u) << "no window messages ran after the fifth link";
  EXPECT_EQ(Table().Data()->RecCount(), atStop);
  EXPECT_EQ(accepted, static_cast<long>(atStop));
  EXPECT_LT(atStop, 3000u);

  // A Stop request already set when the scan begins records nothing.
  OpenWithEmptyTable();
  runState = kRunStopping;
  EXPECT_EQ(Scan(page), 0);
  EXPECT_EQ(Table().Data()->RecCount(), 0u);
  runState = kRunIdle;
}

}  // namespace
