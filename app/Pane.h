// One pane of the main window without its widgets: its name, its visible list and the
// hidden lists kept beside it, and the select-all toggle. The Qt pane (CIsView) shows it.
#pragma once

#include <string>

#include "app/PrefixIndex.h"
#include "platform/ListBoxModel.h"

enum class PaneKind { kSubjects = 0, kSearches = 1, kResults = 2 };

class Pane {
 public:
  explicit Pane(PaneKind kind);

  PaneKind Kind() const { return m_kind; }
  // "Subjects", "Searches" or "Results".
  const std::string& Name() const { return m_name; }

  // The list the user sees: sorted; single selection in the Subjects pane, extended in the
  // others. The number list (Searches, Results) and the other-text list (Results) hold one
  // entry per visible line at the same position.
  platform::ListBoxModel& List() { return m_list; }
  platform::ListBoxModel& Numbers() { return m_numbers; }
  platform::ListBoxModel& OtherText() { return m_otherText; }
  const platform::ListBoxModel& List() const { return m_list; }
  const platform::ListBoxModel& Numbers() const { return m_numbers; }
  const platform::ListBoxModel& OtherText() const { return m_otherText; }

  // Adds a visible line at its sorted place and the hidden entries at the same position.
  // Returns the position, or platform::kLbErrSpace when the list is full.
  int AddLine(const std::string& text, const std::string& number = "", const std::string& other = "");
  // As AddLine, but at the end of the list, not sorted.
  int AppendLine(const std::string& text, const std::string& number = "", const std::string& other = "");
  // As AddLine (sorted) or AppendLine, unless a kept prefix index already holds a line whose
  // visible text (or other text) begins with this line's, ignoring case: then nothing is
  // added and kDuplicateLine comes back. The one lookup in each index serves both the test
  // and the insert, which is what a load of many lines spends its time on.
  int AddLineUnlessDuplicate(const std::string& text, const std::string& number, const std::string& other,
                             bool sorted);
  static constexpr int kDuplicateLine = -100;
  // Removes the line at position from all lists.
  void RemoveLine(int position);
  // Gives the line at position new texts, keeping its number: it moves to its sorted place
  // (sorted) or stays where it stood, and its selection and the caret go with it. Returns
  // its position now, or a negative list error (the line is then gone).
  int ReplaceLine(int position, const std::string& text, const std::string& other, bool sorted);
  // Empties all lists.
  void Clear();

  // Whether some line's visible text (or its other text) begins with prefix, ignoring
  // case. A lookup in a sorted index of the lines, never a scan of them, whatever order
  // the visible list is in. Each index is kept only while switched on (it costs a copy of
  // every line); switching one on empties the pane.
  void KeepPrefixIndexes(bool visible, bool other);
  bool AnyVisibleBeginsWith(const std::string& prefix) const;
  bool AnyOtherBeginsWith(const std::string& prefix) const;

  // The select-all toggle: starts true, flipped by a click on the caption strip.
  bool SelectAllToggle() const { return m_bSelectAll; }
  // Flips the toggle and sets every line's selection to its new value (extended lists).
  void FlipSelectAll();

 private:
  // text folded into buffer, and its place in index.
  static app::PrefixIndex::Place PlaceIn(const app::PrefixIndex& index, const std::string& text,
                                         std::string& buffer);
  // Adds the line at position at: kSortedPlace, -1 the end, or a position. visible and
  // otherPlace, when given, are the places of m_foldedVisible and m_foldedOther in the
  // indexes (else they are found here).
  static constexpr int kSortedPlace = -2;
  int AddPlacedLine(int at, const std::string& text, const std::string& number, const std::string& other,
                    const app::PrefixIndex::Place* visible, const app::PrefixIndex::Place* otherPlace);

  PaneKind m_kind;
  std::string m_name;
  platform::ListBoxModel m_list;
  platform::ListBoxModel m_numbers;
  platform::ListBoxModel m_otherText;
  // The visible and other texts of the Results pane, folded to lower case and in byte
  // order, for the prefix tests: a text that begins with a prefix ignoring case is, folded,
  // the first one not before the folded prefix, or none is.
  app::PrefixIndex m_visibleIndex;
  app::PrefixIndex m_otherIndex;
  std::string m_foldedVisible, m_foldedOther;  // the texts of the line being added, folded
  bool m_bVisibleIndexed = false;
  bool m_bOtherIndexed = false;
  bool m_bSelectAll = true;
};
