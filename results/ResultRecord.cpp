// One result in memory.
#include "results/ResultRecord.h"

#include "platform/Clock.h"
#include "project/CSearch.h"
#include "project/CSubject.h"

namespace results {

// The clock is read once and copied, so the three times start equal. This relies on m_tFirstFound
// being declared before the other two.
ResultRecord::ResultRecord()
    : m_tFirstFound(platform::Now()), m_tModified(m_tFirstFound), m_tTagged(m_tFirstFound) {}

ResultRecord::~ResultRecord() = default;

std::string ResultRecord::Subject() const {
  // A search without a subject gives an empty title, not m_szSubject.
  if (m_pSearch) return m_pSearch->m_pSubject ? m_pSearch->m_pSubject->m_szTitle : std::string();
  return m_szSubject;
}

std::string ResultRecord::Search() const { return m_pSearch ? m_pSearch->m_szTitle : m_szSearch; }

}  // namespace results
