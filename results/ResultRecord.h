// One result in memory: what moves between the results table, the Add/Edit URL dialog and
// the commands. The three times are taken from the clock when the record is made.
#pragma once

#include <cstdint>
#include <string>

class CSearch;

namespace results {

class ResultRecord {
 public:
  ResultRecord();
  virtual ~ResultRecord();

  // The subject's title: that of m_pSearch's subject when m_pSearch is set, else m_szSubject.
  std::string Subject() const;
  // The search's title: m_pSearch's when set, else m_szSearch.
  std::string Search() const;

  const std::string& LinkTitle() const { return m_szLinkTitle; }
  void SetLinkTitle(const std::string& title) { m_szLinkTitle = title; }
  const std::string& Url() const { return m_szUrl; }
  void SetUrl(const std::string& url) { m_szUrl = url; }
  int64_t FirstFound() const { return m_tFirstFound; }
  void SetFirstFound(int64_t t) { m_tFirstFound = t; }
  int64_t Modified() const { return m_tModified; }
  void SetModified(int64_t t) { m_tModified = t; }
  int64_t Tagged() const { return m_tTagged; }
  void SetTagged(int64_t t) { m_tTagged = t; }
  char Type() const { return m_cType; }
  void SetType(char c) { m_cType = c; }
  char Status() const { return m_cStatus; }
  void SetStatus(char c) { m_cStatus = c; }
  char Gather() const { return m_cGather; }
  void SetGather(char c) { m_cGather = c; }
  char Viewed() const { return m_cViewed; }
  void SetViewed(char c) { m_cViewed = c; }
  int32_t Crc() const { return m_lCrc; }
  void SetCrc(int32_t crc) { m_lCrc = crc; }

  CSearch* m_pSearch = nullptr;  // not owned; gives the subject and search titles when set
  std::string m_szSubject;       // at most 80 bytes as stored
  std::string m_szSearch;        // at most 80 bytes as stored
  std::string m_szLinkTitle;     // at most 80 bytes as stored
  std::string m_szUrl;           // at most 512 bytes in memory, 240 as stored
  int64_t m_tFirstFound;         // DATETIME
  int64_t m_tModified;           // MODIFIED
  int64_t m_tTagged;             // TAGGED
  char m_cType = 'N';            // TYPE: 'N' not monitored, 'D' monitored
  char m_cStatus = 'N';          // STAT: 'N' new, 'M' modified, 'O' old, 'R' rejected
  char m_cGather = 'N';          // GATHER
  char m_cViewed = 'N';          // VIEWED: 'Y' or 'N'
  int32_t m_lCrc = 0;            // CRC
};

}  // namespace results
