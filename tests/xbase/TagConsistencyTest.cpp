// Thousands of random appends, key-changing assignments, deletes, recalls, packs and
// reindexes; after each batch every tag must hold exactly the records a plain sorted
// copy of the expression values gives, in that order, and Check must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/StatusAssert.h"
#include "support/TestSupport.h"
#include "xbase/KeyEncoding.h"
#include "xbase/Table.h"

using xbase::Status;
using xbase::Table;

namespace {

// Runs a Table beside a plain in-memory copy of its records and compares the two. In the random
// test each change goes to the table and to a vector of Rec, and ExpectedOrder turns that vector
// into the walk each tag must give. One list, kTags, supplies both the tag definitions handed to
// the table and the functions that model them, so the two sides describe the same tags. The later
// tests put a single tag under load: one empties and refills it, the other rebuilds a large tree
// and compares it with a sorted list.
struct Rec {
  std::string a, b;
  long n = 0;
  std::string d;  // YYYYMMDD
  bool deleted = false;
};

// Cuts as well as pads: "alpha" to 3 bytes gives "alp", and an empty string gives three spaces.
// KeyShort and KeyB2 use the cut to model SUBSTR, the full-width keys use the padding.
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The model's view of each tag: which records it holds and in which order.
struct TagModel {
  const char* name;
  const char* expression;
  const char* filter;
  bool unique;
  bool descending;
  std::string (*key)(const Rec&);
  bool (*passes)(const Rec&);
};

std::string KeyLong(const Rec& r) { return Pad(r.a, 120) + Pad(r.b, 120); }
std::string KeyShort(const Rec& r) { return Pad(r.a, 3); }
// Numbers are compared as encoded key bytes, so ExpectedOrder can sort every tag as strings. This
// works only while the encoding keeps numeric order, negative values included.
std::string KeyNum(const Rec& r) { return xbase::EncodeNumericKey(static_cast<double>(r.n)); }
std::string KeyDate(const Rec& r) {
  return xbase::EncodeNumericKey(static_cast<double>(xbase::JulianDayOfText(r.d)));
}
std::string KeyB(const Rec& r) { return Pad(r.b, 120); }
std::string KeyB2(const Rec& r) { return Pad(r.b, 2); }
std::string KeyA(const Rec& r) { return Pad(r.a, 120); }
bool All(const Rec&) { return true; }
bool Positive(const Rec& r) { return r.n > 0; }
bool Live(const Rec& r) { return !r.deleted; }

// The model functions must say the same as the expression and filter text beside them: changing
// one without the other makes the comparison fail. Both filters can change their answer for an
// existing record, so keys enter and leave FILT and LIVE as records are edited, deleted and
// recalled.
const TagModel kTags[] = {
    {"LONG", "A+B", "", false, false, KeyLong, All},
    {"SHORT", "SUBSTR(A,1,3)", "", false, false, KeyShort, All},
    {"NUM", "N", "", false, false, KeyNum, All},
    {"DAT", "D", "", false, false, KeyDate, All},
    {"FILT", "B", "N > 0", false, false, KeyB, Positive},
    {"UNIQ", "SUBSTR(B,1,2)", "", true, false, KeyB2, All},
    {"DESC", "A", "", false, true, KeyA, All},
    {"LIVE", "A", ".NOT. DELETED()", false, false, KeyA, Live},
};

// Position i in recs stands for record i + 1. Sorting pairs puts equal keys in record number
// order, which is also the order the table must walk them in.
std::vector<uint32_t> ExpectedOrder(const TagModel& t, const std::vector<Rec>& recs) {
  std::vector<std::pair<std::string, uint32_t>> keys;
  for (size_t i = 0; i < recs.size(); ++i)
    if (t.passes(recs[i])) keys.emplace_back(t.key(recs[i]), static_cast<uint32_t>(i + 1));
  std::sort(keys.begin(), keys.end());
  // Of equal keys the first pair stays, the one with the lowest record number: "ab" in records 1
  // and 4 leaves only record 1.
  if (t.unique) {
    std::vector<std::pair<std::string, uint32_t>> u;
    for (auto& k : keys)
      if (u.empty() || u.back().first != k.first) u.push_back(k);
    keys = u;
  }
  std::vector<uint32_t> order;
  for (auto& k : keys) order.push_back(k.second);
  // The whole list is turned round, equal keys too: "a" in records 1 and 2 and "b" in record 3
  // give 3, 2, 1.
  if (t.descending) std::reverse(order.begin(), order.end());
  return order;
}

std::string RandomText(std::mt19937& rng, int maxLength) {
  // A small alphabet and long shared prefixes give many equal and near-equal keys.
  static const char* kPrefixes[] = {"", "alpha ", "alpha beta ", "zeta ", "Alpha "};
  std::string s = kPrefixes[rng() % 5];
  int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) s.push_back("abcXY z"[rng() % 7]);
  if (rng() % 10 == 0) s += std::string(rng() % 100, 'q');
  // The longest draw is 11 characters of prefix, 11 letters and 99 times 'q', 121 in all, one more
  // than the fields of 120 hold.
  if (static_cast<int>(s.size()) > maxLength) s.resize(static_cast<size_t>(maxLength));
  return s;
}

