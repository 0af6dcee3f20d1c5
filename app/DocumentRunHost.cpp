// The document as the completion step and the unattended run see it.
#include "app/DocumentRunHost.h"

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/LogCommands.h"
#include "app/SearchCommands.h"

// Answers each query from the document or the application object at the time of the call and keeps
// no copies, so answers can change between calls. Results and Run give direct access to the
// document's own table and run context, and the table pointer is null when the document holds
// none.
bool DocumentRunHost::ProjectOpen() const { return m_doc.m_bProjectOpen != 0; }

std::string DocumentRunHost::ProjectPath() const { return m_doc.GetPathName(); }

std::string DocumentRunHost::DataDir() const { return m_doc.m_szDataDir; }

std::string DocumentRunHost::ProjectTitle() const { return m_doc.GetDisplayTitle(); }

results::ResultsTable* DocumentRunHost::Results() { return m_doc.m_pResults.get(); }

RunContext& DocumentRunHost::Run() { return m_doc.m_run; }

std::unordered_set<std::string> DocumentRunHost::SelectedResultNumbers() const {
  std::unordered_set<std::string> numbers;
  const Pane& pane = m_doc.ResultsPane();
  // The line index from List is used on Numbers, so both must stay in step line by line.
  for (int line : pane.List().GetSelItems()) numbers.insert(pane.Numbers().GetText(line));
  return numbers;
}

bool DocumentRunHost::Unattended() const { return TheApp().m_bUnattended != 0; }

bool DocumentRunHost::ExitWhenDone() const { return m_doc.m_bExitWhenDone; }

bool DocumentRunHost::IsLoadingResults() const { return m_doc.IsLoadingResults(); }

bool DocumentRunHost::Closing() const { return TheApp().m_bClosing; }

bool DocumentRunHost::RunAllSubjects() {
  // Unless the state is idle, returns false without starting a second run.
  if (m_doc.m_nRunState != kRunIdle) return false;
  ::RunAllSubjects(m_doc);
  return m_doc.m_run.summary.ended;
}

void DocumentRunHost::RequestClose() {
  if (TheApp().m_postCommand) TheApp().m_postCommand(cmd::kAppExit);
}

// Without the ::, the name would find this member, which takes no argument, and the call would not
// compile.
void DocumentRunHost::OfferErrorLog() { (void)::OfferErrorLog(m_doc); }
