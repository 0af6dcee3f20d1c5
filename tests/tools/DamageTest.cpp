// Damaged tables and indexes, made by copying a good small table and breaking chosen
// bytes: each must give an error code (-60 or -70) and a message naming the damaged file,
// through the engine and through trawl-db, never a crash or an endless loop.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tests/tools/ToolTables.h"

namespace {

constexpr int kRecords = 300;

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint32_t Be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
         static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]);
}
void PutLe16(std::string* b, size_t at, uint32_t v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void PutLe32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void PutBe32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * (3 - i)) & 0xFF);
}

// Where the pieces of the one tag sit in the good CDX, found by following its pointers.
struct CdxLayout {
  uint32_t tagHeader = 0;   // offset of the tag's 1024-byte header
  uint32_t root = 0;        // the tag's root node (an interior node: the tree has two levels)
  uint32_t firstChild = 0;  // child of the root's first entry
  int keyLength = 0;
};

CdxLayout FindLayout(const std::string& cdx) {
  CdxLayout layout;
  uint32_t directoryRoot = Le32(cdx, 0);
  // The directory is one leaf; its first entry's record field is the tag header's offset.
  const size_t leaf = directoryRoot;
  uint32_t recMask = Le32(cdx, leaf + 14);
  int width = static_cast<uint8_t>(cdx[leaf + 23]);
  uint64_t value = 0;
  for (int i = 0; i < width; ++i)
    value |= static_cast<uint64_t>(static_cast<uint8_t>(cdx[leaf + 24 + i])) << (8 * i);
  layout.tagHeader = static_cast<uint32_t>(value & recMask);
  layout.root = Le32(cdx, layout.tagHeader);
  layout.keyLength = static_cast<uint8_t>(cdx[layout.tagHeader + 12]) |
                     static_cast<uint8_t>(cdx[layout.tagHeader + 13]) << 8;
  layout.firstChild = Be32(cdx, layout.root + 12 + layout.keyLength + 4);
  return layout;
}

struct DamageCase {
  const char* name;
  const char* damagedFile;  // the file the message must name
  std::function<void(std::string* dbf, std::string* cdx, const CdxLayout&)> damage;
  bool expressionError = false;  // an expression-error code (-90) is right too
};

// Gives the tag the filter text (its key expression stays NAME).
void SetFilter(std::string* cdx, const CdxLayout& l, const std::string& filter) {
  std::string pool = std::string("NAME") + '\0' + filter + '\0';
  cdx->replace(l.tagHeader + 512, pool.size(), pool);
  PutLe16(cdx, l.tagHeader + 504, 5);
  PutLe16(cdx, l.tagHeader + 506, static_cast<uint32_t>(filter.size() + 1));
  (*cdx)[l.tagHeader + 14] = static_cast<char>((*cdx)[l.tagHeader + 14] | 0x08);
}

// The first failure of opening the table, walking every order and checking it. A walk
// that runs longer than the table could hold is reported as an endless loop.
xbase::Status FirstFailure(const std::string& base, bool* endless) {
  *endless = false;
  std::unique_ptr<xbase::Table> table;
  xbase::Status s = xbase::Table::Open(base, &table);
  if (!s.ok()) return s;
  std::vector<xbase::Tag*> orders = table->Tags();
  orders.insert(orders.begin(), nullptr);
  for (xbase::Tag* tag : orders) {
    if (!(s = table->SelectTag(tag)).ok()) return s;
    if (!(s = table->Top()).ok()) return s;
    for (int steps = 0; !table->Eof(); ++steps) {
      if (steps > 4 * kRecords) {
        *endless = true;
        return xbase::Status::Ok();
      }
      bool atEnd = false;
      if (!(s = table->Skip(1, &atEnd)).ok()) return s;
      if (atEnd) break;
    }
  }
  return table->Check();
}

