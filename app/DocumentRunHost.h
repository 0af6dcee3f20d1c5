// The document as the completion step and the unattended run see it.
#pragma once

#include "unattended/RunHost.h"

class CIsDoc;

class DocumentRunHost : public RunHost {
 public:
  explicit DocumentRunHost(CIsDoc& doc) : m_doc(doc) {}

  bool ProjectOpen() const override;
  std::string ProjectPath() const override;
  std::string DataDir() const override;
  std::string ProjectTitle() const override;
  results::ResultsTable* Results() override;
  RunContext& Run() override;
  // The number text of every selected Results line.
  std::unordered_set<std::string> SelectedResultNumbers() const override;
  bool Unattended() const override;
  bool ExitWhenDone() const override;
  bool IsLoadingResults() const override;
  bool Closing() const override;
  // All Subjects; true when the run came to its end (its summary says so).
  bool RunAllSubjects() override;
  // Posts Exit to the main window (nothing in batch mode, which ends by itself).
  void RequestClose() override;
  void OfferErrorLog() override;

 private:
  CIsDoc& m_doc;
};
