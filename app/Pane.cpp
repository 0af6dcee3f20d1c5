// One pane's lists and its select-all toggle.
#include "app/Pane.h"

#include "platform/Utf8.h"

namespace {

// text with its ASCII letters in lower case, as the lists compare ignoring case, into out.
void FoldInto(std::string_view text, std::string& out) {
  // Assigning into the caller's string lets the member buffers keep their room from line to line
  // during a long load.
  out.assign(text);
  for (char& c : out) c = platform::FoldCase(c);
}

std::string Folded(std::string_view text) {
  std::string folded;
  FoldInto(text, folded);
  return folded;
}

const char* NameOf(PaneKind kind) {
  switch (kind) {
    case PaneKind::kSubjects:
      return "Subjects";
    case PaneKind::kSearches:
      return "Searches";
    case PaneKind::kResults:
      return "Results";
  }
  return "";
}

}  // namespace

// Only m_list may sort. The two hidden lists are created unsorted because their entries must stand
// at the position m_list chose, not at one of their own.
Pane::Pane(PaneKind kind)
    : m_kind(kind),
      m_name(NameOf(kind)),
      m_list(true, kind == PaneKind::kSubjects ? platform::ListBoxModel::SelectionMode::kSingle
                                               : platform::ListBoxModel::SelectionMode::kExtended),
      m_numbers(false),
      m_otherText(false) {}

// Leaves the folded text in buffer, where the later InsertAt takes it from. The place holds only
// until that index next changes.
app::PrefixIndex::Place Pane::PlaceIn(const app::PrefixIndex& index, const std::string& text,
                                      std::string& buffer) {
  FoldInto(text, buffer);
  return index.Find(buffer);
}

int Pane::AddLine(const std::string& text, const std::string& number, const std::string& other) {
  return AddPlacedLine(kSortedPlace, text, number, other, nullptr, nullptr);
}

int Pane::AppendLine(const std::string& text, const std::string& number, const std::string& other) {
  return AddPlacedLine(-1, text, number, other, nullptr, nullptr);
}

int Pane::AddLineUnlessDuplicate(const std::string& text, const std::string& number, const std::string& other,
                                 bool sorted) {
  // Both tests come before any insert, so a duplicate leaves every list and index untouched. The
  // test runs one way: with "Apple pie" held, "APPLE" folds to "apple", finds "apple pie" and is
  // refused; with "Apple" held, "Apple pie" is added. An empty text begins every entry, so it is
  // refused once the index holds a line.
  app::PrefixIndex::Place visible, otherPlace;
  if (m_bVisibleIndexed) {
    visible = PlaceIn(m_visibleIndex, text, m_foldedVisible);
    if (m_visibleIndex.BeginsAt(visible, m_foldedVisible)) return kDuplicateLine;
  }
  if (m_bOtherIndexed) {
    otherPlace = PlaceIn(m_otherIndex, other, m_foldedOther);
    if (m_otherIndex.BeginsAt(otherPlace, m_foldedOther)) return kDuplicateLine;
  }
  return AddPlacedLine(sorted ? kSortedPlace : -1, text, number, other,
                       m_bVisibleIndexed ? &visible : nullptr, m_bOtherIndexed ? &otherPlace : nullptr);
}

int Pane::AddPlacedLine(int at, const std::string& text, const std::string& number, const std::string& other,
                        const app::PrefixIndex::Place* visible, const app::PrefixIndex::Place* otherPlace) {
  const int position = at == kSortedPlace ? m_list.AddString(text) : m_list.InsertString(at, text);
  // A refused line returns before the hidden lists are touched, which keeps them in step with the
  // visible one.
  if (position < 0) return position;
  if (m_kind != PaneKind::kSubjects) m_numbers.InsertString(position, number);
  if (m_kind == PaneKind::kResults) {
    m_otherText.InsertString(position, other);
    // The place found by the lookup is where the entry goes: inserting there costs no
    // second search of the index.
    if (m_bVisibleIndexed) {
      // A place passed in belongs to the text already folded in m_foldedVisible; without one,
      // PlaceIn fills that buffer first. Either way the buffer matches the place.
      const app::PrefixIndex::Place at = visible ? *visible : PlaceIn(m_visibleIndex, text, m_foldedVisible);
      m_visibleIndex.InsertAt(at, m_foldedVisible);
    }
    if (m_bOtherIndexed) {
      const app::PrefixIndex::Place at =
          otherPlace ? *otherPlace : PlaceIn(m_otherIndex, other, m_foldedOther);
      m_otherIndex.InsertAt(at, m_foldedOther);
    }
  }
  return position;
}

