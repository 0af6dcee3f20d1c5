// One numbered search definition of a subject file, in memory: its title and number, its
// place in the Searches pane and, during a run of it, its reject entries. Every other key
// is read from the subject file each time it is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSubject;

class CSearch {
 public:
  CSearch(CSubject* subject, int16_t number, std::string title);
  virtual ~CSearch();

  CSubject* m_pSubject;                // the owning subject (not owned): the file to read keys from
  std::string m_szTitle;               // Title of its section, at most 79 bytes
  int16_t m_nNumber;                   // its section number
  int16_t m_nPaneIndex = -1;           // position of its line in the Searches pane; -1 until shown
  std::vector<std::string> m_rejects;  // reject entries, loaded for one run of the search
  int16_t m_nRejects = 0;              // their count
};

// Section of a search in its subject file: the number as decimal text.
std::string SectionName(int number);

// Reads key of the search's section with an empty default, at most maxLength bytes.
std::string ReadSearchKey(const CSearch& search, const std::string& key, size_t maxLength);

// Reads the reject entries E0, E1, ... until one is missing or reads "FIN".
void LoadRejects(CSearch& search);
// Drops them again.
void FreeRejects(CSearch& search);

// Maximum lengths of a search's keys, in bytes.
constexpr size_t kMaxTitle = 79;
constexpr size_t kMaxServer = 127;
constexpr size_t kMaxScheme = 19;
constexpr size_t kMaxType = 19;
constexpr size_t kMaxUrl = 254;
constexpr size_t kMaxPost = 2047;
constexpr size_t kMaxReject = 511;
constexpr size_t kMaxDll = 255;
constexpr size_t kMaxSource = 255;
