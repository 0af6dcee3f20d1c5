// The list-box model: lines kept in a treap ordered by position (an implicit treap),
// each node counting the lines and the selected lines below it, so that positional
// access, insertion, removal, sorted placement and selection queries cost O(log n).
// A hash index from text to nodes answers exact byte-for-byte lookups on any list.
#include "platform/ListBoxModel.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

#include "platform/Disposal.h"
#include "platform/Utf8.h"

namespace platform {

namespace {
constexpr int kNil = -1;
// The most lines that wait in the tail before they are linked into the tree.
constexpr size_t kTailMost = 4096;
}  // namespace

struct ListBoxModel::Impl {
  struct Node {
    std::string text;
    uint32_t priority = 0;
    int left = kNil, right = kNil, parent = kNil;
    int size = 1;      // lines in this subtree
    int selected = 0;  // selected lines in this subtree
    bool isSelected = false;
  };

  bool sorted;
  SelectionMode mode;
  int capacity;
  ListBoxObserver* observer = nullptr;
  int bulkDepth = 0;
  int caret = -1;  // kLbErr, or the caret line
  // Node storage; freed slots are reused. A deque, so that growing never moves the nodes
  // (a million-line list would stall on each doubling).
  std::deque<Node> nodes;
  std::vector<int> freeSlots;
  int root = kNil;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  // Hash of a line's text -> its node, for exact lookups (the texts are compared on a hit,
  // so the index holds no second copy of every text). Built by the first exact lookup and
  // kept up to date from then on, so lists nobody looks up by text never pay for it.
  std::unordered_multimap<size_t, int> byText;
  bool hashed = false;
  // Lines added at the end and not yet linked into the tree, in order: a pane filled in
  // order appends many lines before anyone looks at them, and linking them all at once
  // costs a step each instead of a walk down the tree each. Settle links them; everything
  // but the count and further appends settles first.
  std::vector<int> tail;

  void BuildHash() {
    byText.clear();
    byText.reserve(static_cast<size_t>(Count()));
    HashSubtree(root);
    hashed = true;
  }
  void HashSubtree(int t) {
    if (t == kNil) return;
    byText.emplace(HashOf(nodes[t].text), t);
    HashSubtree(nodes[t].left);
    HashSubtree(nodes[t].right);
  }

  static size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

  Impl(bool s, SelectionMode m, int c) : sorted(s), mode(m), capacity(c) {}

  uint32_t NextPriority() {
    // xorshift: a fixed sequence keeps the tree shape reproducible from run to run.
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<uint32_t>(seed >> 32);
  }

  int Size(int n) const { return n == kNil ? 0 : nodes[n].size; }
  int Selected(int n) const { return n == kNil ? 0 : nodes[n].selected; }
  int Count() const { return Size(root) + static_cast<int>(tail.size()); }

  void Update(int n) {
    Node& node = nodes[n];
    node.size = 1 + Size(node.left) + Size(node.right);
    node.selected = (node.isSelected ? 1 : 0) + Selected(node.left) + Selected(node.right);
    if (node.left != kNil) nodes[node.left].parent = n;
    if (node.right != kNil) nodes[node.right].parent = n;
  }

  // Splits t into the first k lines (*a) and the rest (*b).
  void Split(int t, int k, int* a, int* b) {
    if (t == kNil) {
      *a = *b = kNil;
      return;
    }
    if (Size(nodes[t].left) < k) {
      int rightA;
      Split(nodes[t].right, k - Size(nodes[t].left) - 1, &rightA, b);
      nodes[t].right = rightA;
      Update(t);
      *a = t;
    } else {
      int leftB;
      Split(nodes[t].left, k, a, &leftB);
      nodes[t].left = leftB;
      Update(t);
      *b = t;
    }
    if (*a != kNil) nodes[*a].parent = kNil;
    if (*b != kNil) nodes[*b].parent = kNil;
  }

