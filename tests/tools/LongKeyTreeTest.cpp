// Thousands of results recorded one by one, as a search run records them: ALL_TAG's keys
// are 240 bytes, so its interior nodes hold two entries and its tree is deep. The tree must
// stay sound (every append succeeds, Check passes, index_dump reads it) well past the
// point where such a tree once outgrew the engine's depth limit (8460 records).
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ToolTables.h"

namespace {

using tooltest::Padded;

constexpr int kResults = 10000;

TEST(LongKeyTree, ThousandsOfIdentitySeeksAndAppendsKeepTheTreeSound) {
  static const char* const kWords[] = {"river", "cloud",  "engine", "garden",
                                       "orbit", "signal", "valley", "harbour"};
  std::string dir = testsupport::MakeTempDir("longkey");
  std::string base = dir + "/LONGKEY";
  std::unique_ptr<xbase::Table> table;
  ASSERT_TRUE(xbase::Table::Create(base, trawldb::ResultsFields(), trawldb::ResultsTags(), &table).ok());
  ASSERT_TRUE(table->SelectTag(table->FindTag("ALL_TAG")).ok());
  for (int i = 0; i < kResults; ++i) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    const std::string subject = "Subject " + std::to_string(i % 50);
    const std::string search = "Search engine " + std::to_string((i / 50) % 20);
    const std::string title = std::string(kWords[h % 8]) + " " + kWords[(h >> 3) % 8] + " " +
                              std::to_string(h) + " " + std::to_string(i) + " about " + kWords[(h >> 6) % 8];
    xbase::SeekResult found;
    xbase::Status s = table->Seek(Padded(subject, 80) + Padded(search, 80) + Padded(title, 80), &found);
    ASSERT_TRUE(s.ok()) << "seek before record " << i + 1 << ": " << s.message();
    ASSERT_NE(found, xbase::SeekResult::kFound);
    ASSERT_TRUE(table->AppendStart().ok());
    ASSERT_TRUE(table->GetField("SUBJECT").Assign(subject).ok());
    ASSERT_TRUE(table->GetField("SEARCH").Assign(search).ok());
    ASSERT_TRUE(table->GetField("TITLE").Assign(title).ok());
    s = table->Append();
    ASSERT_TRUE(s.ok()) << "append of record " << i + 1 << ": " << s.message();
  }
  xbase::Status check = table->Check();
  EXPECT_TRUE(check.ok()) << check.message();
  ASSERT_TRUE(table->Close().ok());

  testsupport::ProcessResult tags = tooltest::RunTrawlDb({"tags", base});
  ASSERT_EQ(tags.exitCode, 0) << tags.err;
  EXPECT_NE(tags.out.find("ALL_TAG\tSUBJECT + SEARCH + TITLE\t\t240\t" + std::to_string(kResults)),
            std::string::npos)
      << tags.out;
  if (tooltest::HaveProgram("/usr/bin/index_dump")) {
    testsupport::ProcessResult dump =
        testsupport::RunProcess({"/usr/bin/index_dump", "--type=char", base + ".CDX", "ALL_TAG"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(tooltest::Lines(dump.out).size(), static_cast<size_t>(kResults));
  }
}

}  // namespace
