// Generated result pages for the benchmarks of the link scanner: pages that look like a
// search service's result pages, and pages of bare links.
#pragma once

#include <random>
#include <string>

namespace bench {

inline const char* const kPageWords[] = {
    "search",  "results", "java", "coffee", "river",  "engine", "the",   "of",   "and",   "web",
    "archive", "library", "free", "news",   "report", "page",   "about", "home", "tools", "resources"};

inline std::string Words(std::mt19937& rng, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kPageWords[rng() % (sizeof kPageWords / sizeof kPageWords[0])];
  }
  return text;
}

// A result page of about bytes bytes: a header, then result entries of markup and text with
// one link each, every so often a relative link, an image or a table row between them.
inline std::string RealisticPage(size_t bytes) {
  std::mt19937 rng(7);
  std::string page =
      "HTTP/1.0 200 OK\r\nServer: Search/1.0\r\nContent-Type: text/html\r\n\r\n"
      "<HTML><HEAD><TITLE>Search results</TITLE></HEAD>\n<BODY BGCOLOR=\"#FFFFFF\">\n"
      "<TABLE WIDTH=\"100%\"><TR><TD ALIGN=left><FONT "
      "SIZE=+1><B>Results</B></FONT></TD></TR></TABLE>\n<DL>\n";
  page.reserve(bytes + 1024);
  long n = 0;
  while (page.size() < bytes) {
    ++n;
    std::string host = "www." + Words(rng, 1) + std::to_string(n % 997) + ".com";
    std::string path = "/" + Words(rng, 1) + "/" + std::to_string(n) + ".html";
    page += "<DT><A HREF=\"http://" + host + path + "\">" + Words(rng, 3 + static_cast<int>(rng() % 6)) +
            "</A>\n";
    page += "<DD><FONT SIZE=-1>" + Words(rng, 25 + static_cast<int>(rng() % 35)) + "...<BR>\n<I>http://" +
            host + path + "</I> - " + std::to_string(rng() % 90 + 10) + "K";
    if (n % 3 == 0) page += " - <A HREF=\"/cgi-bin/similar?id=" + std::to_string(n) + "\">Similar pages</A>";
    page += "</FONT>\n";
    if (n % 7 == 0) page += "<P><IMG SRC=\"/images/bar.gif\" ALT=\"\" WIDTH=400 HEIGHT=2><BR CLEAR=all>\n";
    if (n % 10 == 0)
      page +=
          "<TABLE BORDER=0><TR><TD><FONT COLOR=\"#808080\">" + Words(rng, 12) + "</FONT></TD></TR></TABLE>\n";
  }
  page += "</DL>\n</BODY></HTML>\n";
  return page;
}

// A page dense with links, about one per 200 bytes, written in the ways pages write them:
// tags and attribute names in upper, lower and mixed case, addresses in double quotes, in
// single quotes and unquoted (ended by a blank or by the tag's ">"), other attributes before
// and after HREF, references in addresses, short snippets of text and markup between.
// *links gets the number of links it holds (each one a scanner must find).
inline std::string LinkDensePage(size_t bytes, long* links) {
  std::mt19937 rng(11);
  std::string page =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<!DOCTYPE html><html><head><title>Results</title></head><body><ol class=\"results\">\n";
  page.reserve(bytes + 1024);
  long n = 0;
  while (page.size() < bytes) {
    ++n;
    const std::string address = "http://www." + Words(rng, 1) + std::to_string(n % 991) + ".org/" +
                                Words(rng, 1) + "/" + std::to_string(n) + ".html";
    const std::string title = Words(rng, 2 + static_cast<int>(rng() % 4));
    std::string tag;
    switch (n % 6) {
      case 0:
        tag = "<a href=\"" + address + "\">";
        break;
      case 1:
        tag = "<A HREF='" + address + "'>";
        break;
      case 2:
        tag = "<A Href=" + address + ">";
        break;
      case 3:
        tag = "<a class=\"r\" data-rank=\"" + std::to_string(n) + "\" href=\"" + address + "\">";
        break;
      case 4:
        tag = "<A TARGET=_blank REL='nofollow' hReF='" + address + "' CLASS=r>";
        break;
      default:
        tag = "<a id=r" + std::to_string(n) + " Href=" + address + "?q=" + Words(rng, 1) +
              "&amp;p=2 title='" + Words(rng, 1) + "'>";
        break;
    }
    page += "<li>" + tag + title + (n % 2 ? "</a>" : "</A>") + "<br>\n<span class=s>" +
            Words(rng, 8 + static_cast<int>(rng() % 9)) + "</span></li>\n";
  }
  page += "</ol></body></html>\n";
  *links = n;
  return page;
}

inline std::string BareLinks(long count) {
  std::string page;
  page.reserve(static_cast<size_t>(count) * 40);
  for (long i = 0; i < count; ++i)
    page += "<a href=\"http://h/" + std::to_string(i) + "\">L" + std::to_string(i) + "</a>\n";
  return page;
}

}  // namespace bench