  int Merge(int a, int b) {
    if (a == kNil) return b;
    if (b == kNil) return a;
    if (nodes[a].priority > nodes[b].priority) {
      nodes[a].right = Merge(nodes[a].right, b);
      Update(a);
      nodes[a].parent = kNil;
      return a;
    }
    nodes[b].left = Merge(a, nodes[b].left);
    Update(b);
    nodes[b].parent = kNil;
    return b;
  }

  // The node at position index (0 <= index < Count()).
  int NodeAt(int index) const {
    int t = root;
    while (t != kNil) {
      int leftSize = Size(nodes[t].left);
      if (index < leftSize) {
        t = nodes[t].left;
      } else if (index == leftSize) {
        return t;
      } else {
        index -= leftSize + 1;
        t = nodes[t].right;
      }
    }
    return kNil;
  }

  // The position of node n, walking up to the root.
  int IndexOf(int n) const {
    int index = Size(nodes[n].left);
    while (nodes[n].parent != kNil) {
      int p = nodes[n].parent;
      if (nodes[p].right == n) index += Size(nodes[p].left) + 1;
      n = p;
    }
    return index;
  }

  // Refreshes the counts from n up to the root after a flag of n changed.
  void UpdateUp(int n) {
    while (n != kNil) {
      Update(n);
      n = nodes[n].parent;
    }
  }

  // The first position whose line satisfies !before(text), given that before holds for
  // a prefix of the list and fails for the rest (a binary search down the tree).
  template <typename Before>
  int PartitionPoint(Before before) const {
    int t = root, base = 0, result = Count();
    while (t != kNil) {
      if (before(nodes[t].text)) {
        base += Size(nodes[t].left) + 1;
        t = nodes[t].right;
      } else {
        result = base + Size(nodes[t].left);
        t = nodes[t].left;
      }
    }
    return result;
  }

  int NewNode(std::string_view text) {
    int n;
    if (!freeSlots.empty()) {
      n = freeSlots.back();
      freeSlots.pop_back();
      nodes[n] = Node{};
    } else {
      n = static_cast<int>(nodes.size());
      nodes.emplace_back();
    }
    nodes[n].text = std::string(text);
    nodes[n].priority = NextPriority();
    return n;
  }

  int Insert(int index, std::string_view text) {
    // At the end of a list with no text lookups kept, the line waits in the tail.
    if (index == Count() && !hashed) {
      tail.push_back(NewNode(text));
      // Linked in bounded groups, so that no one call pays for a long run of appends.
      if (tail.size() >= kTailMost) Settle();
      return index;
    }
    Settle();
    const int n = NewNode(text);
    if (hashed) byText.emplace(HashOf(nodes[n].text), n);
    root = InsertAt(root, index, n);
    nodes[root].parent = kNil;
    return index;
  }

  // The text of the last line (Count() > 0).
  const std::string& LastText() const {
    return tail.empty() ? nodes[NodeAt(Count() - 1)].text : nodes[tail.back()].text;
  }

  // Links the tail into the tree: a treap of the tail built in one pass (each node pops
  // the nodes of lower priority off a stack and takes them as its left subtree), joined
  // to the tree by one merge.
  void Settle() {
    if (tail.empty()) return;
    std::vector<int> stack;
    for (int x : tail) {
      int last = kNil;
      while (!stack.empty() && nodes[stack.back()].priority < nodes[x].priority) {
        last = stack.back();
        stack.pop_back();
      }
      nodes[x].left = last;
      if (!stack.empty()) nodes[stack.back()].right = x;
      stack.push_back(x);
    }
    tail.clear();
    const int built = stack.front();
    UpdateSubtree(built);
    nodes[built].parent = kNil;
    root = Merge(root, built);
    nodes[root].parent = kNil;
  }
  void UpdateSubtree(int t) {
    if (t == kNil) return;
    UpdateSubtree(nodes[t].left);
    UpdateSubtree(nodes[t].right);
    Update(t);
  }

