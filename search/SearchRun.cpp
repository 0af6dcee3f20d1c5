// The search run: the run commands, Stop Search, one subject's searches, one search's
// fetch and scan, and the pages kept for diagnostics.
#include "search/SearchRun.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/StatusBar.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Launcher.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/MonitorScan.h"
#include "results/StatusReset.h"
#include "search/HttpClient.h"
#include "search/LinkScanner.h"
#include "search/Log.h"
#include "search/RunState.h"
#include "unattended/Completion.h"
#include "unattended/LaunchError.h"

namespace {

bool Stopping(const CIsDoc& doc) { return doc.m_nRunState == kRunStopping; }

// The status-line texts of a fetch: "<title> - <what>".
void ShowSearchStatus(const CSearch& search, const std::string& what) {
  SetStatusText(search.m_szTitle + " - " + what);
}

void ShowBytes(const CSearch& search, long total) {
  ShowSearchStatus(search, "Bytes: " + std::to_string(total));
}

void LogSearchError(CIsDoc& doc, const CSearch& search, const char* what) {
  WriteLog(doc,
           "Subject:" + search.m_pSubject->m_szTitle + "  Search:" + search.m_szTitle + " has (NULL) " + what,
           kLogError);
}

// Status `from` to Old for one subject (null: all subjects).
void ResetToOld(CIsDoc& doc, const std::string* subject, char from) {
  if (doc.m_pResults)
    results::ResetStatus(*doc.m_pResults, subject, results::kStat, from, results::kStat, 'O');
}

// The key a fetch cannot do without that the search lacks ("Type", "URL", "POST Info"), or
// null when it has them all.
const char* MissingKey(const std::string& type, const std::string& url, const std::string& post) {
  if (type.empty()) return "Type";
  if (url.empty()) return "URL";
  if (type == "POST" && post.empty()) return "POST Info";
  return nullptr;
}

void ScanMonitored(CIsDoc& doc, const CSubject& subject) {
  if (doc.m_pResults) results::MonitorScan(*doc.m_pResults, subject.m_szTitle);
}

// What every run command ends with: the socket layer stopped, the run state back to idle,
// the completion step, the panes reloaded.
void EndRun(CIsDoc& doc) {
  StopSockets();
  FinishRun(doc);
  CompleteRun(doc, false, true);
  if (!doc.m_bExitWhenDone) doc.RefreshResults();
  SetStatusText("Search Completed");
}

}  // namespace

bool IsKeepSourceOn(const CIsDoc& doc) { return doc.CheckMark(cmd::kKeepSource); }

std::string KeptPagePath(const CSearch& search) {
  std::string path = search.m_pSubject->m_szFilePath;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%03d", static_cast<int>(search.m_nNumber));
  return path.substr(0, dot) + extension;
}

void BeginRun(CIsDoc& doc) {
  doc.m_nRunState = kRunRunning;
  doc.NotifyChanged();
}

void FinishRun(CIsDoc& doc) {
  doc.m_nRunState = kRunIdle;
  doc.NotifyChanged();
  SetStatusText("Search Finished");
}

void StopSearch(CIsDoc& doc) {
  doc.m_nRunState = kRunStopping;
  doc.NotifyChanged();
  SetStatusText("Stopping Search - Please wait...");
}