class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testsupport::MakeTempDir("damage-good");
    std::string base = dir + "/GOOD";
    std::unique_ptr<xbase::Table> table;
    ASSERT_TRUE(xbase::Table::Create(base, {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}},
                                     {{"NAME_TAG", "NAME", "", false, false}}, &table)
                    .ok());
    std::mt19937 random(11);
    for (int i = 0; i < kRecords; ++i) {
      std::string name;
      for (int j = 0; j < 10; ++j) name.push_back(static_cast<char>('A' + random() % 26));
      ASSERT_TRUE(table->AppendStart().ok());
      ASSERT_TRUE(table->GetField("NAME").Assign(name).ok());
      ASSERT_TRUE(table->GetField("N").AssignInt(i).ok());
      ASSERT_TRUE(table->Append().ok());
    }
    ASSERT_TRUE(table->Close().ok());
    m_dbf = testsupport::ReadFile(base + ".DBF");
    m_cdx = testsupport::ReadFile(base + ".CDX");
    m_layout = FindLayout(m_cdx);
    ASSERT_EQ(m_layout.keyLength, 10);
    ASSERT_EQ(Le32(m_cdx, m_layout.root) & 0xFFFF, 1u) << "the tag's root should be an interior root node";
  }
  std::string m_dbf, m_cdx;
  CdxLayout m_layout;
};

TEST_F(Damage, EveryCaseGivesAnErrorNamingTheFile) {
  const uint32_t headerLength = 32 + 32 * 2 + 1;
  const DamageCase cases[] = {
      {"truncated DBF header", "DAMAGED.DBF",
       [](std::string* dbf, std::string*, const CdxLayout&) { dbf->resize(40); }},
      {"truncated DBF records", "DAMAGED.DBF",
       [&](std::string* dbf, std::string*, const CdxLayout&) { dbf->resize(headerLength + 16 * 10 + 7); }},
      {"header length too small", "DAMAGED.DBF",
       [](std::string* dbf, std::string*, const CdxLayout&) { PutLe16(dbf, 8, 50); }},
      {"header length beyond the file", "DAMAGED.DBF",
       [](std::string* dbf, std::string*, const CdxLayout&) { PutLe16(dbf, 8, 60000); }},
      {"record length not the fields' sum", "DAMAGED.DBF",
       [](std::string* dbf, std::string*, const CdxLayout&) { PutLe16(dbf, 10, 16 + 4); }},
      {"record count beyond the file", "DAMAGED.DBF",
       [](std::string* dbf, std::string*, const CdxLayout&) { PutLe32(dbf, 4, 100000); }},
      {"truncated CDX header", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout&) { cdx->resize(700); }},
      {"CDX cut inside the tree", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) { cdx->resize(l.firstChild + 100); }},
      {"key length beyond a node", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) { PutLe16(cdx, l.tagHeader + 12, 500); }},
      {"key length zero", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) { PutLe16(cdx, l.tagHeader + 12, 0); }},
      {"directory root outside the file", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout&) { PutLe32(cdx, 0, 0x7FFFFE00); }},
      {"tag root outside the file", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) {
         PutLe32(cdx, l.tagHeader, cdx->size() + 4096);
       }},
      {"child pointer outside the file", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) {
         PutBe32(cdx, l.root + 12 + l.keyLength + 4, cdx->size() + 512);
       }},
      {"child pointing back to the root", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) {
         PutBe32(cdx, l.root + 12 + l.keyLength + 4, l.root);
       }},
      {"leaf whose right sibling is itself", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) {
         PutLe32(cdx, l.firstChild + 8, l.firstChild);
       }},
      {"leaf whose right sibling is the root", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) { PutLe32(cdx, l.firstChild + 8, l.root); }},
      {"leaf key count beyond the page", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) { PutLe16(cdx, l.firstChild + 2, 400); }},
      // Evaluating it would build a value of hundreds of megabytes for every record.
      {"filter that builds a huge value", "DAMAGED.CDX",
       [](std::string*, std::string* cdx, const CdxLayout& l) {
         SetFilter(cdx, l, "IIF(.T.,'a',STR(N,200000000))='a'");
       },
       true},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = testsupport::MakeTempDir("damage");
    std::string base = dir + "/DAMAGED";
    std::string dbf = m_dbf, cdx = m_cdx;
    c.damage(&dbf, &cdx, m_layout);
    testsupport::WriteFile(base + ".DBF", dbf);
    testsupport::WriteFile(base + ".CDX", cdx);

    // The tool first: a hang there ends with the time-out instead of stopping the suite.
    testsupport::ProcessResult run = tooltest::RunTrawlDb({"check", base}, 20);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.damagedFile), std::string::npos) << run.err;
    if (run.exitCode != 1) continue;  // do not hang or crash the test process as well

    bool endless = false;
    xbase::Status s = FirstFailure(base, &endless);
    EXPECT_FALSE(endless) << "a walk did not end";
    ASSERT_FALSE(s.ok() && !endless) << "the damage went unnoticed";
    if (endless) continue;
    EXPECT_TRUE(s.code() == xbase::kErrOpen || s.code() == xbase::kErrRead ||
                (c.expressionError && s.code() == xbase::kErrExpression))
        << s.code() << " " << s.message();
    EXPECT_NE(s.message().find(c.damagedFile), std::string::npos) << s.message();
  }
}

