// Freeing a large container without holding up the window: a million lines take the
// better part of a second to free, so a container that large is handed to a thread of its
// own, which frees it while the program goes on. What is handed over must be owned by
// nothing else (its elements no longer reachable from the program).
#pragma once

#include <thread>
#include <utility>

namespace platform {

// Empties container (it is left empty and usable at once); frees the old elements on a
// thread of its own when there are more than `bulk` of them, here otherwise.
template <class Container>
void ClearInBackground(Container& container, size_t bulk = 50000) {
  if (container.size() <= bulk) {
    container.clear();
    return;
  }
  Container old;
  old.swap(container);
  try {
    std::thread([old = std::move(old)]() mutable { Container().swap(old); }).detach();
  } catch (...) {
    // No thread to be had: freed here after all.
  }
}

}  // namespace platform
