// Freeing a large container without holding up the window: a million lines take the
// better part of a second to free. A container that large is moved aside and freed a slice
// at a time each time window messages are dispatched (and, in the window, while it is
// idle), on the program's own thread, so no other thread fights it for the allocator.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// Keeps step, which frees at most `budget` elements of what it holds and returns true once
// it holds nothing, until it is done. DisposeSome runs the steps.
void DisposeLater(std::function<bool(size_t budget)> step);
// Frees about budget elements of what waits; true when something still waits afterwards.
bool DisposeSome(size_t budget);
// True when something waits to be freed.
bool DisposePending();

// Empties container (it is left empty and usable at once); the old elements are freed
// later, a slice at a time, when there are more than `bulk` of them, here otherwise.
template <class Container>
void ClearInBackground(Container& container, size_t bulk = 50000) {
  if (container.size() <= bulk) {
    container.clear();
    return;
  }
  auto old = std::make_shared<Container>();
  old->swap(container);
  DisposeLater([old](size_t budget) {
    for (; budget > 0 && !old->empty(); --budget) {
      if constexpr (requires { old->pop_back(); })
        old->pop_back();
      else
        old->erase(old->begin());
    }
    return old->empty();
  });
}

}  // namespace platform
