// The list-box model: the list-box semantics the panes rely on, checked case by case
// and against a plain vector model under random operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/ListBoxModel.h"
#include "platform/Utf8.h"

namespace {

using namespace platform;
using Mode = ListBoxModel::SelectionMode;

// Reads the list through its public calls, so whole contents can be compared in index order.
std::vector<std::string> Lines(const ListBoxModel& model) {
  std::vector<std::string> lines;
  for (int i = 0; i < model.GetCount(); ++i) lines.push_back(model.GetText(i));
  return lines;
}

TEST(ListBoxModel, SortedAddGoesAfterItsEquals) {
  ListBoxModel model(true);
  std::vector<int> indexes;
  for (const char* text : {"b", "A", "a", "B", "a", "_x", ""}) indexes.push_back(model.AddString(text));
  // Each index is the place at the time of adding. The second "a" finds A, a, b, B and lands at 2,
  // after both its equals; "_x" goes before the letters, and the empty text before everything.
  EXPECT_EQ(indexes, (std::vector<int>{0, 0, 1, 3, 2, 0, 0}));
  EXPECT_EQ(Lines(model), (std::vector<std::string>{"", "_x", "A", "a", "a", "b", "B"}));
  // Inserting at a position never sorts, on a sorted list too.
  EXPECT_EQ(model.InsertString(1, "zzz"), 1);
  // -1 means the end: eight lines are present, so the new one gets index 8.
  EXPECT_EQ(model.InsertString(-1, "0"), 8);
  EXPECT_EQ(model.InsertString(model.GetCount(), "end"), 9);
  // The list now holds ten lines, so 10 would still be a valid place and 11 is the first that is
  // not.
  EXPECT_EQ(model.InsertString(11, "x"), kLbErr);
  EXPECT_EQ(model.InsertString(-2, "x"), kLbErr);
  EXPECT_EQ(model.GetText(1), "zzz");
  // An index out of range reads as an empty text, the same as a line that is empty, so callers
  // cannot tell the two apart by the text.
  EXPECT_EQ(model.GetText(99), "");
  EXPECT_EQ(model.GetText(-1), "");
}

TEST(ListBoxModel, UnsortedAddAppendsAndCapacityHolds) {
  ListBoxModel model(false, Mode::kNone, 3);
  EXPECT_EQ(model.AddString("c"), 0);
  EXPECT_EQ(model.AddString("a"), 1);
  EXPECT_EQ(model.InsertString(0, "b"), 0);
  // A full list refuses the line with a code of its own, and its contents stay as they were.
  EXPECT_EQ(model.AddString("d"), kLbErrSpace);
  EXPECT_EQ(model.InsertString(0, "d"), kLbErrSpace);
  EXPECT_EQ(Lines(model), (std::vector<std::string>{"b", "c", "a"}));
  // The result is the number of lines left, not an index.
  EXPECT_EQ(model.DeleteString(1), 2);
  EXPECT_EQ(model.DeleteString(2), kLbErr);
  model.SetCapacity(4);
  EXPECT_EQ(model.AddString("e"), 2);
  model.ResetContent();
  EXPECT_EQ(model.GetCount(), 0);
}

TEST(ListBoxModel, FindsByPrefixAndExactTextWithWrapRound) {
  for (bool sorted : {true, false}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    ListBoxModel model(sorted);
    for (const char* text : {"Apple", "apricot", "Banana", "apple pie", "Cherry"}) model.AddString(text);
    std::vector<std::string> lines = Lines(model);
    // Start positions are looked up by text because the two orders differ: sorted gives Apple,
    // apple pie, apricot, Banana, Cherry. The text must be in the list, otherwise this yields the
    // line count.
    auto at = [&](const std::string& text) {
      return static_cast<int>(std::find(lines.begin(), lines.end(), text) - lines.begin());
    };
    struct FindCase {
      int startAfter;
      const char* text;
      bool exact;
      std::string expected;  // the line found, "" for none
    };
    // A search begins on the line after startAfter, wraps at the end and tries the starting line
    // last. -1 starts at the top, and so does an index out of range such as 99. An empty prefix
    // matches whatever line comes first.
    const FindCase cases[] = {
        {-1, "AP", false, "Apple"},
        {at("Apple"), "ap", false, sorted ? "apple pie" : "apricot"},
        {-1, "apple", true, "Apple"},
        {at("Apple"), "APPLE", true, "Apple"},  // wraps to itself
        {-1, "cherry", false, "Cherry"},
        {at("Cherry"), "b", false, "Banana"},  // wraps to the top
        {-1, "x", false, ""},
        {-1, "appl", true, ""},
        {99, "b", false, "Banana"},
        {-1, "", false, lines[0]},
    };
    for (const FindCase& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.startAfter));
      int found =
          c.exact ? model.FindStringExact(c.startAfter, c.text) : model.FindString(c.startAfter, c.text);
      EXPECT_EQ(found == kLbErr ? "" : model.GetText(found), c.expected);
    }
    // Unlike FindStringExact, this lookup minds letter case, so "apple" does not find "Apple".
    EXPECT_EQ(model.FindExactText("apple"), kLbErr);
    EXPECT_EQ(model.GetText(model.FindExactText("apple pie")), "apple pie");
  }
}

