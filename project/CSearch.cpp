// A search definition in memory, and the reads of its keys from the subject file.
#include "project/CSearch.h"

#include "platform/Profile.h"
#include "project/CSubject.h"

// Search keys are read from the subject file on demand; only the reject entries are held in
// memory, between LoadRejects and FreeRejects, and a search without a subject reads as empty.
CSearch::CSearch(CSubject* subject, int16_t number, std::string title)
    : m_pSubject(subject), m_szTitle(std::move(title)), m_nNumber(number) {}

CSearch::~CSearch() = default;

std::string SectionName(int number) { return std::to_string(number); }

std::string ReadSearchKey(const CSearch& search, const std::string& key, size_t maxLength) {
  if (!search.m_pSubject) return "";
  return platform::GetProfileString(search.m_pSubject->m_szFilePath, SectionName(search.m_nNumber), key, "",
                                    maxLength);
}

void LoadRejects(CSearch& search) {
  // Clearing first keeps a second load from appending to the first.
  FreeRejects(search);
  if (!search.m_pSubject) return;
  const std::string& file = search.m_pSubject->m_szFilePath;
  std::string section = SectionName(search.m_nNumber);
  // The bound keeps the count within int16_t.
  for (int n = 0; n < INT16_MAX; ++n) {
    // FIN is also the default, so a gap ends the list: with E0, E1 and E3 present, two entries
    // load.
    std::string entry = platform::GetProfileString(file, section, "E" + std::to_string(n), "FIN", kMaxReject);
    if (entry == "FIN") break;
    search.m_rejects.push_back(std::move(entry));
  }
  search.m_nRejects = static_cast<int16_t>(search.m_rejects.size());
}

void FreeRejects(CSearch& search) {
  search.m_rejects.clear();
  search.m_nRejects = 0;
}