  // Puts node n at position index of subtree t: down the path to where n's priority
  // belongs, and there splits only the subtree below.
  int InsertAt(int t, int index, int n) {
    if (t == kNil) return n;
    if (nodes[n].priority > nodes[t].priority) {
      int a, b;
      Split(t, index, &a, &b);
      nodes[n].left = a;
      nodes[n].right = b;
      Update(n);
      return n;
    }
    int leftSize = Size(nodes[t].left);
    if (index <= leftSize)
      nodes[t].left = InsertAt(nodes[t].left, index, n);
    else
      nodes[t].right = InsertAt(nodes[t].right, index - leftSize - 1, n);
    Update(t);
    return t;
  }

  // Takes the node at position index out of subtree t (into *removed), merging its two
  // subtrees in its place.
  int RemoveAt(int t, int index, int* removed) {
    int leftSize = Size(nodes[t].left);
    if (index == leftSize) {
      *removed = t;
      return Merge(nodes[t].left, nodes[t].right);
    }
    if (index < leftSize)
      nodes[t].left = RemoveAt(nodes[t].left, index, removed);
    else
      nodes[t].right = RemoveAt(nodes[t].right, index - leftSize - 1, removed);
    Update(t);
    return t;
  }

  // Removes the line at index; returns whether it was selected.
  bool Remove(int index) {
    int mid = kNil;
    root = RemoveAt(root, index, &mid);
    if (root != kNil) nodes[root].parent = kNil;
    bool wasSelected = nodes[mid].isSelected;
    if (hashed) {
      auto range = byText.equal_range(HashOf(nodes[mid].text));
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == mid) {
          byText.erase(it);
          break;
        }
      }
    }
    nodes[mid].text.clear();
    nodes[mid].text.shrink_to_fit();
    freeSlots.push_back(mid);
    return wasSelected;
  }

  void Clear() {
    tail.clear();
    ClearInBackground(nodes);
    freeSlots.clear();
    ClearInBackground(byText);
    hashed = false;
    root = kNil;
  }

  // Sets one line's flag; true when it changed.
  bool SetFlag(int index, bool select) {
    int n = NodeAt(index);
    if (nodes[n].isSelected == select) return false;
    nodes[n].isSelected = select;
    UpdateUp(n);
    return true;
  }

  // Clears every flag: only the subtrees that hold selected lines are visited.
  bool ClearAll() { return SetAllIn(root, false); }
  bool SetAllIn(int t, bool select) {
    if (t == kNil) return false;
    if (!select && nodes[t].selected == 0) return false;
    if (select && nodes[t].selected == nodes[t].size) return false;
    SetAllIn(nodes[t].left, select);
    SetAllIn(nodes[t].right, select);
    nodes[t].isSelected = select;
    Update(t);
    return true;
  }

  // Visits the lines of subtree t (whose first line is at base) at positions in [first, end).
  void VisitRange(int t, int base, int first, int end,
                  const std::function<void(int, std::string_view)>& visit) const {
    while (t != kNil && base < end) {
      const int here = base + Size(nodes[t].left);
      if (first < here) VisitRange(nodes[t].left, base, first, end, visit);
      if (here >= end) return;
      if (here >= first) visit(here, nodes[t].text);
      base = here + 1;
      t = nodes[t].right;
    }
  }

  void CollectSelected(int t, int base, std::vector<int>* out) const {
    if (t == kNil || nodes[t].selected == 0) return;
    CollectSelected(nodes[t].left, base, out);
    int here = base + Size(nodes[t].left);
    if (nodes[t].isSelected) out->push_back(here);
    CollectSelected(nodes[t].right, here + 1, out);
  }

  int FirstSelected() const {
    int t = root, base = 0;
    while (t != kNil && nodes[t].selected > 0) {
      if (Selected(nodes[t].left) > 0) {
        t = nodes[t].left;
      } else if (nodes[t].isSelected) {
        return base + Size(nodes[t].left);
      } else {
        base += Size(nodes[t].left) + 1;
        t = nodes[t].right;
      }
    }
    return kLbErr;
  }

  // The first line after startAfter, wrapping round, whose text matches; on a sorted
  // list the matches form the range [first, last), found by two binary searches.
  template <typename Matches, typename Before>
  int Find(int startAfter, Matches matches, Before before) const {
    int count = Count();
    if (count == 0) return kLbErr;
    if (startAfter < -1 || startAfter >= count) startAfter = -1;
    if (sorted) {
      int first = PartitionPoint(before);
      if (first >= count || !matches(nodes[NodeAt(first)].text)) return kLbErr;
      // The matches are the lines from first on while they match.
      int next = startAfter + 1;
      if (next <= first || next >= count) return first;
      return matches(nodes[NodeAt(next)].text) ? next : first;
    }
    for (int i = 1; i <= count; ++i) {
      int index = (startAfter + i) % count;
      if (matches(nodes[NodeAt(index)].text)) return index;
    }
    return kLbErr;
  }

  void Notify(void (ListBoxObserver::*event)()) {
    if (observer) (observer->*event)();
  }
  void NotifyAt(void (ListBoxObserver::*event)(int), int index) {
    if (observer) (observer->*event)(index);
  }
};

