// The full-text module's own dialog (resource SEARCH, caption "WebCrawler Search"): one
// search's title, keywords, number of hits and the "And" switch. Controls by objectName:
// id100 the title box, id101 the keywords box, id108 the hits list (10, 25, 100, 500; no
// typing), id109 "And", id1 "OK" (the default, enabled only with a title), id2 "Cancel".
#pragma once

#include "modules/fulltext/FullTextSearch.h"

class QWidget;

namespace fulltext {

// Shows the dialog modally over owner on the search of parms (IniFile and Section set),
// starting from that section's keys. OK writes the search (WriteOutSearch) and returns 1;
// when the subject file cannot be written that is said and the dialog stays open. Cancel
// or closing it returns 2 and writes nothing. Runs a nested event loop.
int RunSearchDialog(QWidget* owner, Params& parms);

}  // namespace fulltext
