// The Subjects and Searches panes as the document's subjects fill them.
#include "app/SubjectPanes.h"

#include <cstdlib>
#include <memory>

#include "app/CIsDoc.h"
#include "app/LimitMessage.h"
#include "platform/Interaction.h"
#include "resources/StringTable.h"

CSubject* LoadSubject(CIsDoc& doc, const std::string& path) {
  if (path.empty()) platform::ShowMessage("Missing Single Search File", "Error");
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);

  int line = doc.SubjectsPane().AddLine(subject->m_szTitle);
  // A full pane brings only the message: the subject is still appended to m_subjects below, but
  // has no line to be selected by.
  if (line == platform::kLbErrSpace)
    ShowLimitExceeded(resources::kIdsTooManySubjects);
  else
    doc.SubjectsPane().List().SetCurSel(line);

  doc.m_subjects.push_back(std::move(subject));
  // The local pointer is empty after the move, so the address is taken from the list. It stays
  // valid as the list grows, because only the owning pointers move.
  return doc.m_subjects.back().get();
}

CSubject* SelectedSubject(CIsDoc& doc) {
  const platform::ListBoxModel& list = doc.SubjectsPane().List();
  int selected = list.GetCurSel();
  if (selected < 0) return nullptr;
  std::string title = list.GetText(selected);
  // Matched by title, not by line number, so of two subjects with the same title the first in
  // m_subjects is returned.
  for (const auto& subject : doc.m_subjects)
    if (subject->m_szTitle == title) return subject.get();
  return nullptr;
}

void ShowSearches(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  pane.Clear();
  // FindSearchLine relies on this to tell whose lines the pane holds.
  doc.m_pShownSubject = &subject;
  for (const auto& search : subject.m_searches) {
    int line = pane.AddLine(search->m_szTitle, std::to_string(search->m_nNumber));
    // Provisional: if "B" is added at 0 and "A" then goes in at 0, "B" is really at 1. The pass
    // below corrects it by search number.
    search->m_nPaneIndex = static_cast<int16_t>(line);
  }
  // Lines added later move earlier ones down: read the final positions back.
  for (int i = 0; i < pane.List().GetCount(); ++i) {
    int number = std::atoi(pane.Numbers().GetText(i).c_str());
    for (const auto& search : subject.m_searches)
      if (search->m_nNumber == number) search->m_nPaneIndex = static_cast<int16_t>(i);
  }
}

CSearch* SelectedSearch(CIsDoc& doc, CSubject& subject) {
  Pane& pane = doc.SearchesPane();
  int selected = pane.List().GetCurSel();
  if (selected < 0) return nullptr;
  // The pane must be showing this same subject, since the line's number and title are looked up
  // among its searches.
  return FindSearch(subject, std::atoi(pane.Numbers().GetText(selected).c_str()),
                    pane.List().GetText(selected));
}
