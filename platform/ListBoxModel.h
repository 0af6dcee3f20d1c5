// The list-box model behind every pane: the lines of one list with the semantics of the
// original platform's list box, which the program's logic relies on. Qt views show it
// (platform/qt), tests read it directly.
//
// Every operation that finds or changes a line by position or by sorted place costs
// O(log n) or O(log^2 n) in the number of lines, so that panes of a million lines fill
// in n log n time: the lines are kept in a balanced tree counted by position, never in
// one flat array that shifts on every insert.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kLbErr = -1;       // no such line, nothing found
constexpr int kLbErrSpace = -2;  // the list has no room left for another line

// Told of every change, after it happened; the Qt adapter turns these into model signals.
class ListBoxObserver {
 public:
  virtual ~ListBoxObserver() = default;
  virtual void OnReset() = 0;              // all lines removed (or many changed at once)
  virtual void OnInserted(int index) = 0;  // a line now stands at index
  virtual void OnRemoved(int index) = 0;   // the line that stood at index is gone
  virtual void OnSelectionChanged() = 0;   // any selection flag changed
  // Many changes are coming (begun) or have come (not begun): an observer may gather the
  // changes in between and show them at once.
  virtual void OnBulkChange(bool /*begun*/) {}
};

class ListBoxModel {
 public:
  enum class SelectionMode {
    kSingle,    // at most one selected line (the Subjects pane)
    kExtended,  // any set of lines, chosen with Shift and Ctrl (Searches, Results)
    kNone,      // hidden lists: no selection
  };

  // sorted: AddString puts a line at its place in case-insensitive order.
  // capacity: the most lines the list takes; further adds answer kLbErrSpace.
  explicit ListBoxModel(bool sorted, SelectionMode mode = SelectionMode::kNone, int capacity = 1 << 30);
  ~ListBoxModel();
  ListBoxModel(const ListBoxModel&) = delete;
  ListBoxModel& operator=(const ListBoxModel&) = delete;

  bool IsSorted() const;
  SelectionMode Mode() const;
  void SetCapacity(int capacity);

  // Sorted list: inserts text before the first line that compares greater ignoring case
  // (so after its equals); unsorted: appends. Returns the line's index, or kLbErrSpace.
  int AddString(std::string_view text);

  // Inserts text at index without sorting (index -1 or the count: at the end).
  // Returns the index, kLbErr for an index out of range, or kLbErrSpace.
  int InsertString(int index, std::string_view text);

  // Removes the line at index. Returns the number of lines left, or kLbErr.
  int DeleteString(int index);

  // Removes every line.
  void ResetContent();

  int GetCount() const;

  // The text of the line at index; "" when index is out of range.
  std::string GetText(int index) const;
  // Calls visit(position, text) for the lines from first on, count of them at most, in
  // order: one walk of the lines instead of a look-up each.
  void VisitTexts(int first, int count, const std::function<void(int, std::string_view)>& visit) const;

  // The first line after startAfter (-1: from the top), wrapping round to the top, whose
  // text begins with prefix, ignoring case. kLbErr when there is none. On a sorted list
  // this is a binary search, never a scan of every line.
  int FindString(int startAfter, std::string_view prefix) const;

  // As FindString, but the whole text must equal text, ignoring case.
  int FindStringExact(int startAfter, std::string_view text) const;

  // The first line (from the top) whose text equals text byte for byte; kLbErr if none.
  int FindExactText(std::string_view text) const;

  // Selection. SetSel(select, -1) selects or clears every line (extended lists).
  // Returns kLbErr for an index out of range or a list without that mode.
  int SetSel(bool select, int index);
  bool GetSel(int index) const;
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;

  // Single-selection lists: selects index (-1 clears). Extended lists: selects only index.
  // Returns kLbErr when index is out of range (the selection is then cleared).
  int SetCurSel(int index);
  // The selected line of a single-selection list (kLbErr when none); for an extended
  // list the caret line when it is selected, else the first selected line, or kLbErr.
  int GetCurSel() const;

  // The caret: the line the user last moved to (the focus rectangle), kLbErr when none. It
  // follows its line as lines are added and removed above it, and goes with its line.
  // SetCurSel moves it too.
  void SetCaretIndex(int index);
  int GetCaretIndex() const;

  // At most one observer; nullptr removes it. The model does not own it.
  void SetObserver(ListBoxObserver* observer);

  // Marks a run of many changes (a pane being filled), for the observer; they nest, and
  // change nothing of what the model answers.
  void BeginBulkChange();
  void EndBulkChange();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
