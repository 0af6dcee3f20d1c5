// [Engine] CacheMB: its text taken within its limits, and the budget it gives the engine.
#include <gtest/gtest.h>

#include <string>

#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "results/EngineSettings.h"
#include "xbase/CacheBudget.h"

namespace {

TEST(EngineSettings, CacheMegabytesWithinTheLimits) {
  struct Case {
    const char* text;
    long megabytes;
    const char* note;  // the start of what is told; "" when nothing is
  };
  // A number out of range takes the nearest limit, and text that is not a whole number takes 256.
  // So 300MB is not read as 300, while the twenty nines, too large for 64 bits, still count as
  // above the limit.
  const Case kCases[] = {
      {"512", 512, ""},
      {" 1024 ", 1024, ""},
      {"0", 0, ""},
      {"4096", 4096, ""},
      {"+300", 300, ""},
      {"4097", 4096, "[Engine] CacheMB=4097 is above 4096; 4096 is used"},
      {"99999999999999999999", 4096, "[Engine] CacheMB=99999999999999999999 is above 4096"},
      {"-5", 0, "[Engine] CacheMB=-5 is below 0; 0 is used"},
      {"300MB", 256, "[Engine] CacheMB=300MB is not a number of megabytes; 256 is used"},
      {"", 256, "[Engine] CacheMB= is not a number"},
      {"lots", 256, "[Engine] CacheMB=lots is not a number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand, so that a valid value has to clear the note.
    std::string note = "left over";
    EXPECT_EQ(results::CacheMegabytes(c.text, &note), c.megabytes);
    EXPECT_EQ(note.substr(0, std::string(c.note).size()), c.note);
    // An empty expected note matches anything in the prefix check above, so this line is what
    // proves that nothing was told.
    EXPECT_EQ(note.empty(), std::string(c.note).empty());
  }
}

TEST(EngineSettings, TheSettingsFileSetsTheEnginesBudget) {
  // The budget outlives this test, so it is put back at the end. The checks are EXPECT, which
  // carry on after a failure and so still reach that last line.
  const uint64_t before = xbase::CacheBudget();
  results::ApplyEngineSettings();
  EXPECT_EQ(xbase::CacheBudget(), uint64_t{256} << 20) << "missing: the default";
  WriteSetting(platform::settings::kEngineCacheMB, "1024");
  results::ApplyEngineSettings();
  EXPECT_EQ(xbase::CacheBudget(), uint64_t{1024} << 20);
  WriteSetting(platform::settings::kEngineCacheMB, "8192");
  testing::internal::CaptureStderr();
  results::ApplyEngineSettings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trawl: [Engine] CacheMB=8192 is above 4096; 4096 is used\n");
  // The shift turns megabytes into bytes: 4096 gives 2 to the power 32, just past what 32 bits
  // hold, hence uint64_t.
  EXPECT_EQ(xbase::CacheBudget(), uint64_t{4096} << 20);
  xbase::SetCacheBudget(before);
}

}  // namespace
