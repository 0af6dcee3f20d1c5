// One subject: a subject file (*.TPK) with its title and its search definitions, and the
// operations that add, find, show and delete subjects and searches. The subject file is the
// only store: every change is written to it at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Interaction.h"
#include "project/CSearch.h"

class CIsDoc;

// Search numbers a subject file may hold; sections above are never loaded.
constexpr int kMaxSearchNumber = 299;

class CSubject {
 public:
  CSubject();
  virtual ~CSubject();

  std::string m_szTitle;                             // Header/Title, at most 79 bytes
  std::string m_szFilePath;                          // full path of the subject file
  int16_t m_nSectionCounter = 1;                     // highest search number in use or reserved
  long m_lLastSearch = 0;                            // Header/LastSearch; kept, not used
  std::vector<std::unique_ptr<CSearch>> m_searches;  // file order, new ones appended

  // The next free search number for a new search: the counter plus one, or, once that
  // passes the highest loadable number, the lowest number below it whose section is free.
  // 0 when every number is taken.
  int16_t NextSearchNumber() const;
};

// Makes a subject from its file, shows its title in the Subjects pane (selected) and
// appends it to doc.m_subjects. Returns the subject (owned by the document).
CSubject* LoadSubject(CIsDoc& doc, const std::string& path);

// Makes a new subject file for title in the data directory and loads it; nullptr (after
// the "Overflow" message) when no file name is free.
CSubject* AddSubject(CIsDoc& doc, const std::string& title);

// The file name for a new subject titled title in dataDir, or "" when all 33 are taken.
std::string NewSubjectFilePath(const std::string& dataDir, const std::string& title);

// Deletes the subject, its searches, their results and its file; asks first when ask is
// set. Returns 1 when it was deleted, 0 when the user said No.
int16_t DeleteSubject(CIsDoc& doc, CSubject* subject, bool ask);

// The subject whose title is selected in the Subjects pane; nullptr when none.
CSubject* SelectedSubject(CIsDoc& doc);

// Fills the Searches pane with the subject's searches.
void ShowSearches(CIsDoc& doc, CSubject& subject);

// Appends the search of an existing section and sets the section counter to number.
CSearch* LoadSearch(CSubject& subject, int16_t number);

// The search titled title, created (with Source = source and no Server) when missing.
CSearch* AddNamedSearch(CIsDoc& doc, CSubject& subject, const std::string& title, const std::string& source);

// The first search of the subject whose title equals title exactly; nullptr when none.
CSearch* FindSearchByTitle(CSubject& subject, const std::string& title);

// The search whose line is selected (the caret line) in the Searches pane; nullptr when none.
CSearch* SelectedSearch(CIsDoc& doc, CSubject& subject);

// Deletes one search: its results, its section and its pane line. Asks first when ask is
// set; returns the answer (kAnswerYes when not asked). The caller removes it from its
// subject's list.
platform::Answer DeleteSearch(CIsDoc& doc, CSearch& search, bool ask);

// Deletes every search selected in the Searches pane, asking for each.
void DeleteSelectedSearches(CIsDoc& doc, CSubject& subject);

// Opens the module's dialog for the search, or shows where it came from.
void EditSearch(CIsDoc& doc, CSearch& search);
