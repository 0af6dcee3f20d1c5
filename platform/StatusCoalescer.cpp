// Status-bar texts held back to a readable rate, the latest always delivered.
#include "platform/StatusCoalescer.h"

#include <utility>

namespace platform {

// Limits how often each pane's text changes. Offer either passes a text straight to DeliverNow or
// parks it in the pane's waiting slot, and Flush later sends what has come due. No timer runs
// here, so the caller has to call Flush, and NextDueIn tells it how long it can wait first.
// DeliverNow stamps the time and empties the slot before calling deliver, so the pane's state is
// already settled when the callback runs.
void StatusCoalescer::DeliverNow(StatusPane pane, PaneState& state, std::string text, std::int64_t nowMs,
                                 const Deliver& deliver) {
  state.deliveredAt = nowMs;
  state.waiting.reset();
  if (deliver) deliver(pane, text);
}

bool StatusCoalescer::Offer(StatusPane pane, const std::string& text, std::int64_t nowMs,
                            const Deliver& deliver) {
  // Kept for a Flush without a time, which stamps its deliveries with this one.
  m_lastNow = nowMs;
  PaneState& state = m_panes[static_cast<std::size_t>(pane)];
  const bool oldEnough = !state.deliveredAt || nowMs - *state.deliveredAt >= m_intervalMs;
  if (oldEnough) {  // anything waiting is older than this text, which replaces it
    DeliverNow(pane, state, text, nowMs, deliver);
    return true;
  }
  state.waiting = text;
  return false;
}

bool StatusCoalescer::Flush(const Deliver& deliver, std::optional<std::int64_t> nowMs) {
  bool stillWaiting = false;
  for (std::size_t i = 0; i < m_panes.size(); ++i) {
    PaneState& state = m_panes[i];
    if (!state.waiting) continue;
    const bool due = !nowMs || !state.deliveredAt || *nowMs - *state.deliveredAt >= m_intervalMs;
    if (!due) {
      stillWaiting = true;
      continue;
    }
    std::string text = std::move(*state.waiting);
    DeliverNow(static_cast<StatusPane>(i), state, std::move(text), nowMs.value_or(m_lastNow), deliver);
  }
  return stillWaiting;
}

bool StatusCoalescer::HasWaiting() const {
  for (const PaneState& state : m_panes) {
    if (state.waiting) return true;
  }
  return false;
}

std::optional<std::int64_t> StatusCoalescer::NextDueIn(std::int64_t nowMs) const {
  std::optional<std::int64_t> soonest;
  for (const PaneState& state : m_panes) {
    if (!state.waiting) continue;
    // With an interval of 100 and a delivery at 1000, a call at 1030 gives 70; at 1150 the -50 is
    // raised to 0.
    std::int64_t in = state.deliveredAt ? *state.deliveredAt + m_intervalMs - nowMs : 0;
    if (in < 0) in = 0;
    if (!soonest || in < *soonest) soonest = in;
  }
  return soonest;
}

}  // namespace platform
