// What waits to be freed.
#include "platform/Disposal.h"

#include <deque>

namespace platform {

namespace {

std::deque<std::function<bool(size_t)>>& Waiting() {
  static std::deque<std::function<bool(size_t)>> waiting;
  return waiting;
}

}  // namespace

void DisposeLater(std::function<bool(size_t budget)> step) { Waiting().push_back(std::move(step)); }

bool DisposeSome(size_t budget) {
  std::deque<std::function<bool(size_t)>>& waiting = Waiting();
  while (!waiting.empty() && budget > 0) {
    const size_t slice = budget;
    budget = 0;
    if (waiting.front()(slice)) {
      waiting.pop_front();
      budget = slice / 2;  // what is left of the slice goes to the next
    }
  }
  return !waiting.empty();
}

bool DisposePending() { return !Waiting().empty(); }

}  // namespace platform
