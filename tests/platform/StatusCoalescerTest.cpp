// Status texts held back to a readable rate: few reach the bar, the latest always does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/StatusCoalescer.h"

namespace {

using platform::StatusCoalescer;
using platform::StatusPane;

struct Bar {
  std::vector<std::string> shown;
  StatusCoalescer::Deliver Sink() {
    return [this](StatusPane pane, const std::string& text) {
      shown.push_back(std::to_string(static_cast<int>(pane)) + ":" + text);
    };
  }
};

// A text per link, a thousand links within a tenth of a second: the bar gets a handful,
// and once the step is over the last text is the one it shows.
TEST(StatusCoalescer, FastTextsAreThinnedAndEndWithTheFinalText) {
  StatusCoalescer coalescer(40);
  Bar bar;
  for (int i = 0; i < 1000; ++i) {
    coalescer.Offer(StatusPane::kMessage, "Adding - link " + std::to_string(i), i / 10, bar.Sink());
  }
  EXPECT_EQ(bar.shown.front(), "0:Adding - link 0");
  EXPECT_EQ(bar.shown.size(), 3U);  // at 0, 40 and 80
  ASSERT_TRUE(coalescer.HasWaiting());
  EXPECT_EQ(coalescer.NextDueIn(99), 21);  // the last one shown came at 80

  EXPECT_TRUE(coalescer.Flush(bar.Sink(), 110));  // not yet due
  EXPECT_FALSE(coalescer.Flush(bar.Sink(), 120));
  EXPECT_EQ(bar.shown.back(), "0:Adding - link 999");
  EXPECT_FALSE(coalescer.HasWaiting());
  EXPECT_EQ(coalescer.NextDueIn(120), std::nullopt);
}

// Each pane keeps its own pace; a text offered after a quiet spell is shown at once, and a
// flush without a time shows whatever waits (before a message box, say).
TEST(StatusCoalescer, PanesArePacedApartAndFlushShowsAllThatWaits) {
  StatusCoalescer coalescer(40);
  Bar bar;
  struct Step {
    StatusPane pane;
    const char* text;
    int at;
    bool shownAtOnce;
  };
  const Step steps[] = {
      {StatusPane::kMessage, "Searching", 0, true},
      {StatusPane::kCount, "10", 5, true},  // another pane: its own interval
      {StatusPane::kMessage, "Reading", 10, false},
      {StatusPane::kMessage, "Writing", 20, false},  // replaces "Reading"
      {StatusPane::kCount, "20", 30, false},
      {StatusPane::kInclude, "NM", 200, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(coalescer.Offer(step.pane, step.text, step.at, bar.Sink()), step.shownAtOnce) << step.text;
  }
  EXPECT_FALSE(coalescer.Flush(bar.Sink()));
  EXPECT_EQ(bar.shown, (std::vector<std::string>{"0:Searching", "3:10", "1:NM", "0:Writing", "3:20"}));

  // A text that comes once the interval is over is shown at once and replaces the one that
  // waited, which nobody needs to see any more.
  EXPECT_TRUE(coalescer.Offer(StatusPane::kMessage, "One", 300, bar.Sink()));
  EXPECT_FALSE(coalescer.Offer(StatusPane::kMessage, "Two", 310, bar.Sink()));
  EXPECT_TRUE(coalescer.Offer(StatusPane::kMessage, "Three", 400, bar.Sink()));
  EXPECT_FALSE(coalescer.HasWaiting());
  EXPECT_EQ(bar.shown.back(), "0:Three");
  EXPECT_EQ(std::count(bar.shown.begin(), bar.shown.end(), "0:Two"), 0);
}

}  // namespace