Rec RandomRec(std::mt19937& rng) {
  Rec r;
  r.a = RandomText(rng, 120);
  r.b = RandomText(rng, 120);
  // Gives -1000 to 1000, so keys of both signs occur and zero tests the edge of the filter N > 0.
  // The cast comes before the subtraction because the generator's values are unsigned.
  r.n = static_cast<long>(rng() % 2001) - 1000;
  char d[16];
  // Days stop at 28 so that each month drawn yields a real date.
  std::snprintf(d, sizeof d, "%04d%02d%02d", 1990 + static_cast<int>(rng() % 40),
                1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
  r.d = d;
  // One record in twenty gets a blank date, which the D tag must still hold and order.
  if (rng() % 20 == 0) r.d = "        ";
  return r;
}

// Fills the current record, whether it was begun by AppendStart or reached by Go. The deletion
// mark is not touched.
void Store(Table* t, const Rec& r) {
  ASSERT_OK(t->GetField("A").Assign(r.a));
  ASSERT_OK(t->GetField("B").Assign(r.b));
  ASSERT_OK(t->GetField("N").AssignInt(r.n));
  ASSERT_OK(t->GetField("D").Assign(r.d));
}

TEST(TagConsistency, RandomChangesKeepEveryTagInOrder) {
  std::string base = testsupport::MakeTempDir("random") + "/RANDOM";
  std::vector<xbase::TagDef> defs;
  for (const TagModel& m : kTags) defs.push_back({m.name, m.expression, m.filter, m.unique, m.descending});
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(base, {{"A", 'C', 120, 0}, {"B", 'C', 120, 0}, {"N", 'N', 6, 0}, {"D", 'D', 8, 0}},
                          defs, &t));
  // The fixed seed lets a failing batch be repeated by running the same build again.
  std::mt19937 rng(12345);
  std::vector<Rec> recs;
  for (int batch = 0; batch < 12; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    for (int op = 0; op < 300; ++op) {
      unsigned kind = rng() % 10;
      // Of ten draws, five append, three reassign, one deletes and one recalls. An empty model
      // forces an append, since the other branch takes a remainder by recs.size().
      if (kind < 5 || recs.empty()) {
        Rec r = RandomRec(rng);
        ASSERT_OK(t->AppendStart());
        Store(t.get(), r);
        ASSERT_OK(t->Append());
        recs.push_back(r);
      } else {
        uint32_t recno = 1 + static_cast<uint32_t>(rng() % recs.size());
        ASSERT_OK(t->Go(recno));
        Rec& r = recs[recno - 1];
        if (kind < 8) {
          Rec n = RandomRec(rng);
          // Assigning fields leaves the table's deletion mark alone, so the model carries the old
          // mark over to the new values.
          n.deleted = r.deleted;
          Store(t.get(), n);
          r = n;
        } else if (kind == 8) {
          ASSERT_OK(t->Delete());
          r.deleted = true;
        } else {
          ASSERT_OK(t->Recall());
          r.deleted = false;
        }
      }
    }
    // Batches run in a cycle of four: no extra step, reindex, reopen, pack. The first therefore
    // checks tags kept up by single changes alone.
    if (batch % 4 == 3) {
      ASSERT_OK(t->Pack());
      // remove_if keeps the survivors in order, so positions go on matching the record numbers
      // after a pack: with record 2 of 3 deleted, old record 3 becomes 2 on both sides.
      recs.erase(std::remove_if(recs.begin(), recs.end(), [](const Rec& r) { return r.deleted; }),
                 recs.end());
    } else if (batch % 4 == 1) {
      ASSERT_OK(t->Reindex());
    } else if (batch % 4 == 2) {
      ASSERT_OK(t->Close());
      ASSERT_OK(Table::Open(base, &t));
    }
    ASSERT_OK(t->Check());
    ASSERT_EQ(t->RecCount(), recs.size());
    for (const TagModel& m : kTags) {
      SCOPED_TRACE(m.name);
      // Tags are looked up by name each time because the reopen above replaces the Table and its
      // tags.
      ASSERT_OK(t->SelectTag(t->FindTag(m.name)));
      std::vector<uint32_t> got;
      ASSERT_OK(t->Top());
      while (!t->Eof()) {
        got.push_back(t->RecNo());
        bool atEnd = false;
        ASSERT_OK(t->Skip(1, &atEnd));
      }
      std::vector<uint32_t> want = ExpectedOrder(m, recs);
      ASSERT_EQ(got, want);
      // And backwards from the bottom, ending on the first record with Bof set.
      std::vector<uint32_t> back;
      ASSERT_OK(t->Bottom());
      while (!t->Eof()) {
        back.push_back(t->RecNo());
        bool atEnd = false;
        ASSERT_OK(t->Skip(-1, &atEnd));
        // The loop tests only Eof, and a skip back past the start stays on the first record.
        // Without the break that record would be collected again and again.
        if (atEnd) {
          EXPECT_TRUE(t->Bof());
          EXPECT_EQ(t->RecNo(), want.front());
          break;
        }
      }
      std::reverse(back.begin(), back.end());
      ASSERT_EQ(back, want);
    }
    ASSERT_OK(t->SelectTag(nullptr));
  }
}

}  // namespace