TEST(ListBoxModel, FindExactTextGivesTheFirstOfEqualLines) {
  ListBoxModel model(false);
  for (const char* text : {"7", "12", "7", "12"}) model.AddString(text);
  EXPECT_EQ(model.FindExactText("12"), 1);
  model.DeleteString(1);
  EXPECT_EQ(model.FindExactText("12"), 2);
  model.InsertString(0, "12");
  EXPECT_EQ(model.FindExactText("12"), 0);
  // The whole line must match; "1" is only the start of "12".
  EXPECT_EQ(model.FindExactText("1"), kLbErr);
}

TEST(ListBoxModel, SelectionFollowsTheMode) {
  ListBoxModel none(false, Mode::kNone);
  none.AddString("a");
  EXPECT_EQ(none.SetSel(true, 0), kLbErr);
  EXPECT_EQ(none.SetCurSel(0), kLbErr);
  EXPECT_EQ(none.GetSelCount(), 0);

  ListBoxModel single(true, Mode::kSingle);
  for (const char* text : {"a", "b", "c"}) single.AddString(text);
  EXPECT_EQ(single.GetCurSel(), kLbErr);
  // A single-selection list takes its selection through SetCurSel alone.
  EXPECT_EQ(single.SetSel(true, 1), kLbErr);
  EXPECT_EQ(single.SetCurSel(1), 1);
  EXPECT_EQ(single.SetCurSel(2), 2);
  EXPECT_EQ(single.GetCurSel(), 2);
  EXPECT_EQ(single.GetSelCount(), 1);
  EXPECT_EQ(single.SetCurSel(7), kLbErr);  // out of range clears
  EXPECT_EQ(single.GetCurSel(), kLbErr);
  single.SetCurSel(0);
  // -1 is the way to clear the selection, yet it returns kLbErr, so that result does not always
  // mean that nothing was done.
  EXPECT_EQ(single.SetCurSel(-1), kLbErr);
  EXPECT_EQ(single.GetSelCount(), 0);

  ListBoxModel extended(true, Mode::kExtended);
  for (const char* text : {"a", "b", "c", "d"}) extended.AddString(text);
  // Success is 0 here, not the index that SetCurSel returns.
  EXPECT_EQ(extended.SetSel(true, 1), 0);
  EXPECT_EQ(extended.SetSel(true, 3), 0);
  EXPECT_EQ(extended.SetSel(true, 4), kLbErr);
  EXPECT_EQ(extended.GetSelItems(), (std::vector<int>{1, 3}));
  // SetSel places no caret, so the first selected line is named.
  EXPECT_EQ(extended.GetCurSel(), 1);
  EXPECT_EQ(extended.DeleteString(1), 3);  // the selected line goes with its flag
  // "b" is gone, and "d" has moved from 3 to 2 with its flag.
  EXPECT_EQ(extended.GetSelItems(), (std::vector<int>{2}));
  // An index of -1 applies to all lines.
  EXPECT_EQ(extended.SetSel(true, -1), 0);
  EXPECT_EQ(extended.GetSelCount(), 3);
  EXPECT_EQ(extended.SetCurSel(1), 1);  // selects only that line
  EXPECT_EQ(extended.GetSelItems(), (std::vector<int>{1}));
  extended.AddString("0");  // lines added before a selected line move its flag along
  EXPECT_EQ(extended.GetSelItems(), (std::vector<int>{2}));
  EXPECT_TRUE(extended.GetSel(2));
  EXPECT_EQ(extended.SetSel(false, -1), 0);
  EXPECT_EQ(extended.GetSelCount(), 0);
  EXPECT_FALSE(extended.GetSel(-1));
}

