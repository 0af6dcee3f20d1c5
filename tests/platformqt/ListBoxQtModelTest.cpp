// The Qt adapter of the list-box model under Qt's model tester, and the two-way
// selection between a list view and the list-box model.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>

#include "platform/qt/ListBoxQtModel.h"
#include "platform/qt/ListBoxSelectionSync.h"
#include "support/QtTestApp.h"

namespace {

using namespace platform;
using Mode = ListBoxModel::SelectionMode;

using testsupport::App;

// Rows come out in ascending order, so the result can be compared directly with GetSelItems.
std::vector<int> ViewSelection(const QListView& view) {
  std::vector<int> rows;
  for (int row = 0; row < view.model()->rowCount(); ++row)
    if (view.selectionModel()->isRowSelected(row, QModelIndex())) rows.push_back(row);
  return rows;
}

// The tester listens to the adapter's signals and aborts at the first inconsistency, so most of
// the checking happens inside the calls that change the list. One line exists before the adapter
// does, which covers starting on a list that is not empty.
TEST(ListBoxQtModel, PassesTheModelTesterThroughEveryKindOfChange) {
  App();
  ListBoxModel lines(true, Mode::kExtended);
  lines.AddString("before");
  qt::ListBoxQtModel adapter(lines);
  QAbstractItemModelTester tester(&adapter, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const char* text : {"m", "b", "z", "a", "B", "q"}) lines.AddString(text);
  lines.InsertString(0, "first");
  // An index of -1 appends at the end, even in a sorted list.
  lines.InsertString(-1, "last");
  lines.InsertString(4, "middle");
  lines.SetSel(true, 2);
  lines.DeleteString(0);
  lines.DeleteString(lines.GetCount() - 1);
  lines.DeleteString(3);
  // Ten lines were added and three deleted, so both sides must count seven.
  ASSERT_EQ(adapter.rowCount(), lines.GetCount());
  for (int row = 0; row < lines.GetCount(); ++row)
    EXPECT_EQ(adapter.data(adapter.index(row)).toString().toStdString(), lines.GetText(row));
  lines.ResetContent();
  EXPECT_EQ(adapter.rowCount(), 0);
  lines.AddString("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(adapter.data(adapter.index(0)).toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  // No data for the edit role.
  EXPECT_FALSE(adapter.data(adapter.index(0), Qt::EditRole).isValid());
}

TEST(ListBoxQtModel, UserClicksSetTheListBoxSelection) {
  App();
  ListBoxModel lines(true, Mode::kExtended);
  for (const char* text : {"a", "b", "c", "d"}) lines.AddString(text);
  QListView view;
  qt::ListBoxQtModel* adapter = AttachListModel(&view, lines);
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
  view.resize(200, 200);
  view.show();
  // Row positions are reliable only once the window is shown and laid out, and the clicks below
  // depend on them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view.
  auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                      view.visualRect(adapter->index(row)).center());
  };
  click(2, Qt::NoModifier);
  EXPECT_EQ(lines.GetSelItems(), std::vector<int>{2});
  click(0, Qt::ControlModifier);
  EXPECT_EQ(lines.GetSelItems(), (std::vector<int>{0, 2}));
  // The range runs from row 0, the last one clicked, to row 3 and takes in row 1, which was not
  // selected before.
  click(3, Qt::ShiftModifier);
  EXPECT_EQ(lines.GetSelItems(), (std::vector<int>{0, 1, 2, 3}));
  view.clearSelection();
  EXPECT_EQ(lines.GetSelCount(), 0);
  view.selectAll();
  EXPECT_EQ(lines.GetSelCount(), 4);

  ListBoxModel single(true, Mode::kSingle);
  for (const char* text : {"x", "y"}) single.AddString(text);
  QListView singleView;
  qt::ListBoxQtModel* singleAdapter = AttachListModel(&singleView, single);
  EXPECT_EQ(singleView.selectionMode(), QAbstractItemView::SingleSelection);
  // Goes through the selection model without a mouse, so this view need not be shown.
  singleView.selectionModel()->select(singleAdapter->index(1), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(single.GetCurSel(), 1);
  singleView.selectionModel()->clearSelection();
  EXPECT_EQ(single.GetCurSel(), kLbErr);
}

TEST(ListBoxQtModel, ProgramSelectionReachesTheView) {
  App();
  ListBoxModel lines(true, Mode::kExtended);
  for (const char* text : {"a", "b", "c", "d", "e"}) lines.AddString(text);
  QListView view;
  AttachListModel(&view, lines);
  for (int row : {1, 2, 4}) lines.SetSel(true, row);
  // Retries while events are processed, because the view may catch up only after SetSel has
  // returned.
  QTRY_COMPARE(ViewSelection(view), (std::vector<int>{1, 2, 4}));
  // A selected line removed and a line added before the others: both sides agree.
  lines.DeleteString(1);
  // Deleting row 1 leaves the selection at rows 1 and 3. "0" sorts to the top and moves them to 2
  // and 4, so the selection follows the lines and not the row numbers.
  lines.AddString("0");
  QCoreApplication::processEvents();
  EXPECT_EQ(lines.GetSelItems(), (std::vector<int>{2, 4}));
  EXPECT_EQ(ViewSelection(view), (std::vector<int>{2, 4}));
  // Row -1 stands for all lines.
  lines.SetSel(true, -1);
  // SyncNow brings the view up to date at once, without a turn of the event loop. The sync object
  // is found as a child of the view.
  view.findChild<qt::ListBoxSelectionSync*>()->SyncNow();
  EXPECT_EQ(ViewSelection(view).size(), 5u);
  lines.ResetContent();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.model()->rowCount(), 0);

  ListBoxModel single(true, Mode::kSingle);
  for (const char* text : {"x", "y", "z"}) single.AddString(text);
  QListView singleView;
  AttachListModel(&singleView, single);
  single.SetCurSel(2);
  QTRY_COMPARE(ViewSelection(singleView), std::vector<int>{2});
  // In single selection the current row moves along too, so keyboard moves start from the selected
  // line.
  EXPECT_EQ(singleView.currentIndex().row(), 2);
}

// Attaching must leave one working adapter, whether the model is the same or a new one.
TEST(ListBoxQtModel, AttachingAgainReplacesTheAdapter) {
  App();
  ListBoxModel first(false, Mode::kExtended);
  ListBoxModel second(false, Mode::kNone);
  first.AddString("one");
  second.AddString("two");
  QListView view;
  AttachListModel(&view, first);
  AttachListModel(&view, first);  // the same model again keeps it observed
  // Added after the second attach, so it reaches the view only if replacing the adapter did not
  // cut the link to the model.
  first.AddString("three");
  EXPECT_EQ(view.model()->rowCount(), 2);
  AttachListModel(&view, second);
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::NoSelection);
  second.AddString("four");
  EXPECT_EQ(view.model()->rowCount(), 2);
  // A leftover adapter or sync object would still be a child of the view and keep reacting to the
  // old model. This test runs no event loop itself before counting.
  EXPECT_EQ(view.findChildren<qt::ListBoxQtModel*>().size(), 1);
  EXPECT_EQ(view.findChildren<qt::ListBoxSelectionSync*>().size(), 1);
}

}  // namespace