ListBoxModel::ListBoxModel(bool sorted, SelectionMode mode, int capacity)
    : m_impl(std::make_unique<Impl>(sorted, mode, capacity)) {}

ListBoxModel::~ListBoxModel() = default;

bool ListBoxModel::IsSorted() const { return m_impl->sorted; }
ListBoxModel::SelectionMode ListBoxModel::Mode() const { return m_impl->mode; }
void ListBoxModel::SetCapacity(int capacity) { m_impl->capacity = capacity; }

int ListBoxModel::AddString(std::string_view text) {
  if (GetCount() >= m_impl->capacity) return kLbErrSpace;
  int index = GetCount();
  // Lines often come in order (a pane filled from an index): a line that sorts after the
  // last one goes to the end at the cost of one comparison.
  if (m_impl->sorted && index > 0 && CompareIgnoringCase(m_impl->LastText(), text) > 0) {
    m_impl->Settle();
    index = m_impl->PartitionPoint([&](const std::string& s) { return CompareIgnoringCase(s, text) <= 0; });
  }
  m_impl->Insert(index, text);
  if (m_impl->caret >= index) ++m_impl->caret;
  m_impl->NotifyAt(&ListBoxObserver::OnInserted, index);
  return index;
}

int ListBoxModel::InsertString(int index, std::string_view text) {
  int count = GetCount();
  if (index == -1) index = count;
  if (index < 0 || index > count) return kLbErr;
  if (count >= m_impl->capacity) return kLbErrSpace;
  m_impl->Insert(index, text);
  if (m_impl->caret >= index) ++m_impl->caret;
  m_impl->NotifyAt(&ListBoxObserver::OnInserted, index);
  return index;
}

int ListBoxModel::DeleteString(int index) {
  m_impl->Settle();
  if (index < 0 || index >= GetCount()) return kLbErr;
  bool wasSelected = m_impl->Remove(index);
  if (m_impl->caret == index)
    m_impl->caret = kLbErr;
  else if (m_impl->caret > index)
    --m_impl->caret;
  m_impl->NotifyAt(&ListBoxObserver::OnRemoved, index);
  if (wasSelected) m_impl->Notify(&ListBoxObserver::OnSelectionChanged);
  return GetCount();
}

void ListBoxModel::ResetContent() {
  m_impl->Clear();
  m_impl->caret = kLbErr;
  m_impl->Notify(&ListBoxObserver::OnReset);
}

int ListBoxModel::GetCount() const { return m_impl->Count(); }

std::string ListBoxModel::GetText(int index) const {
  m_impl->Settle();
  if (index < 0 || index >= GetCount()) return "";
  return m_impl->nodes[m_impl->NodeAt(index)].text;
}

void ListBoxModel::VisitTexts(int first, int count,
                              const std::function<void(int, std::string_view)>& visit) const {
  m_impl->Settle();
  if (first < 0) first = 0;
  const int end =
      static_cast<int>(std::min<int64_t>(GetCount(), static_cast<int64_t>(first) + std::max(count, 0)));
  if (first < end) m_impl->VisitRange(m_impl->root, 0, first, end, visit);
}

