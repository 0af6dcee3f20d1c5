// The web search module's own dialog (resource WEBSEARCH, caption "Web Search"): one
// search's title, keywords and what it asks: a configured service or an address typed by
// hand. Controls by objectName: id100 the title box, id101 the keywords box, id102 "Service"
// (a radio button) with id103 the list of the services' names (no typing), id104
// "Address" (a radio button) with id105 the address box and id106 "Read as feed", id107
// the line that says how to add services (shown when none is set), id1 "OK" (the default,
// enabled only with a title and a service or an address), id2 "Cancel".
#pragma once

#include <string>

class QWidget;

namespace websearch {

// Shows the dialog modally over owner on section of iniFile, starting from that
// section's keys. Services that cannot be used are said once and left out of the list.
// OK writes the search (WriteOutSearch) and returns 1; when it cannot be written (a
// typed address that breaks the rules, a URL too long, a file that cannot be written)
// that is said and the dialog stays open. Cancel or closing it returns 2 and writes
// nothing. Runs a nested event loop.
int RunSearchDialog(QWidget* owner, const std::string& iniFile, const std::string& section);

}  // namespace websearch
