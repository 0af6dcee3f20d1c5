// The panes without widgets: parallel lists and the select-all toggle, and moving
// between panes through the document.
#include <gtest/gtest.h>

#include "app/CIsDoc.h"
#include "app/Commands.h"
#include "app/Pane.h"
#include "app/ProjectCommands.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

TEST(Pane, HiddenListsStayBesideTheirLines) {
  Pane results(PaneKind::kResults);
  // Added as 2, 1, 3 but numbered by sorted position: Alpha lands before beta, so the hidden texts
  // have to go in at their line's sorted place and not at the end.
  results.AddLine("beta", "2", "http://b/");
  results.AddLine("Alpha", "1", "http://a/");
  results.AddLine("gamma", "3", "http://c/");
  ASSERT_EQ(results.List().GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results.Numbers().GetText(i), std::to_string(i + 1));
  }
  EXPECT_EQ(results.OtherText().GetText(0), "http://a/");
  results.RemoveLine(1);
  EXPECT_EQ(results.List().GetText(1), "gamma");
  EXPECT_EQ(results.Numbers().GetText(1), "3");
  EXPECT_EQ(results.OtherText().GetText(1), "http://c/");
  EXPECT_EQ(results.Name(), "Results");
}

TEST(Pane, CaptionClicksClearThenSelectEverything) {
  testsupport::ScriptedInteraction ui;
  std::string dir = testsupport::MakeTempDir("panes");
  std::string project = testsupport::WriteProject(dir, "P", "P");
  // Written before the project is opened, since opening is what loads the subjects and fills the
  // Searches pane.
  testsupport::WriteSubjectFile(dir + "/P.DIR/A1.TPK", "A", {{1, "One"}, {2, "Two"}});
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, project), 1);
  Pane& searches = doc.SearchesPane();
  EXPECT_EQ(searches.List().GetSelCount(), 2);
  // The selection count runs 2, 0, 2: opening selects both searches, the first activation clears
  // them, and the second, finding nothing selected, selects them again.
  ActivatePane(doc, PaneKind::kSearches);
  EXPECT_EQ(searches.List().GetSelCount(), 0);
  EXPECT_EQ(doc.ActivePane(), PaneKind::kSearches);
  ActivatePane(doc, PaneKind::kSearches);
  EXPECT_EQ(searches.List().GetSelCount(), 2);
  ActivatePane(doc, PaneKind::kSubjects);  // the Subjects pane keeps its one selected line
  EXPECT_EQ(doc.SubjectsPane().List().GetCurSel(), 0);
  EXPECT_EQ(doc.ActivePane(), PaneKind::kSubjects);
}

}  // namespace
