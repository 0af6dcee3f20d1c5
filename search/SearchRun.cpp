// One subject's searches and one search's fetch and scan.
#include "search/SearchRun.h"

#include <cstdio>

#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "search/FailureWatch.h"
#include "search/HttpClient.h"
#include "search/LinkScanner.h"
#include "search/Log.h"
#include "search/RunContext.h"
#include "search/SecureConnection.h"

namespace {

// The status-line texts of a fetch: "<title> - <what>".
void ShowSearchStatus(const CSearch& search, const std::string& what) {
  SetStatusText(search.m_szTitle + " - " + what);
}

void ShowBytes(const CSearch& search, long total) {
  ShowSearchStatus(search, "Bytes: " + std::to_string(total));
}

void LogSearchError(RunContext& run, const CSearch& search, const char* what) {
  WriteLog(run.log,
           "Subject:" + search.m_pSubject->m_szTitle + "  Search:" + search.m_szTitle + " has (NULL) " + what,
           kLogError);
}

// The key a fetch cannot do without that the search lacks ("Type", "URL", "POST Info"), or
// null when it has them all.
const char* MissingKey(const std::string& type, const std::string& url, const std::string& post) {
  if (type.empty()) return "Type";
  if (url.empty()) return "URL";
  if (type == "POST" && post.empty()) return "POST Info";
  return nullptr;
}

}  // namespace

std::string KeptPagePath(const CSearch& search) {
  std::string path = search.m_pSubject->m_szFilePath;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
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
  // An https search is fetched over TLS, on HTTPS's port unless the server names one.
  const bool secure = IsSecureScheme(ReadSearchKey(search, "Scheme", kMaxScheme));
  int connection = OpenConnection(run, server, secure ? kHttpsPort : 80, secure);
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

  std::string scheme = ReadSearchKey(search, "Scheme", kMaxScheme);
  std::string type = ReadSearchKey(search, "Type", kMaxType);
  std::string url = ReadSearchKey(search, "URL", kMaxUrl);
  std::string post = ReadSearchKey(search, "POST", kMaxPost);
  if (const char* missing = MissingKey(type, url, post)) {
    LogSearchError(run, search, missing);
    CloseConnection(connection);
    return;
  }

  int pageFile =
      SendRequest(run, scheme, server, connection, type, url, type == "POST" ? &post : nullptr, pagePath);
  if (pageFile != -1) {
    long total = 0;
    ShowBytes(search, total);
    long got;
    do {
      got = ReceiveChunk(run, connection, pageFile);
      if (got > 0) total += got;
      ShowBytes(search, total);
      platform::DispatchPendingMessagesIfDue();
    } while (got > 0);
  }
  ShowSearchStatus(search, "Done");
  CloseConnection(connection);

  long accepted = -1;
  if (pageFile != -1) {
    LoadRejects(search);
    accepted = ParseResultPage(run, pagePath, search);
    FreeRejects(search);
  }
  // A table that failed has said so in its own line.
  if (accepted <= 0 && !run.summary.tableFailed)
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
