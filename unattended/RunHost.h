// What the completion step and the unattended run need of the program above them: the
// open project and its Results pane, the mode flags, the run context of its runs, and the
// few things only the program can do (run All Subjects, close its window, offer the log).
#pragma once

#include <string>
#include <unordered_set>

namespace results {
class ResultsTable;
}
struct RunContext;

class RunHost {
 public:
  virtual ~RunHost() = default;

  // The open project: whether there is one, its project file, data directory and title.
  virtual bool ProjectOpen() const = 0;
  virtual std::string ProjectPath() const = 0;
  virtual std::string DataDir() const = 0;
  virtual std::string ProjectTitle() const = 0;
  // The project's results table; null when there is none.
  virtual results::ResultsTable* Results() = 0;
  // The context the project's search runs work with: the log the completion step's ERROR
  // lines go to, and the summary of the last run, which the completion step reads and
  // completes with its output.
  virtual RunContext& Run() = 0;
  // The record numbers (decimal text) of the Results pane's selected lines.
  virtual std::unordered_set<std::string> SelectedResultNumbers() const = 0;

  // /U: the unattended preferences (section "U") are in use; else the attended ones ("W").
  virtual bool Unattended() const = 0;
  // /E: the program closes when a run or a Write command is complete.
  virtual bool ExitWhenDone() const = 0;
  // True while the Results pane is loading.
  virtual bool IsLoadingResults() const = 0;
  // True once the main window has closed (or is closing): nothing more is started.
  virtual bool Closing() const = 0;

  // Search > All Subjects (Go), which ends with the completion step; false when it did not
  // come to its end (a search runs already, or no page can be fetched).
  virtual bool RunAllSubjects() = 0;
  // Asks the main window to close, as the user closing it would (the refusals apply).
  virtual void RequestClose() = 0;
  // Offers to show the log when a run wrote an error line to it.
  virtual void OfferErrorLog() = 0;
};
