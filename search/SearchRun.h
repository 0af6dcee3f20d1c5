// One subject's searches and one search's fetch, scan and log lines, over a run context.
// A search fetches its result page, records the page's links in the run's results table
// and writes what it did to the run's log. It lets window messages run as it goes, so the
// window stays usable and Stop works; every step polls the run's Stop request.
#pragma once

#include <functional>
#include <string>

class CSubject;
class CSearch;
struct RunContext;

// The searches of subject in list order (those for which `wanted` says yes, when given),
// until a Stop request or a failure of the results table. The list is read afresh at each search: a search
// added meanwhile (Import) is run too.
void RunSubjectSearches(RunContext& run, CSubject& subject,
                        const std::function<bool(const CSearch&)>& wanted);
// Fetches one search's page, records its links, writes its log lines. A search without a
// Server is skipped; one missing Type, URL or POST data is logged and skipped. Counts in the
// run's summary as run, and as failed when it raised an ERROR line or the results table
// failed while it ran; each link recorded New counts too.
void RunOneSearch(RunContext& run, CSearch& search);

// The kept page of a search: the subject file's path with its extension replaced by the
// search number as three digits (".%03d").
std::string KeptPagePath(const CSearch& search);
