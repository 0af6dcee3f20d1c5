// One pane's lists and its select-all toggle.
#include "app/Pane.h"

namespace {

const char* NameOf(PaneKind kind) {
  switch (kind) {
    case PaneKind::kSubjects: return "Subjects";
    case PaneKind::kSearches: return "Searches";
    case PaneKind::kResults: return "Results";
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
  int position = m_list.AddString(text);
  if (position < 0) return position;
  if (m_kind != PaneKind::kSubjects) m_numbers.InsertString(position, number);
  if (m_kind == PaneKind::kResults) m_otherText.InsertString(position, other);
  return position;
}

void Pane::RemoveLine(int position) {
  if (position < 0 || position >= m_list.GetCount()) return;
  m_list.DeleteString(position);
  if (position < m_numbers.GetCount()) m_numbers.DeleteString(position);
  if (position < m_otherText.GetCount()) m_otherText.DeleteString(position);
}

void Pane::Clear() {
  m_list.ResetContent();
  m_numbers.ResetContent();
  m_otherText.ResetContent();
}

void Pane::FlipSelectAll() {
  m_bSelectAll = !m_bSelectAll;
  if (m_list.Mode() == platform::ListBoxModel::SelectionMode::kExtended) m_list.SetSel(m_bSelectAll, -1);
}
