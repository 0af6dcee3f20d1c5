// One subject's searches and one search's fetch and scan.
#include "search/SearchRun.h"

#include <cstdio>
#include <set>

#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "search/FailureWatch.h"
#include "search/FeedReader.h"
#include "search/HttpClient.h"
#include "search/LinkScanner.h"
#include "search/Log.h"
#include "search/Redirects.h"
#include "search/RunContext.h"
#include "search/SecureConnection.h"

namespace {

// Room of the keys that say how a search's response is read: Read ("page", "feed") and
// Follow ("1").
constexpr size_t kMaxRead = 7;
constexpr size_t kMaxFollow = 3;

// The status-line texts of a fetch: "<title> - <what>".
void ShowSearchStatus(const CSearch& search, const std::string& what) {
  SetStatusText(search.m_szTitle + " - " + what);
}

void ShowBytes(const CSearch& search, long total) {
  ShowSearchStatus(search, "Bytes: " + std::to_string(total));
}

// Gives lines such as "Subject:News  Search:Daily has (NULL) URL" for a search that lacks a key.
void LogSearchError(RunContext& run, const CSearch& search, const char* what) {
  WriteLog(run.log,
           "Subject:" + search.m_pSubject->m_szTitle + "  Search:" + search.m_szTitle + " has (NULL) " + what,
           kLogError);
}

// The key a fetch cannot do without that the search lacks ("Type", "URL", "POST Info"), or
// null when it has them all.
const char* MissingKey(const std::string& type, const std::string& url, const std::string& post) {
  // The first gap found is the one reported: with both Type and URL empty, only "Type" is logged.
  // POST data counts only when the type is exactly "POST".
  if (type.empty()) return "Type";
  if (url.empty()) return "URL";
  if (type == "POST" && post.empty()) return "POST Info";
  return nullptr;
}

// An https search is fetched over TLS, on HTTPS's port unless the server names one.
int Connect(RunContext& run, const std::string& scheme, const std::string& server) {
  const bool secure = IsSecureScheme(scheme);
  return OpenConnection(run, server, secure ? kHttpsPort : 80, secure);
}

// How a fetch ended: its request not sent (or no page file made), its response cut short
// by a failed receive (the error written), or received whole (or up to a Stop request).
enum class Fetched { kNothing, kCut, kWhole };

// Sends the request over connection, receives the response into pagePath and closes the
// connection.
Fetched Fetch(RunContext& run, const CSearch& search, int connection, const SearchRequest& request,
              const std::string& pagePath) {
  int pageFile = SendRequest(run, request.scheme, request.server, connection, request.method, request.path,
                             request.method == "POST" ? &request.post : nullptr, pagePath);
  long got = 0;
  if (pageFile != -1) {
    long total = 0;
    ShowBytes(search, total);
    do {
      got = ReceiveChunk(run, connection, pageFile);
      if (got > 0) total += got;
      ShowBytes(search, total);
      platform::DispatchPendingMessagesIfDue();
    } while (got > 0);
  }
  ShowSearchStatus(search, "Done");
  CloseConnection(connection);
  if (pageFile == -1) return Fetched::kNothing;
  return got < 0 ? Fetched::kCut : Fetched::kWhole;
}

}  // namespace

std::string KeptPagePath(const CSearch& search) {
  std::string path = search.m_pSubject->m_szFilePath;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, not to an extension. "/a.b/news" with
  // search 7 becomes "/a.b/news.007", and "/a.b/news.sub" becomes the same.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%03d", static_cast<int>(search.m_nNumber));
  return path.substr(0, dot) + extension;
}

