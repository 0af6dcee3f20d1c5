// One subject: a subject file (*.TPK) with its title and its search definitions, read from
// and written to the file. The subject file is the only store: every change is written to
// it at once. What the panes show of subjects and searches is the business of the program
// above (app/SubjectCommands.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/CSearch.h"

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

  // The number for a new search: the first free number above the counter, or, when none
  // is left up to the highest loadable number, the lowest free number below it. A number is
  // free when no search of the list has it and its section holds no title, so a new search
  // never lands on an existing one however the counter moved. 0 when every number is taken.
  int16_t NextSearchNumber() const;
};

// Reads a subject from its file: the title (default "None"), LastSearch and every search
// numbered 1 to 299 whose section has a Title, in number order; the section counter is
// the highest number loaded. A missing or unreadable file gives a subject with no
// searches. path empty: a subject with no file (its title "None").
std::unique_ptr<CSubject> ReadSubjectFile(const std::string& path);

// The file name for a new subject titled title in dataDir, or "" when all 33 are taken.
std::string NewSubjectFilePath(const std::string& dataDir, const std::string& title);

// Writes a new subject file at path with the Header title; false when it cannot be written.
bool WriteSubjectFile(const std::string& path, const std::string& title);

// Appends the search of an existing section and sets the section counter to number.
CSearch* LoadSearch(CSubject& subject, int16_t number);

// A new search titled title in the next free section (Title, Source = source, no Server),
// appended to the subject's list. nullptr when every number is taken (nothing written).
CSearch* CreateNamedSearch(CSubject& subject, const std::string& title, const std::string& source);

// The first search of the subject whose title equals title exactly; nullptr when none.
CSearch* FindSearchByTitle(CSubject& subject, const std::string& title);
// The search with this number and title; nullptr when none.
CSearch* FindSearch(CSubject& subject, int number, const std::string& title);

// Removes the search's section from its subject file (the search stays in the list).
void RemoveSearchSection(const CSearch& search);