int ListBoxModel::FindString(int startAfter, std::string_view prefix) const {
  m_impl->Settle();
  return m_impl->Find(
      startAfter, [&](const std::string& s) { return StartsWithIgnoringCase(s, prefix); },
      [&](const std::string& s) { return CompareIgnoringCase(s, prefix) < 0; });
}

int ListBoxModel::FindStringExact(int startAfter, std::string_view text) const {
  m_impl->Settle();
  return m_impl->Find(
      startAfter, [&](const std::string& s) { return EqualsIgnoringCase(s, text); },
      [&](const std::string& s) { return CompareIgnoringCase(s, text) < 0; });
}

int ListBoxModel::FindExactText(std::string_view text) const {
  m_impl->Settle();
  if (!m_impl->hashed) m_impl->BuildHash();
  auto range = m_impl->byText.equal_range(Impl::HashOf(text));
  int best = kLbErr;
  for (auto it = range.first; it != range.second; ++it) {
    if (m_impl->nodes[it->second].text != text) continue;
    int index = m_impl->IndexOf(it->second);
    if (best == kLbErr || index < best) best = index;
  }
  return best;
}

int ListBoxModel::SetSel(bool select, int index) {
  m_impl->Settle();
  if (m_impl->mode != SelectionMode::kExtended) return kLbErr;
  bool changed;
  if (index == -1) {
    changed = m_impl->SetAllIn(m_impl->root, select);
  } else {
    if (index < 0 || index >= GetCount()) return kLbErr;
    changed = m_impl->SetFlag(index, select);
  }
  if (changed) m_impl->Notify(&ListBoxObserver::OnSelectionChanged);
  return 0;
}

bool ListBoxModel::GetSel(int index) const {
  m_impl->Settle();
  if (index < 0 || index >= GetCount()) return false;
  return m_impl->nodes[m_impl->NodeAt(index)].isSelected;
}

int ListBoxModel::GetSelCount() const {
  m_impl->Settle();
  return m_impl->Selected(m_impl->root);
}

std::vector<int> ListBoxModel::GetSelItems() const {
  m_impl->Settle();
  std::vector<int> items;
  items.reserve(static_cast<size_t>(GetSelCount()));
  m_impl->CollectSelected(m_impl->root, 0, &items);
  return items;
}

int ListBoxModel::SetCurSel(int index) {
  m_impl->Settle();
  if (m_impl->mode == SelectionMode::kNone) return kLbErr;
  bool inRange = index >= 0 && index < GetCount();
  m_impl->caret = inRange ? index : kLbErr;
  bool changed = false;
  if (!inRange) {
    changed = m_impl->ClearAll();
  } else if (!(GetSelCount() == 1 && GetSel(index))) {
    m_impl->ClearAll();
    m_impl->SetFlag(index, true);
    changed = true;
  }
  if (changed) m_impl->Notify(&ListBoxObserver::OnSelectionChanged);
  return inRange ? index : kLbErr;
}

int ListBoxModel::GetCurSel() const {
  m_impl->Settle();
  if (m_impl->mode == SelectionMode::kExtended && GetSel(m_impl->caret)) return m_impl->caret;
  return m_impl->FirstSelected();
}

void ListBoxModel::SetCaretIndex(int index) {
  m_impl->caret = index >= 0 && index < GetCount() ? index : kLbErr;
}

int ListBoxModel::GetCaretIndex() const { return m_impl->caret; }

void ListBoxModel::SetObserver(ListBoxObserver* observer) { m_impl->observer = observer; }

void ListBoxModel::BeginBulkChange() {
  if (m_impl->bulkDepth++ == 0 && m_impl->observer) m_impl->observer->OnBulkChange(true);
}

void ListBoxModel::EndBulkChange() {
  if (m_impl->bulkDepth > 0 && --m_impl->bulkDepth == 0 && m_impl->observer)
    m_impl->observer->OnBulkChange(false);
}

}  // namespace platform