namespace {

// A change of one field leaves alone the tags that read none of it: each tag that reads
// it, whole or through a function (SUBSTR, STR, a FOR expression, DELETED()), must still
// move its entry.
TEST(TagConsistency, AChangeOfOneFieldMovesEveryTagThatReadsIt) {
  std::string base = testsupport::MakeTempDir("onefield") + "/ONEFIELD";
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(base, {{"A", 'C', 10, 0}, {"B", 'C', 10, 0}, {"N", 'N', 6, 0}},
                          {{"PART", "SUBSTR(A,3,4)", "", false, false},
                           {"NUMB", "STR(N,6)+B", "", false, false},
                           {"FORA", "B", "SUBSTR(A,1,1) = 'x'", false, false},
                           {"LIVE", "B", ".NOT. DELETED()", false, false},
                           {"ONLYB", "B", "", false, false}},
                          &t));
  for (int i = 1; i <= 40; ++i) {
    ASSERT_OK(t->AppendStart());
    ASSERT_OK(t->GetField("A").Assign((i % 2 ? "x-" : "y-") + std::to_string(1000 + i)));
    ASSERT_OK(t->GetField("B").Assign("b" + std::to_string(100 - i)));
    ASSERT_OK(t->GetField("N").AssignInt(i * 7));
    ASSERT_OK(t->Append());
  }
  struct Change {
    uint32_t recno;
    const char* field;  // null: delete, then recall on the next
    const char* value;
    const char* tag;  // a tag that must find the record by key afterwards
    const char* key;
  };
  const Change kChanges[] = {
      {5, "A", "x-0001", "PART", "0001"},  // SUBSTR of A moves
      {6, "A", "y-9999", "PART", "9999"},  // and FORA's filter lets record 6 go
      {7, "N", "-3", "NUMB", "    -3"},    // STR of N moves
      {8, "A", "x-1008", "FORA", "b92"},   // the filter takes record 8 in
      {9, nullptr, nullptr, "ONLYB", "b91"}, {10, "B", "a", "ONLYB", "a"},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(std::to_string(c.recno));
    ASSERT_OK(t->Go(c.recno));
    if (c.field)
      ASSERT_OK(t->GetField(c.field).Assign(c.value));
    else
      ASSERT_OK(t->Delete());
    ASSERT_OK(t->Go(1));
    ASSERT_OK(t->Check());
    ASSERT_OK(t->SelectTag(t->FindTag(c.tag)));
    xbase::SeekResult found;
    ASSERT_OK(t->Seek(c.key, &found));
    EXPECT_EQ(found, xbase::SeekResult::kFound);
    EXPECT_EQ(t->RecNo(), c.recno);
    ASSERT_OK(t->SelectTag(nullptr));
  }
  // The deleted record left LIVE and comes back when recalled.
  ASSERT_OK(t->SelectTag(t->FindTag("LIVE")));
  xbase::SeekResult found;
  ASSERT_OK(t->Seek("b91", &found));
  EXPECT_NE(found, xbase::SeekResult::kFound);
  ASSERT_OK(t->Go(9));
  ASSERT_OK(t->Recall());
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Seek("b91", &found));
  EXPECT_EQ(found, xbase::SeekResult::kFound);
}

