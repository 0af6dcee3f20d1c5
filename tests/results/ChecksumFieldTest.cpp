// The CRC field keeps a page's 32-bit checksum as an unsigned decimal: a result read into
// its record and written back (as the result dialog does) keeps every value of it.
#include <gtest/gtest.h>

#include <string>

#include "results/Recording.h"
#include "support/TableFixture.h"

namespace {

class ChecksumFieldTest : public testsupport::TableProject {};

TEST_F(ChecksumFieldTest, ARecordWrittenBackKeepsItsChecksum) {
  WriteDefaultSubjects();
  Open();
  Add({"Java", "Web", "Watched", "http://h/page.html", 'O', 'D'});
  for (const char* value : {"         0", "       123", "2147483648", "4294967295"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(Table().GoTo(1));
    ASSERT_TRUE(Table().FieldOf(results::kCrc).Assign(value).ok());
    results::ResultRecord record;
    ASSERT_EQ(results::LoadResult(1, record, Table()), 0);
    ASSERT_EQ(results::SaveResult(1, record, Table()), 0);
    ASSERT_TRUE(Table().GoTo(1));
    EXPECT_EQ(Table().FieldOf(results::kCrc).Raw(), value);
  }
}

}  // namespace