// The caret (the line the user last moved to) is the selected line an extended list names
// while it is selected; it follows its line as lines come and go.
TEST(ListBoxModel, CaretFollowsItsLine) {
  ListBoxModel list(true, Mode::kExtended);
  for (const char* text : {"b", "d", "f"}) list.AddString(text);
  list.SetSel(true, -1);
  EXPECT_EQ(list.GetCaretIndex(), kLbErr);
  EXPECT_EQ(list.GetCurSel(), 0);  // no caret: the first selected line
  list.SetCaretIndex(2);
  EXPECT_EQ(list.GetCurSel(), 2);
  list.AddString("a");  // above the caret
  EXPECT_EQ(list.GetCaretIndex(), 3);
  EXPECT_EQ(list.GetText(list.GetCurSel()), "f");
  list.InsertString(-1, "z");  // below it
  // The line added at the end left the caret at 3; removing "a" above it brings it back to 2.
  list.DeleteString(0);
  EXPECT_EQ(list.GetText(list.GetCaretIndex()), "f");
  list.SetSel(false, list.GetCaretIndex());
  EXPECT_EQ(list.GetText(list.GetCurSel()), "b");  // an unselected caret is passed over
  list.DeleteString(list.GetCaretIndex());
  EXPECT_EQ(list.GetCaretIndex(), kLbErr);
  // An index past the end leaves the list without a caret.
  list.SetCaretIndex(9);
  EXPECT_EQ(list.GetCaretIndex(), kLbErr);
  EXPECT_EQ(list.SetCurSel(1), 1);
  // SetCurSel moves the caret along with the selection.
  EXPECT_EQ(list.GetCaretIndex(), 1);
  list.ResetContent();
  EXPECT_EQ(list.GetCaretIndex(), kLbErr);
}

// Keeps the events as text in the order they arrive, so a test can compare the whole sequence at
// once.
class RecordingObserver : public ListBoxObserver {
 public:
  void OnReset() override { events.push_back("reset"); }
  void OnInserted(int index) override { events.push_back("ins " + std::to_string(index)); }
  void OnRemoved(int index) override { events.push_back("rem " + std::to_string(index)); }
  void OnSelectionChanged() override { events.push_back("sel"); }
  std::vector<std::string> events;
};

TEST(ListBoxModel, TellsItsObserverOfEveryChange) {
  ListBoxModel model(true, Mode::kExtended);
  RecordingObserver observer;
  model.SetObserver(&observer);
  model.AddString("b");
  model.AddString("a");
  model.SetSel(true, 1);
  model.SetSel(true, 1);  // no change, no event
  // Removing a selected line changes the selection too, hence "rem 1" followed by "sel". The
  // unselected line removed next gives "rem 0" alone.
  model.DeleteString(1);
  model.DeleteString(0);
  model.InsertString(0, "c");
  // Emptying the list is one event, not a removal for each line.
  model.ResetContent();
  // The observer is declared after the model and so is destroyed first; detaching it keeps the
  // model from holding a dead pointer. The line added next must leave no event.
  model.SetObserver(nullptr);
  model.AddString("x");
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"ins 0", "ins 0", "sel", "rem 1", "sel", "rem 0", "ins 0", "reset"}));
}

// The plain model the tree must agree with: a vector that shifts on every change.
struct NaiveList {
  // Text and selected flag sit in one pair, so they move together on every insert and erase.
  std::vector<std::pair<std::string, bool>> items;
  bool sorted;
  // -1 stands for no caret and is compared directly with GetCaretIndex, so it has to match kLbErr.
  int caret = -1;

  // The comparison with <= 0 steps over equal lines, which puts a new line after its equals. A
  // caret at or below the new line moves down by one; -1 stays, because i is never negative.
  int Add(const std::string& text) {
    int i = 0;
    if (sorted) {
      while (i < static_cast<int>(items.size()) && CompareIgnoringCase(items[i].first, text) <= 0) ++i;
    } else {
      i = static_cast<int>(items.size());
    }
    items.insert(items.begin() + i, {text, false});
    if (caret >= i) ++caret;
    return i;
  }
  // Visits each line once, starting after startAfter and ending on it: with five lines and
  // startAfter 4 the order is 0, 1, 2, 3, 4. On an empty list the loop does not run, so the
  // remainder by n is never taken with zero.
  template <typename Matches>
  int Find(int startAfter, Matches matches) const {
    int n = static_cast<int>(items.size());
    if (startAfter < -1 || startAfter >= n) startAfter = -1;
    for (int k = 1; k <= n; ++k) {
      int i = (startAfter + k) % n;
      if (matches(items[i].first)) return i;
    }
    return kLbErr;
  }
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (items[i].second) out.push_back(i);
    return out;
  }
};