TEST(TagConsistency, EmptiedNodesAreFreedAndReused) {
  std::string base = testsupport::MakeTempDir("freed") + "/FREED";
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(base, {{"A", 'C', 100, 0}}, {{"LIVE", "A", ".NOT.DELETED()", false, false}}, &t));
  auto fill = [&](int from) {
    for (int i = from; i < from + 1500; ++i) {
      ASSERT_OK(t->AppendStart());
      // 7919 shares no factor with 100000, so the keys of both fills are all different, and they
      // arrive scattered over the key range: 12 gives 95028, 13 gives 2947.
      ASSERT_OK(t->GetField("A").Assign("key " + std::to_string(i * 7919 % 100000)));
      ASSERT_OK(t->Append());
    }
  };
  fill(0);
  // The flush comes before the file is measured, so that pages still held in memory are counted.
  ASSERT_OK(t->Flush());
  size_t grown = testsupport::ReadFile(base + ".CDX").size();
  // Deleting every record empties every leaf of the tag: all but the root go to the
  // free list, and the next records are stored in those pages again.
  for (uint32_t r = 1; r <= 1500; ++r) {
    ASSERT_OK(t->Go(r));
    ASSERT_OK(t->Delete());
  }
  ASSERT_OK(t->Check());
  ASSERT_OK(t->SelectTag(t->FindTag("LIVE")));
  ASSERT_OK(t->Top());
  EXPECT_TRUE(t->Eof());
  fill(1500);
  ASSERT_OK(t->Check());
  ASSERT_OK(t->Flush());
  // Eight pages of 512 bytes are allowed for trees that split differently.
  EXPECT_LE(testsupport::ReadFile(base + ".CDX").size(), grown + 8 * 512);
  std::vector<uint32_t> got;
  ASSERT_OK(t->Top());
  while (!t->Eof()) {
    got.push_back(t->RecNo());
    bool atEnd = false;
    ASSERT_OK(t->Skip(1, &atEnd));
  }
  // The table now has 3000 records, but the filter admits only the 1500 of the second fill.
  EXPECT_EQ(got.size(), 1500u);
}

}  // namespace

namespace {

TEST(TagConsistency, BuildsOfLargeTreesKeepEveryKeyInOrder) {
  // Long keys that hardly compress: two or three per leaf and two per interior node, so a
  // build holds thousands of nodes per level (more than it keeps in memory at once).
  std::string base = testsupport::MakeTempDir("large") + "/LARGE";
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Create(base, {{"K", 'C', 240, 0}}, {{"K_TAG", "K", "", false, false}}, &t));
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, uint32_t>> want;
  for (uint32_t recno = 1; recno <= 3000; ++recno) {
    std::string key(240, ' ');
    for (char& c : key) c = static_cast<char>('a' + rng() % 26);
    // The first copy is made at record 7, when want already has six entries to choose from.
    if (recno % 7 == 0) key = want[rng() % want.size()].first;  // some equal keys
    ASSERT_OK(t->AppendStart());
    ASSERT_OK(t->GetField("K").Assign(key));
    ASSERT_OK(t->Append());
    want.emplace_back(key, recno);
  }
  std::sort(want.begin(), want.end());
  // The appends grew the tree key by key; the reindex replaces it with one built in bulk, which
  // the walk and seeks below examine.
  ASSERT_OK(t->Reindex());
  ASSERT_OK(t->Check());
  ASSERT_OK(t->SelectTag(t->FindTag("K_TAG")));
  ASSERT_OK(t->Top());
  size_t i = 0;
  while (!t->Eof()) {
    // Stops a walk that returns too many records before want is read past its end; the count after
    // the loop catches one that returns too few.
    ASSERT_LT(i, want.size());
    ASSERT_EQ(t->RecNo(), want[i].second) << i;
    ++i;
    bool atEnd = false;
    ASSERT_OK(t->Skip(1, &atEnd));
  }
  EXPECT_EQ(i, want.size());
  for (size_t probe = 0; probe < want.size(); probe += 97) {
    xbase::SeekResult found;
    ASSERT_OK(t->Seek(want[probe].first, &found));
    EXPECT_EQ(found, xbase::SeekResult::kFound);
  }
}

}  // namespace
