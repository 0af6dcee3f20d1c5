// The document as the completion step and the unattended run see it.
#pragma once

#include "app/LogCommands.h"
#include "unattended/RunHost.h"

class CIsDoc;

class DocumentRunHost : public RunHost {
 public:
  explicit DocumentRunHost(CIsDoc& doc) : m_doc(doc) {}
  void OfferErrorLog() override { (void)::OfferErrorLog(m_doc); }

 private:
  CIsDoc& m_doc;
};
