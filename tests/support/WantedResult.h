// A result as a test wants it in a results table: the four identity texts, its codes and
// the time it was last found.
#pragma once

#include <cstdint>
#include <string>

#include "results/ResultRecord.h"

namespace testsupport {

struct WantedResult {
  std::string subject, search, title, url;
  char stat = 'N';
  char type = 'N';
  char viewed = 'N';
  int64_t tagged = 0;  // 0: the clock's time
};

inline results::ResultRecord Record(const WantedResult& wanted) {
  results::ResultRecord r;
  r.m_szSubject = wanted.subject;
  r.m_szSearch = wanted.search;
  r.SetLinkTitle(wanted.title);
  r.SetUrl(wanted.url);
  r.SetStatus(wanted.stat);
  r.SetType(wanted.type);
  r.SetViewed(wanted.viewed);
  if (wanted.tagged) r.SetTagged(wanted.tagged);
  return r;
}

}  // namespace testsupport