// Every change is made to both models and every answer is compared, so the first disagreement
// stops the test at the step where it shows. The sorted and unsorted lists each get 4000 steps.
TEST(ListBoxModel, AgreesWithAPlainVectorUnderRandomOperations) {
  // The fixed seed replays the same sequence on every run. Adding or removing a draw anywhere
  // changes all the steps after it.
  std::mt19937 random(20261224);
  const char kAlphabet[] = "aAbB_";
  auto randomText = [&] {
    std::string text;
    // Up to three characters out of five, so equal texts, texts differing only in case and empty
    // ones turn up often. The remainder by 5 leaves out the terminating zero of the array.
    for (int n = static_cast<int>(random() % 4); n > 0; --n) text += kAlphabet[random() % 5];
    return text;
  };
  for (bool sorted : {true, false}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    ListBoxModel model(sorted, Mode::kExtended);
    NaiveList naive{{}, sorted};
    for (int step = 0; step < 4000; ++step) {
      int count = static_cast<int>(naive.items.size());
      // An empty list gets index 0 without a draw, as a remainder by zero is undefined; the cases
      // that need a line check the count first.
      int index = count ? static_cast<int>(random() % count) : 0;
      std::string text = randomText();
      switch (random() % 11) {
        case 10:
          // A run of lines at the end, as a load in order adds them (no lookup between).
          for (int n = static_cast<int>(random() % 40); n > 0; --n) {
            // Numbered by the current size, so after deletions the same text can come up again.
            const std::string last = "~" + std::to_string(naive.items.size());
            if (sorted) {
              ASSERT_EQ(model.AddString(last), naive.Add(last));
            } else {
              ASSERT_EQ(model.InsertString(-1, last), static_cast<int>(naive.items.size()));
              // The caret needs no change here, because a line added at the end is below it.
              naive.items.push_back({last, false});
            }
            ASSERT_EQ(model.GetCount(), static_cast<int>(naive.items.size()));
          }
          break;
        // Three of the eleven cases add a line and one deletes, so the list tends to grow between
        // resets.
        case 0:
        case 1:
        case 2:
          ASSERT_EQ(model.AddString(text), naive.Add(text));
          break;
        case 3:
          if (sorted) break;  // inserting by position would unsort a sorted list
          // Drawn again from one more value than there are lines, so the place after the last line
          // is tried too.
          index = static_cast<int>(random() % (count + 1));
          ASSERT_EQ(model.InsertString(index, text), index);
          naive.items.insert(naive.items.begin() + index, {text, false});
          if (naive.caret >= index) ++naive.caret;
          break;
        case 4:
          if (count == 0) break;
          ASSERT_EQ(model.DeleteString(index), count - 1);
          naive.items.erase(naive.items.begin() + index);
          // A caret on the deleted line is lost, one below it moves up, and one above it stays.
          naive.caret = naive.caret == index ? -1 : naive.caret > index ? naive.caret - 1 : naive.caret;
          break;
        case 5:
          if (count == 0) break;
          // Always the opposite of the present flag, so the call makes a real change. The caret is
          // left alone.
          model.SetSel(!naive.items[index].second, index);
          naive.items[index].second = !naive.items[index].second;
          break;
        case 6: {
          // Runs from -1 to count: with five lines, from -1 to 5. The top value is already out of
          // range and tests that the search then starts from the top.
          int start = static_cast<int>(random() % (count + 2)) - 1;
          ASSERT_EQ(model.FindString(start, text),
                    naive.Find(start, [&](const std::string& s) { return StartsWithIgnoringCase(s, text); }));
          ASSERT_EQ(model.FindStringExact(start, text),
                    naive.Find(start, [&](const std::string& s) { return EqualsIgnoringCase(s, text); }));
          // Compares byte for byte from the top, where the two searches above ignore case.
          int exact = naive.Find(-1, [&](const std::string& s) { return s == text; });
          ASSERT_EQ(model.FindExactText(text), exact);
          break;
        }
        case 7:
          if (count == 0) break;
          ASSERT_EQ(model.GetText(index), naive.items[index].first);
          ASSERT_EQ(model.GetSel(index), naive.items[index].second);
          break;
        case 8: {
          std::vector<int> selected = naive.Selected();
          ASSERT_EQ(model.GetSelItems(), selected);
          ASSERT_EQ(model.GetSelCount(), static_cast<int>(selected.size()));
          // The check for a caret comes first, since -1 must not be used as an index.
          const bool caretSelected = naive.caret >= 0 && naive.items[naive.caret].second;
          ASSERT_EQ(model.GetCurSel(), caretSelected      ? naive.caret
                                       : selected.empty() ? kLbErr
                                                          : selected.front());
          ASSERT_EQ(model.GetCaretIndex(), naive.caret);
          break;
        }
        case 9:
          // A reset is rare, one in fifty of these draws, so that the list has time to grow.
          if (random() % 50 == 0) {
            model.ResetContent();
            naive.items.clear();
            naive.caret = -1;
          } else if (count > 0 && random() % 4 == 0) {
            // Selecting one line clears all other flags and takes the caret there, which the plain
            // model has to repeat by hand.
            model.SetCurSel(index);
            for (auto& item : naive.items) item.second = false;
            naive.items[index].second = true;
            naive.caret = index;
          }
          break;
      }
      // Checked after every step, including those whose case was skipped.
      ASSERT_EQ(model.GetCount(), static_cast<int>(naive.items.size()));
    }
  }
}

}  // namespace
