// libxml2 reports some failures (of a document's encoding, of its input) outside any
// parser, through handlers for the whole thread, which would print them on standard
// error. While a LibxmlErrorScope lives they go to the given handlers instead (nullptr:
// dropped), and the ones before are put back as it ends, however it ends.
#pragma once

#include <libxml/xmlerror.h>

class LibxmlErrorScope {
 public:
  LibxmlErrorScope(void* context, xmlGenericErrorFunc generic, xmlStructuredErrorFunc structured = nullptr)
      : m_generic(xmlGenericError),
        m_genericContext(xmlGenericErrorContext),
        m_structured(xmlStructuredError),
        m_structuredContext(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(context, generic ? generic : &Drop);
    xmlSetStructuredErrorFunc(context, structured);
  }
  ~LibxmlErrorScope() {
    xmlSetGenericErrorFunc(m_genericContext, m_generic);
    xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
  }
  LibxmlErrorScope(const LibxmlErrorScope&) = delete;
  LibxmlErrorScope& operator=(const LibxmlErrorScope&) = delete;

 private:
  static void Drop(void*, const char*, ...) {}

  xmlGenericErrorFunc m_generic;
  void* m_genericContext;
  xmlStructuredErrorFunc m_structured;
  void* m_structuredContext;
};
