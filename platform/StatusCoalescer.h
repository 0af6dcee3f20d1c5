// Holds back status-bar texts that change faster than anyone can read them (a text per
// link or per chunk), so that the window spends its time on the work and not on painting
// texts nobody sees. A pane gets a new text at once when its last one is at least the
// interval old (replacing any text that waited for it); a text that comes sooner waits,
// replacing any text already waiting for that pane, until Flush or a later text delivers
// it. The latest text of every pane therefore always arrives, and the final text of a step
// arrives at the latest when the caller next flushes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Interaction.h"

namespace platform {

class StatusCoalescer {
 public:
  using Deliver = std::function<void(StatusPane pane, const std::string& text)>;

  // intervalMs: the least time between two texts reaching one pane.
  explicit StatusCoalescer(int intervalMs) : m_intervalMs(intervalMs) {}

  // Offers text for pane at the time nowMs (any steady millisecond clock). Delivers it now
  // and returns true when the pane's last text is old enough; otherwise
  // keeps it as the pane's waiting text and returns false.
  bool Offer(StatusPane pane, const std::string& text, std::int64_t nowMs, const Deliver& deliver);

  // Delivers every waiting text whose pane has waited its interval at nowMs; with no time
  // given, every waiting text. Returns whether any text still waits.
  bool Flush(const Deliver& deliver, std::optional<std::int64_t> nowMs = std::nullopt);

  bool HasWaiting() const;
  // Milliseconds from nowMs until the earliest waiting text is due (0 when one is due now);
  // nothing when none waits.
  std::optional<std::int64_t> NextDueIn(std::int64_t nowMs) const;

  int IntervalMs() const { return m_intervalMs; }

 private:
  struct PaneState {
    std::optional<std::int64_t> deliveredAt;  // when the pane last got a text
    std::optional<std::string> waiting;       // the latest text held back
  };

  void DeliverNow(StatusPane pane, PaneState& state, std::string text, std::int64_t nowMs,
                  const Deliver& deliver);

  int m_intervalMs;
  std::array<PaneState, 4> m_panes;
  std::int64_t m_lastNow = 0;
};

}  // namespace platform
