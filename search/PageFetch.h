// The fetch whose response the HTTP client is streaming into a page file: when it must end,
// how many bytes it may have, and the received bytes on their way to the file. The client
// keeps one in each run context (search/RunContext.h), so the fetches of two runs never
// share their bounds or their bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

class PageFetch {
 public:
  using Clock = std::chrono::steady_clock;

  // Begins the fetch into pageFile (open for writing, above 0): from now it may last the
  // settings file's [Network] MaxFetchSeconds and receive [Network] MaxPageBytes, both read
  // now.
  void Begin(int pageFile);

  // True when pageFile is the file of the fetch begun last and not yet closed: only that
  // one is bounded.
  bool Bounded(int pageFile) const { return pageFile > 0 && pageFile == m_bounded; }
  // When the bounded fetch must end.
  Clock::time_point Deadline() const { return m_deadline; }
  // Counts size more received bytes of the bounded fetch; false once it has more than it
  // may.
  bool Count(long long size) { return (m_bytes += size) <= m_maxBytes; }

  // Appends to pageFile. Chunks are small, so they are gathered and written in larger
  // pieces; the buffer belongs to one page file at a time, and another one's bytes write
  // out what it held first. False when a write failed.
  bool Append(int pageFile, const char* data, size_t size);
  // Writes what is still gathered for pageFile, closes it and sets it to 0. False when the
  // last write failed; Unwritten then holds the bytes that write had.
  bool Close(int& pageFile);
  size_t Unwritten() const { return m_unwritten; }

 private:
  bool Flush();

  int m_bounded = 0;  // the page file of the fetch begun last, 0 once it is closed
  Clock::time_point m_deadline;
  long long m_bytes = 0;  // received since Begin
  long long m_maxBytes = 0;

  int m_buffered = 0;  // the page file that m_pending is for
  std::vector<char> m_pending;
  size_t m_unwritten = 0;  // the bytes of the last failed write
};