void RunOneSearch(RunContext& run, CSearch& search) {
  if (run.Halted()) return;
  if (ReadSearchKey(search, "Server", kMaxServer).empty()) return;
  ++run.summary.searchesRun;
  FailureWatch watch(run, run.summary.searchesFailed);
  const std::string& subjectTitle = search.m_pSubject->m_szTitle;
  ShowSearchStatus(search, "Searching");
  platform::DispatchPendingMessages();
  WriteLog(run.log, "Begin-> Subject: " + subjectTitle + "   Search: " + search.m_szTitle, kLogDetail);

  // The subject file may have changed while messages ran.
  std::string server = ReadSearchKey(search, "Server", kMaxServer);
  if (server.empty()) {
    LogSearchError(run, search, "Server");
    return;
  }
  int connection = Connect(run, ReadSearchKey(search, "Scheme", kMaxScheme), server);
  if (connection == -1) return;

  const bool keep = run.keepSource;
  std::string pagePath = keep ? KeptPagePath(search) : TempPageFilePath();
  if (pagePath.empty()) {
    WriteLog(run.log, "Error occurred opening file ~ZV0001.TMP (no temporary directory)  Query: " + server,
             kLogError);
    CloseConnection(connection);
    return;
  }
  if (keep) (void)platform::DeleteFile(pagePath);
  ShowSearchStatus(search, "Requesting");

  SearchRequest request{ReadSearchKey(search, "Scheme", kMaxScheme), server,
                        ReadSearchKey(search, "Type", kMaxType), ReadSearchKey(search, "URL", kMaxUrl),
                        ReadSearchKey(search, "POST", kMaxPost)};
  if (const char* missing = MissingKey(request.method, request.path, request.post)) {
    LogSearchError(run, search, missing);
    CloseConnection(connection);
    return;
  }
  const bool feed = ReadSearchKey(search, "Read", kMaxRead) == "feed";
  const bool follow = feed || ReadSearchKey(search, "Follow", kMaxFollow) == "1";

  Fetched fetched = Fetch(run, search, connection, request, pagePath);
  std::string redirectError;
  if (follow) {
    std::set<std::string> asked{AddressOf(request)};
    for (int redirects = 0; fetched == Fetched::kWhole && !run.StopRequested(); ++redirects) {
      int code;
      std::string location;
      bool cut = false;
      if (!RedirectOf(pagePath, code, location, cut)) break;
      SearchRequest next;
      if (cut || !FollowRedirect(request, code, location, next)) {
        redirectError = "Redirected to an address that cannot be fetched: " + location;
        break;
      }
      const std::string address = AddressOf(next);
      if (redirects == kMaxRedirects) {
        redirectError = "More than " + std::to_string(kMaxRedirects) + " redirects, the next to " + address;
        break;
      }
      if (!asked.insert(address).second) {
        redirectError = "Redirect loop at " + address;
        break;
      }
      WriteLog(run.log, "Redirect-> " + std::to_string(code) + " " + address, kLogDetail);
      request = next;
      connection = Connect(run, request.scheme, request.server);
      if (connection == -1) {
        if (!keep) (void)platform::DeleteFile(pagePath);
        return;
      }
      fetched = Fetch(run, search, connection, request, pagePath);
    }
  }

  // A feed is read only when it came whole: a cut one has had its error line. A page is
  // scanned for what arrived.
  long accepted = -1;
  bool reported = false;  // the search's failure has its own ERROR line
  if (!redirectError.empty()) {
    WriteLog(run.log, redirectError + ".  " + SearchNames(search), kLogError);
    reported = true;
  } else if (feed) {
    reported = fetched == Fetched::kCut;
    if (fetched == Fetched::kWhole && !run.StopRequested()) {
      LoadRejects(search);
      accepted = ParseFeedPage(run, pagePath, search, AddressOf(request));
      FreeRejects(search);
      reported = accepted == -1;
    }
  } else if (fetched != Fetched::kNothing) {
    LoadRejects(search);
    accepted = ParseResultPage(run, pagePath, search);
    FreeRejects(search);
  }
  // A table that failed has said so in its own line.
  if (accepted <= 0 && !reported && !run.summary.tableFailed)
    WriteLog(run.log,
             "No valid URLs found in Subject: " + subjectTitle + "  Search: " + search.m_szTitle +
                 "  The search may be too narrow, or the server may be busy.",
             kLogError);
  WriteLog(run.log, "End->   Subject: " + subjectTitle + "   Search: " + search.m_szTitle, kLogDetail);
  if (!keep) (void)platform::DeleteFile(pagePath);
}

void RunSubjectSearches(RunContext& run, CSubject& subject,
                        const std::function<bool(const CSearch&)>& wanted) {
  // Import may add a search to the subject while messages run: walk by position, so a
  // grown list is read afresh.
  for (size_t i = 0; i < subject.m_searches.size(); ++i) {
    if (run.Halted()) return;
    CSearch& search = *subject.m_searches[i];
    if (wanted && !wanted(search)) continue;
    RunOneSearch(run, search);
  }
}
