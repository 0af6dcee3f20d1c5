// One pane's lists and its select-all toggle.
#include "app/Pane.h"

#include "platform/Disposal.h"
#include "platform/Utf8.h"

namespace {

// text with its ASCII letters in lower case, as the lists compare ignoring case.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = platform::FoldCase(c);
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

Pane::Pane(PaneKind kind)
    : m_kind(kind),
      m_name(NameOf(kind)),
      m_list(true, kind == PaneKind::kSubjects ? platform::ListBoxModel::SelectionMode::kSingle
                                               : platform::ListBoxModel::SelectionMode::kExtended),
      m_numbers(false),
      m_otherText(false) {}

int Pane::AddLine(const std::string& text, const std::string& number, const std::string& other) {
  return PlaceLine(m_list.AddString(text), text, number, other);
}

int Pane::AppendLine(const std::string& text, const std::string& number, const std::string& other) {
  return PlaceLine(m_list.InsertString(-1, text), text, number, other);
}

int Pane::PlaceLine(int position, const std::string& text, const std::string& number,
                    const std::string& other) {
  if (position < 0) return position;
  if (m_kind != PaneKind::kSubjects) m_numbers.InsertString(position, number);
  if (m_kind == PaneKind::kResults) {
    m_otherText.InsertString(position, other);
    if (m_bVisibleIndexed) m_visibleIndex.insert(Folded(text));
    if (m_bOtherIndexed) m_otherIndex.insert(Folded(other));
  }
  return position;
}

namespace {

void RemoveFromIndex(std::multiset<std::string>& index, const std::string& text) {
  auto found = index.find(Folded(text));
  if (found != index.end()) index.erase(found);
}

bool AnyBeginsWith(const std::multiset<std::string>& index, const std::string& prefix) {
  const std::string folded = Folded(prefix);
  auto at = index.lower_bound(folded);
  return at != index.end() && at->compare(0, folded.size(), folded) == 0;
}

}  // namespace

void Pane::RemoveLine(int position) {
  if (position < 0 || position >= m_list.GetCount()) return;
  if (m_bVisibleIndexed) RemoveFromIndex(m_visibleIndex, m_list.GetText(position));
  if (m_bOtherIndexed) RemoveFromIndex(m_otherIndex, m_otherText.GetText(position));
  m_list.DeleteString(position);
  if (position < m_numbers.GetCount()) m_numbers.DeleteString(position);
  if (position < m_otherText.GetCount()) m_otherText.DeleteString(position);
}

void Pane::Clear() {
  m_list.ResetContent();
  m_numbers.ResetContent();
  m_otherText.ResetContent();
  platform::ClearInBackground(m_visibleIndex);
  platform::ClearInBackground(m_otherIndex);
}

void Pane::KeepPrefixIndexes(bool visible, bool other) {
  if ((visible && !m_bVisibleIndexed) || (other && !m_bOtherIndexed)) Clear();
  m_bVisibleIndexed = visible && m_kind == PaneKind::kResults;
  m_bOtherIndexed = other && m_kind == PaneKind::kResults;
  if (!m_bVisibleIndexed) m_visibleIndex.clear();
  if (!m_bOtherIndexed) m_otherIndex.clear();
}

bool Pane::AnyVisibleBeginsWith(const std::string& prefix) const {
  return AnyBeginsWith(m_visibleIndex, prefix);
}

bool Pane::AnyOtherBeginsWith(const std::string& prefix) const { return AnyBeginsWith(m_otherIndex, prefix); }

void Pane::FlipSelectAll() {
  m_bSelectAll = !m_bSelectAll;
  if (m_list.Mode() == platform::ListBoxModel::SelectionMode::kExtended) m_list.SetSel(m_bSelectAll, -1);
}
