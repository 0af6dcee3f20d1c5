// The run commands, Stop Search, and the kept pages shown for diagnostics.
#include "app/SearchCommands.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/DocumentRunHost.h"
#include "app/ResultsPane.h"
#include "app/SubjectPanes.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/ProgramPaths.h"
#include "platform/StatusBar.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "results/ResultsTable.h"
#include "results/StatusReset.h"
#include "search/HttpClient.h"
#include "search/MonitorScan.h"
#include "search/RunContext.h"
#include "search/SearchRun.h"
#include "search/TableFailure.h"
#include "unattended/Completion.h"
#include "unattended/RunLine.h"

namespace {

bool Stopping(const CIsDoc& doc) { return doc.m_nRunState == kRunStopping; }
// Stop Search, or a failure of the results table: the run goes no further.
bool Halted(const CIsDoc& doc) { return doc.m_run.Halted(); }

// A run needs the private temporary directory for its pages (monitored ones always); when
// it cannot be made the run does not start, and says why.
bool CanFetch() {
  if (!platform::PrivateTempDir().empty()) return true;
  const char* base = std::getenv("TMPDIR");
  platform::ShowMessage("No temporary directory could be made in " +
                            std::string(base && *base ? base : "/tmp") +
                            ", so no page can be fetched.  Check TMPDIR and try again.",
                        "Error");
  return false;
}

// The statuses of `from` ("N" New, "M" Modified) to Old for one subject (null: all subjects).
// A table that fails here ends the run before anything is fetched.
void ResetToOld(CIsDoc& doc, const std::string* subject, std::string_view from) {
  if (!doc.m_pResults) return;
  xbase::Status failed;
  results::ResetStatus(*doc.m_pResults, subject, results::kStat, from, results::kStat, 'O', &failed);
  if (!failed.ok()) StopForTableFailure(doc.m_run, failed, "the status reset");
}

void ScanMonitored(CIsDoc& doc, const CSubject& subject) { (void)MonitorScan(doc.m_run, subject.m_szTitle); }

// A run command's summary starts afresh, also when the run cannot start (it never ends).
void NewSummary(CIsDoc& doc) {
  doc.m_run.summary = RunSummary();
  doc.m_run.summary.engineErrorsAtStart = results::EngineErrorsReported();
}

// What every run command ends with: the socket layer stopped, the run state back to idle,
// the panes reloaded, then the completion step (so its question stands over the results
// found), and the summary's failures in the status bar.
void EndRun(CIsDoc& doc) {
  RunSummary& summary = doc.m_run.summary;
  summary.stopped = Stopping(doc);
  doc.WriteChanges();
  StopSockets();
  FinishRun(doc);
  summary.engineErrors = results::EngineErrorsReported() - summary.engineErrorsAtStart;
  summary.ended = true;
  if (!doc.m_bExitWhenDone) RefreshResults(doc);
  DocumentRunHost host(doc);
  CompleteRun(host, false, true);
  const std::string failures = FailuresText(summary);
  SetStatusText(failures.empty() ? "Search Completed" : "Search Completed - " + failures);
}

// In Selected Searches: a search whose title's first matching Searches line is selected.
bool IsSelectedSearch(CIsDoc& doc, const CSearch& search) {
  const platform::ListBoxModel& list = doc.SearchesPane().List();
  int line = list.FindString(-1, search.m_szTitle);
  return line >= 0 && list.GetSel(line);
}

// The progress a run shows: the steps begun of all. Step is called as each step begins, so
// the bar shows the steps done; the display ends with the run.
class RunProgress {
 public:
  explicit RunProgress(long total) : m_total(total) { platform::SetProgress(0, m_total); }
  ~RunProgress() { platform::SetProgress(0, 0); }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  void Step() { platform::SetProgress(m_begun++, m_total); }
  // What RunSubjectSearches asks before each search: a step, and every search runs.
  std::function<bool(const CSearch&)> EachSearch() {
    return [this](const CSearch&) {
      Step();
      return true;
    };
  }

 private:
  long m_total;
  long m_begun = 0;
};

}  // namespace

bool IsKeepSourceOn(const CIsDoc& doc) { return doc.CheckMark(cmd::kKeepSource); }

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

void RunSelectedSubject(CIsDoc& doc) {
  NewSummary(doc);
  CSubject* subject = SelectedSubject(doc);
  if (!subject || !CanFetch()) return;
  BeginRun(doc);
  // Its monitored results are checked again: Modified is what this run finds changed.
  ResetToOld(doc, &subject->m_szTitle, "NM");
  StartSockets();
  RunProgress progress(static_cast<long>(subject->m_searches.size()) + 1);
  RunSubjectSearches(doc.m_run, *subject, progress.EachSearch());
  progress.Step();
  ScanMonitored(doc, *subject);
  EndRun(doc);
}

void RunSelectedSearches(CIsDoc& doc) {
  NewSummary(doc);
  CSubject* subject = SelectedSubject(doc);
  if (!subject || !CanFetch()) return;
  if (!Stopping(doc)) {
    // Running before the reset: it lets window messages run, and another run must not
    // start inside it.
    BeginRun(doc);
    ResetToOld(doc, &subject->m_szTitle, "N");
    StartSockets();
    RunProgress progress(static_cast<long>(doc.SearchesPane().List().GetSelCount()));
    RunSubjectSearches(doc.m_run, *subject, [&doc, &progress](const CSearch& search) {
      if (!IsSelectedSearch(doc, search)) return false;
      progress.Step();
      return true;
    });
  }
  EndRun(doc);
}

void RunAllSubjects(CIsDoc& doc) {
  NewSummary(doc);
  if (!CanFetch()) return;
  if (!Stopping(doc)) {
    BeginRun(doc);
    ResetToOld(doc, nullptr, "NM");
    StartSockets();
    // Every search, then each subject's monitored check.
    long steps = 0;
    for (const auto& subject : doc.m_subjects) steps += static_cast<long>(subject->m_searches.size()) + 1;
    RunProgress progress(steps);
    for (size_t i = 0; i < doc.m_subjects.size() && !Halted(doc); ++i) {
      CSubject& subject = *doc.m_subjects[i];
      RunSubjectSearches(doc.m_run, subject, progress.EachSearch());
      progress.Step();
      if (!Halted(doc)) ScanMonitored(doc, subject);
    }
  }
  EndRun(doc);
}

void RunAllMonitored(CIsDoc& doc) {
  NewSummary(doc);
  if (!CanFetch()) return;
  if (!Stopping(doc)) {
    BeginRun(doc);
    ResetToOld(doc, nullptr, "M");
    StartSockets();
    RunProgress progress(static_cast<long>(doc.m_subjects.size()));
    for (size_t i = 0; i < doc.m_subjects.size() && !Halted(doc); ++i) {
      progress.Step();
      ScanMonitored(doc, *doc.m_subjects[i]);
    }
  }
  EndRun(doc);
}

void ViewKeptSource(CIsDoc& doc, CSearch& search) {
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
  (void)OpenInBrowser(copy.string(), {doc.GetPathName(), doc.m_szDataDir});
}