namespace {

void RemoveFromIndex(app::PrefixIndex& index, const std::string& text) { (void)index.Remove(Folded(text)); }

bool AnyBeginsWith(const app::PrefixIndex& index, const std::string& prefix) {
  return index.AnyBeginsWith(Folded(prefix));
}

}  // namespace

void Pane::RemoveLine(int position) {
  if (position < 0 || position >= m_list.GetCount()) return;
  // The index entries go first, since their keys are read from the very lines that DeleteString is
  // about to remove.
  if (m_bVisibleIndexed) RemoveFromIndex(m_visibleIndex, m_list.GetText(position));
  if (m_bOtherIndexed) RemoveFromIndex(m_otherIndex, m_otherText.GetText(position));
  m_list.DeleteString(position);
  // The hidden lists can be shorter than m_list: the Subjects pane fills neither, and the Searches
  // pane only the numbers.
  if (position < m_numbers.GetCount()) m_numbers.DeleteString(position);
  if (position < m_otherText.GetCount()) m_otherText.DeleteString(position);
}

int Pane::ReplaceLine(int position, const std::string& text, const std::string& other, bool sorted) {
  if (position < 0 || position >= m_list.GetCount()) return platform::kLbErr;
  // Number, selection and caret are read before RemoveLine, which takes the line and its number
  // away.
  const std::string number = m_numbers.GetText(position);
  const bool selected = m_list.GetSel(position);
  const bool caret = m_list.GetCaretIndex() == position;
  RemoveLine(position);
  // Unsorted, the old position is still valid after the removal: the last of 5 lines stood at 4, 4
  // lines remain, and inserting at 4 puts it at the end again. No duplicate test is made here.
  const int now = AddPlacedLine(sorted ? kSortedPlace : position, text, number, other, nullptr, nullptr);
  if (now < 0) return now;
  if (selected) m_list.SetSel(true, now);
  if (caret) m_list.SetCaretIndex(now);
  return now;
}

void Pane::Clear() {
  m_list.ResetContent();
  m_numbers.ResetContent();
  m_otherText.ResetContent();
  // A few hundred blocks and chunks however many lines: no need to free them in slices.
  m_visibleIndex.Clear();
  m_otherIndex.Clear();
}

void Pane::KeepPrefixIndexes(bool visible, bool other) {
  // Only AddPlacedLine feeds the indexes, so lines already in the pane would be missing from one
  // switched on now. Emptying the pane keeps index and list equal.
  if ((visible && !m_bVisibleIndexed) || (other && !m_bOtherIndexed)) Clear();
  m_bVisibleIndexed = visible && m_kind == PaneKind::kResults;
  m_bOtherIndexed = other && m_kind == PaneKind::kResults;
  if (!m_bVisibleIndexed) m_visibleIndex.Clear();
  if (!m_bOtherIndexed) m_otherIndex.Clear();
}

bool Pane::AnyVisibleBeginsWith(const std::string& prefix) const {
  // An index that is switched off is kept empty, so this answer means something only while
  // KeepPrefixIndexes has it on.
  return AnyBeginsWith(m_visibleIndex, prefix);
}

bool Pane::AnyOtherBeginsWith(const std::string& prefix) const { return AnyBeginsWith(m_otherIndex, prefix); }

void Pane::FlipSelectAll() {
  // The toggle starts true, so the first flip deselects every line and the second selects them
  // all. In the single-selection Subjects pane only the flag changes.
  m_bSelectAll = !m_bSelectAll;
  if (m_list.Mode() == platform::ListBoxModel::SelectionMode::kExtended) m_list.SetSel(m_bSelectAll, -1);
}