void RunOneSearch(CIsDoc& doc, CSearch& search) {
  if (Stopping(doc)) return;
  if (ReadSearchKey(search, "Server", kMaxServer).empty()) return;
  const std::string& subjectTitle = search.m_pSubject->m_szTitle;
  ShowSearchStatus(search, "Searching");
  platform::DispatchPendingMessages();
  WriteLog(doc, "Begin-> Subject: " + subjectTitle + "   Search: " + search.m_szTitle, kLogDetail);

  // The subject file may have changed while messages ran.
  std::string server = ReadSearchKey(search, "Server", kMaxServer);
  if (server.empty()) {
    LogSearchError(doc, search, "Server");
    return;
  }
  int connection = OpenConnection(server, 80);
  if (connection == -1) return;

  const bool keep = IsKeepSourceOn(doc);
  std::string pagePath = keep ? KeptPagePath(search) : TempPageFilePath();
  if (keep) (void)platform::DeleteFile(pagePath);
  ShowSearchStatus(search, "Requesting");

  std::string scheme = ReadSearchKey(search, "Scheme", kMaxScheme);
  std::string type = ReadSearchKey(search, "Type", kMaxType);
  std::string url = ReadSearchKey(search, "URL", kMaxUrl);
  std::string post = ReadSearchKey(search, "POST", kMaxPost);
  if (const char* missing = MissingKey(type, url, post)) {
    LogSearchError(doc, search, missing);
    CloseConnection(connection);
    return;
  }

  int pageFile =
      SendRequest(scheme, server, connection, type, url, type == "POST" ? &post : nullptr, pagePath);
  if (pageFile != -1) {
    long total = 0;
    ShowBytes(search, total);
    long got;
    do {
      got = ReceiveChunk(connection, pageFile);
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
    accepted = ParseResultPage(pagePath, search);
    FreeRejects(search);
  }
  if (accepted <= 0)
    WriteLog(doc,
             "No valid URLs found in Subject: " + subjectTitle + "  Search: " + search.m_szTitle +
                 "  The search may be too narrow, or the server may be busy.",
             kLogError);
  WriteLog(doc, "End->   Subject: " + subjectTitle + "   Search: " + search.m_szTitle, kLogDetail);
  if (!keep) (void)platform::DeleteFile(pagePath);
}

void RunSubjectSearches(CIsDoc& doc, CSubject& subject, bool selectedOnly) {
  // Import may add a search to the subject while messages run: walk by position, so a
  // grown list is read afresh.
  for (size_t i = 0; i < subject.m_searches.size(); ++i) {
    if (Stopping(doc)) return;
    CSearch& search = *subject.m_searches[i];
    if (selectedOnly) {
      const platform::ListBoxModel& list = doc.SearchesPane().List();
      int line = list.FindString(-1, search.m_szTitle);
      if (line < 0 || !list.GetSel(line)) continue;
    }
    RunOneSearch(doc, search);
  }
}

void RunSelectedSubject(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return;
  BeginRun(doc);
  ResetToOld(doc, &subject->m_szTitle, 'N');
  StartSockets();
  RunSubjectSearches(doc, *subject, false);
  ScanMonitored(doc, *subject);
  EndRun(doc);
}

void RunSelectedSearches(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return;
  if (!Stopping(doc)) {
    ResetToOld(doc, &subject->m_szTitle, 'N');
    BeginRun(doc);
    StartSockets();
    RunSubjectSearches(doc, *subject, true);
  }
  EndRun(doc);
}

void RunAllSubjects(CIsDoc& doc) {
  if (!Stopping(doc)) {
    BeginRun(doc);
    ResetToOld(doc, nullptr, 'N');
    StartSockets();
    for (size_t i = 0; i < doc.m_subjects.size() && !Stopping(doc); ++i) {
      CSubject& subject = *doc.m_subjects[i];
      RunSubjectSearches(doc, subject, false);
      if (!Stopping(doc)) ScanMonitored(doc, subject);
    }
  }
  EndRun(doc);
}

void RunAllMonitored(CIsDoc& doc) {
  if (!Stopping(doc)) {
    BeginRun(doc);
    ResetToOld(doc, nullptr, 'M');
    StartSockets();
    for (size_t i = 0; i < doc.m_subjects.size() && !Stopping(doc); ++i)
      ScanMonitored(doc, *doc.m_subjects[i]);
  }
  EndRun(doc);
}

void ViewKeptSource(CIsDoc& /*doc*/, CSearch& search) {
  namespace fs = std::filesystem;
  std::string kept = KeptPagePath(search);
  if (!platform::RegularFileExists(kept)) {
    platform::ShowMessage(
        "The search result file was not found.  To use this feature, make sure that Keep Source (under the "
        "File "
        "menu) is turned on, and you have done at least one search after it has been turned on.",
        "Note");
    return;
  }
  fs::path copy = fs::path(kept).parent_path() / "SRCHRSLT.HTM";
  std::error_code error;
  fs::copy_file(kept, copy, fs::copy_options::overwrite_existing, error);
  if (!error) fs::last_write_time(copy, fs::last_write_time(kept, error), error);
  if (error) {
    platform::ShowMessage(
        "The search result file could not be copied to " + copy.string() + ": " + error.message(), "Note");
    return;
  }
  std::string target = copy.string();
  ReportLaunchResult(platform::OpenWithDesktop(target), target);
}