// A free-page list that names a page in use, or runs in a loop, is reported by check, and a
// change that would take such a page fails instead of writing over it; the index is then
// rebuilt by the next open, and nothing appended before is lost.
TEST_F(Damage, FreeListNamingPagesNotFreeIsReportedAndNeverUsed) {
  const uint32_t end = static_cast<uint32_t>(m_cdx.size());
  struct FreeListCase {
    const char* name;
    std::function<void(std::string* cdx, const CdxLayout&)> damage;
  };
  const FreeListCase cases[] = {
      {"a leaf", [](std::string* cdx, const CdxLayout& l) { PutLe32(cdx, 4, l.firstChild); }},
      {"the root", [](std::string* cdx, const CdxLayout& l) { PutLe32(cdx, 4, l.root); }},
      {"a tag header", [](std::string* cdx, const CdxLayout& l) { PutLe32(cdx, 4, l.tagHeader); }},
      {"a loop of two free pages",
       [&](std::string* cdx, const CdxLayout&) {
         cdx->append(1024, '\0');
         PutLe32(cdx, end, end + 512);
         PutLe32(cdx, end + 512, end);
         PutLe32(cdx, 4, end);
       }},
      {"a page beyond the file", [&](std::string* cdx, const CdxLayout&) { PutLe32(cdx, 4, end + 4096); }},
  };
  for (const FreeListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string base = testsupport::MakeTempDir("freelist") + "/DAMAGED";
    std::string cdx = m_cdx;
    c.damage(&cdx, m_layout);
    testsupport::WriteFile(base + ".DBF", m_dbf);
    testsupport::WriteFile(base + ".CDX", cdx);

    testsupport::ProcessResult run = tooltest::RunTrawlDb({"check", base});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("DAMAGED.CDX: the free-page list"), std::string::npos) << run.err;

    // Enough appends for leaves to split and take pages.
    std::unique_ptr<xbase::Table> table;
    ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
    xbase::Status s;
    int appended = 0;
    for (; appended < 200 && s.ok(); ++appended) {
      if ((s = table->AppendStart()).ok() &&
          (s = table->GetField("NAME").Assign("N" + std::to_string(appended * 7919 % 1000))).ok())
        s = table->Append();
    }
    ASSERT_FALSE(s.ok()) << "every append took pages from the list";
    EXPECT_NE(s.message().find("the free-page list names page"), std::string::npos) << s.message();
    const uint32_t count = table->RecCount();
    ASSERT_TRUE(table->Close().ok());

    // The failed append was rolled back: the table is as it was, its damage still
    // reported, and a reindex repairs it.
    ASSERT_TRUE(xbase::Table::Open(base, &table).ok());
    EXPECT_EQ(table->RecCount(), count);
    xbase::Status check = table->Check();
    EXPECT_NE(check.message().find("the free-page list names page"), std::string::npos) << check.message();
    ASSERT_TRUE(table->Reindex().ok());
    check = table->Check();
    EXPECT_TRUE(check.ok()) << check.message();
  }
}

}  // namespace
