// Reads a fetched feed instead of scanning it for links: an RSS 2.0 (or 0.9x) channel, an
// RSS 1.0 (RDF) listing or an Atom feed, with libxml2's streaming reader, which never loads
// a DTD, an external entity or anything over the network, and keeps its own limits on
// entity expansion and on the sizes of names, texts and nesting.
//
// Each item or entry gives one link: its title with markup stripped (escaped HTML and tags
// in CDATA alike), character references decoded, white space collapsed, at most 80 bytes
// (never splitting a UTF-8 sequence); its address is, in Atom, the first link whose rel is
// "alternate" or missing, resolved against the xml:base in force and the feed's own
// address; in RSS, its link, else a guid that is a permalink (isPermaLink missing or
// "true"), else (RDF) the item's rdf:about, as the feed writes it. An item without an
// address gives nothing; an address longer than the URL field is left out, as the link
// scanner leaves one out.
//
// A response that is not a feed (an HTML page, XML that is not well-formed or ends early,
// a document type that declares entities, more bytes than a page may have) gives nothing
// at all and says why.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CSearch;
struct RunContext;

struct FeedLink {
  std::string title;
  std::string url;
};

struct FeedRead {
  std::vector<FeedLink> links;  // in the feed's order, at most the maxLinks asked for
  bool limitReached = false;    // the feed had more links than that
  long tooLong = 0;             // links left out: the address does not fit the URL field
  bool stopped = false;         // keepGoing said no: nothing was taken
  std::string error;            // why the response is no feed ("" when it is one)
};

// Reads size bytes of data as a feed at the address feedUrl. keepGoing, when given, is
// asked every so often while the feed is read; when it says no, the read ends with
// nothing taken.
FeedRead ReadFeed(const char* data, size_t size, const std::string& feedUrl, long maxLinks,
                  const std::function<bool()>& keepGoing = nullptr);

// Reads the body of the response in pagePath (what follows its header block) as the feed
// at feedUrl, bounded by the settings file's [Network] MaxPageBytes and MaxPageLinks, and
// records each link as the link scanner records a page's (search/LinkScanner.h: the reject
// entries, the leading "/" rule, the same log lines for too many or too long links).
// Window messages run while it reads; a Stop request ends it with nothing recorded.
// Returns the accepted-link count, or -1 when the response is no feed: then one ERROR line
// naming the search says why, and nothing is recorded.
long ParseFeedPage(RunContext& run, const std::string& pagePath, CSearch& search, const std::string& feedUrl);

// A feed item's title as it is recorded: tags dropped, character references decoded, runs
// of white space made one blank, trimmed, cut to 80 bytes.
std::string FeedTitle(const std::string& text);
