// Leaf and interior nodes: encode, decode, and the compression edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xbase/CdxNode.h"

using xbase::Node;
using xbase::NodeEntry;

namespace {

// Builds leaf entries in the order given, without sorting, so each test must list its keys already
// in order. Records count up from firstRecord, so equal keys still differ and ascend by record
// number. The child is 0.
std::vector<NodeEntry> Entries(const std::vector<std::string>& keys, uint32_t firstRecord = 1) {
  std::vector<NodeEntry> out;
  for (size_t i = 0; i < keys.size(); ++i)
    out.push_back({keys[i], firstRecord + static_cast<uint32_t>(i), 0});
  return out;
}

// Cuts as well as fills. "Devon Parks" at length 10 becomes "Devon Park", equal to the key listed
// before it, so those two entries differ only by record number.
std::string Pad(std::string s, size_t n, char fill = ' ') {
  s.resize(n, fill);
  return s;
}

struct RoundTrip {
  const char* name;
  int keyLength;
  char fill;
  std::vector<std::string> keys;
  uint32_t firstRecord;
};

// Encodes each case, decodes the page into a fresh node, then reads the layout bytes directly, so
// an encoder and decoder that agree on a wrong layout still fail.
TEST(CdxNode, LeafRoundTrips) {
  const RoundTrip kCases[] = {
      {"all blank keys", 10, ' ', {Pad("", 10), Pad("", 10), Pad("", 10)}, 1},
      {"one-byte keys", 1, ' ', {"A", "A", "B", " ", "Z"}, 1},
      {"240-byte keys", 240, ' ', {Pad("x", 240), Pad("x", 240), Pad(std::string(240, 'y'), 240)}, 70000},
      {"prefix reaches the previous trailing",
       10,
       ' ',
       {Pad("Devon", 10), Pad("Devon Park", 10), Pad("Devon Parks", 10)},
       1},
      {"equal keys",
       8,
       '\0',
       {Pad("\xC0\x20", 8, '\0'), Pad("\xC0\x20", 8, '\0'), Pad("\xC0\x21", 8, '\0')},
       60},
      {"stored blanks inside", 10, ' ', {"AB  CD    ", "AB  CE    ", "AB        "}, 1},
      {"record numbers beyond 24 bits", 30, ' ', {Pad("a", 30), Pad("b", 30)}, 20000000},
  };
  for (const RoundTrip& c : kCases) {
    // Names the case in any failure. A failing ASSERT leaves the whole test, so later cases do not
    // run, while EXPECT lets the loop go on.
    SCOPED_TRACE(c.name);
    Node node;
    node.attributes = 3;
    node.entries = Entries(c.keys, c.firstRecord);
    uint8_t page[xbase::kPageSize];
    ASSERT_TRUE(xbase::EncodeNode(node, c.keyLength, c.fill, page));
    Node back;
    // Key length and fill must be the ones used to encode: the fill restores the trailing bytes
    // the page does not store.
    xbase::Status s = xbase::DecodeNode(page, c.keyLength, c.fill, c.name, &back);
    ASSERT_TRUE(s.ok()) << s.message();
    // Stops here on a count mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(back.entries.size(), node.entries.size());
    for (size_t i = 0; i < node.entries.size(); ++i) {
      EXPECT_EQ(back.entries[i].key, node.entries[i].key) << i;
      EXPECT_EQ(back.entries[i].record, node.entries[i].record) << i;
    }
    // Layout fields: R + D + T = 8 W, D = T = bits of the key length, free bytes exact.
    int r = page[20], d = page[21], t = page[22], w = page[23];
    EXPECT_EQ(r + d + t, 8 * w);
    int bits = 0;
    // Counts the bits needed to write the key length itself: 10 goes 10, 5, 2, 1 and gives 4,
    // while 240 gives 8.
    for (int k = c.keyLength; k; k >>= 1) ++bits;
    EXPECT_EQ(d, bits);
    EXPECT_EQ(t, bits);
    EXPECT_GE(w, 3);
    // The sum is one past the last record used and never 0, for which __builtin_clz is undefined.
    // For first record 70000 and three keys, 70003 needs 17 bits; with D = T = 8 the entry must
    // then be at least 5 bytes, leaving R = 24.
    EXPECT_GE(r, 32 - __builtin_clz(c.firstRecord + static_cast<uint32_t>(c.keys.size())));
  }
}

TEST(CdxNode, AppendingToALeafGivesTheWholeEncoding) {
  struct Case {
    const char* name;
    int keyLength;
    char fill;
    std::vector<std::string> keys;
    uint32_t firstRecord;
    bool patches;  // false: the caller has to encode the whole node
  };
  // With one-byte keys an entry is 3 bytes and only the first "N" stores its text, the rest
  // repeating it. 162 entries take 162 * 3 + 1 = 487 of the 488 bytes after the header; 163 would
  // need 489 for the entries alone.
  std::vector<std::string> many(163, "N");  // 162 fit a leaf
  // In the wider-entry case the page holds only record 0xFFFFFF, which fits 24 bits. The appended
  // record is 0x1000000 and needs 25, so the existing entry would have to be rewritten too.
  const Case kCases[] = {
      {"one-byte keys", 1, ' ', {"A", "A", "B", " ", "Z"}, 1, true},
      {"shares a prefix and ends in blanks",
       10,
       ' ',
       {Pad("Devon", 10), Pad("Devon Park", 10), Pad("Devon Parks", 10)},
       1,
       true},
      {"numeric keys", 8, '\0', {Pad("\xC0\x20", 8, '\0'), Pad("\xC0\x21", 8, '\0')}, 60, true},
      {"240-byte keys", 240, ' ', {Pad("x", 240), Pad(std::string(240, 'y'), 240)}, 70000, true},
      {"record number needs a wider entry", 10, ' ', {Pad("a", 10), Pad("b", 10)}, 0xFFFFFF, false},
      {"leaf is full", 1, ' ', many, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node node;
    node.attributes = 3;
    node.entries = Entries(c.keys, c.firstRecord);
    NodeEntry last = node.entries.back();
    // Every case has at least two keys, so a last entry remains for the back() call below.
    node.entries.pop_back();
    uint8_t before[xbase::kPageSize], whole[xbase::kPageSize], patched[xbase::kPageSize];
    ASSERT_TRUE(xbase::EncodeNode(node, c.keyLength, c.fill, before));
    // The key now last in the leaf is passed along because the new key's shared prefix is counted
    // against it.
    bool ok = xbase::AppendLeafEntry(before, c.keyLength, c.fill, node.entries.back().key, last.key,
                                     last.record, patched);
    EXPECT_EQ(ok, c.patches);
    node.entries.push_back(last);
    // Only a successful append is compared. The full-leaf case could not be encoded whole, and its
    // 163 entries would fail the ASSERT below.
    if (ok) {
      ASSERT_TRUE(xbase::EncodeNode(node, c.keyLength, c.fill, whole));
      // Compares all 512 bytes, including the unused gap between entries and key text, so the
      // append must produce the complete page and not just the changed parts.
      EXPECT_EQ(0, std::memcmp(patched, whole, xbase::kPageSize));
    }
  }
}

// An entry inserted anywhere before the last of a leaf, found by reading the page alone,
// gives the page the whole node's encoding gives: keys sharing prefixes and trailing
// fill, the first place, equal keys told apart by record number, numeric keys.
TEST(CdxNode, InsertingIntoALeafGivesTheWholeEncoding) {
  struct Case {
    const char* name;
    int keyLength;
    char fill;
    std::vector<std::string> keys;  // in order; the one at `inserted` goes in last
    size_t inserted;
  };
  const Case kCases[] = {
      {"first place", 10, ' ', {Pad("Alder", 10), Pad("Birch", 10), Pad("Birches", 10), Pad("Cedar", 10)}, 0},
      {"shares its prefix with both neighbours",
       10,
       ' ',
       {Pad("Devon", 10), Pad("Devon Park", 10), Pad("Devon Parks", 10), Pad("Dorset", 10)},
       2},
      {"equal keys, a record number between", 4, ' ', {"NNNN", "NNNN", "NNNN", "ZZ  "}, 1},
      {"numeric keys",
       8,
       '\0',
       {Pad("\xC0\x20", 8, '\0'), Pad("\xC0\x21", 8, '\0'), Pad("\xC1", 8, '\0')},
       1},
      {"240-byte keys",
       240,
       ' ',
       {Pad("subject a", 240), Pad("subject b title", 240), Pad("subject c", 240)},
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node node;
    node.attributes = 3;
    // Records start at 10. In the equal-keys case the three "NNNN" entries get 10, 11 and 12;
    // taking out 11 leaves 10 and 12, so only the record number can put the target at position 1.
    node.entries = Entries(c.keys, 10);
    const NodeEntry target = node.entries[c.inserted];
    node.entries.erase(node.entries.begin() + static_cast<long>(c.inserted));
    uint8_t before[xbase::kPageSize], whole[xbase::kPageSize], patched[xbase::kPageSize];
    ASSERT_TRUE(xbase::EncodeNode(node, c.keyLength, c.fill, before));
    xbase::LeafPlace place;
    ASSERT_TRUE(xbase::FindLeafPlace(before, c.keyLength, c.fill, target.key, target.record, &place));
    EXPECT_EQ(place.pos, static_cast<int>(c.inserted));
    EXPECT_FALSE(place.same);
    // The place was found in this same page and is valid only for it; any change to the leaf calls
    // for a new search.
    ASSERT_TRUE(
        xbase::InsertLeafEntry(before, c.keyLength, c.fill, place, target.key, target.record, patched));
    node.entries.insert(node.entries.begin() + static_cast<long>(c.inserted), target);
    ASSERT_TRUE(xbase::EncodeNode(node, c.keyLength, c.fill, whole));
    EXPECT_EQ(0, std::memcmp(patched, whole, xbase::kPageSize));
    // Found again, it is the entry itself.
    ASSERT_TRUE(xbase::FindLeafPlace(whole, c.keyLength, c.fill, target.key, target.record, &place));
    EXPECT_TRUE(place.same);
  }
  // A full leaf takes no more.
  Node full;
  full.attributes = 3;
  full.entries = Entries(std::vector<std::string>(162, "N"));
  uint8_t page[xbase::kPageSize], out[xbase::kPageSize];
  ASSERT_TRUE(xbase::EncodeNode(full, 1, ' ', page));
  xbase::LeafPlace place;
  // "A" sorts before every "N", so the place is 0. The search succeeds on a full leaf; it is the
  // insert that refuses the 163rd entry.
  ASSERT_TRUE(xbase::FindLeafPlace(page, 1, ' ', "A", 5, &place));
  EXPECT_EQ(place.pos, 0);
  EXPECT_FALSE(xbase::InsertLeafEntry(page, 1, ' ', place, "A", 5, out));
}

TEST(CdxNode, CompressionMatchesTheFormat) {
  // All-blank key: nothing stored, trailing = key length.
  Node node;
  node.attributes = 3;
  node.entries = Entries({Pad("", 10), Pad(" None", 10), Pad("ADR-Foley", 10), Pad("AVID", 10)}, 1);
  uint8_t page[xbase::kPageSize];
  ASSERT_TRUE(xbase::EncodeNode(node, 10, ' ', page));
  // Reads a 3-byte entry, low byte first. At key length 10 the record fills the low 16 bits, dup
  // the next 4 and trail the top 4, so dup 1 with trail 6 shows as 0x61. The page is captured by
  // reference, so calls after the second encoding see the new bytes.
  auto entry = [&](int i) { return page[24 + 3 * i] | (page[25 + 3 * i] << 8) | (page[26 + 3 * i] << 16); };
  EXPECT_EQ(entry(0) >> 16, 0xA0);  // dup 0, trail 10
  EXPECT_EQ(entry(1) >> 16, 0x50);  // dup 0, trail 5: " None"
  EXPECT_EQ(entry(2) >> 16, 0x10);  // "ADR-Foley", trail 1
  EXPECT_EQ(entry(3) >> 16, 0x61);  // dup 1 ("A"), trail 6, stores "VID"
  // Key text grows down from the end of the page. The blank first key stores nothing, so " None"
  // takes the last five bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page) + 512 - 5, 5), " None");
  int freeBytes = page[12] | (page[13] << 8);
  // 488 is the 512-byte page less its 24-byte header; four entries and 17 bytes of text leave 459.
  EXPECT_EQ(freeBytes, 488 - 4 * 3 - (0 + 5 + 9 + 3));
  // A duplicate prefix never reaches into the previous key's compressed blanks.
  node.entries = Entries({Pad("Devon", 10), Pad("Devon Park", 10)}, 1);
  ASSERT_TRUE(xbase::EncodeNode(node, 10, ' ', page));
  // Both keys have a blank in sixth place, but in "Devon" it belongs to the dropped trailing part.
  // The second key therefore stores " Park", five bytes.
  EXPECT_EQ((entry(1) >> 16) & 0x0F, 5);  // dup 5, not 6
}

TEST(CdxNode, InteriorRoundTripAndCapacity) {
  Node node;
  node.attributes = 1;
  // Fills the node exactly, with keys ascending from "k100" and children at page multiples from
  // 1536.
  for (int i = 0; i < xbase::InteriorCapacity(10); ++i)
    node.entries.push_back(
        {Pad("k" + std::to_string(100 + i), 10), static_cast<uint32_t>(i + 1), 512u * (i + 3)});
  uint8_t page[xbase::kPageSize];
  ASSERT_TRUE(xbase::EncodeNode(node, 10, ' ', page));
  // Record and child are big-endian.
  EXPECT_EQ(page[12 + 10 + 3], 1);
  EXPECT_EQ(page[12 + 14 + 2], 6);  // child 1536 = 0x600
  Node back;
  ASSERT_TRUE(xbase::DecodeNode(page, 10, ' ', "interior", &back).ok());
  ASSERT_EQ(back.entries.size(), node.entries.size());
  EXPECT_EQ(back.entries.back().child, node.entries.back().child);
  // One entry over capacity must make the encoder return false.
  node.entries.push_back(node.entries.back());
  EXPECT_FALSE(xbase::EncodeNode(node, 10, ' ', page));
  // Two entries of 240 + 4 + 4 bytes after the 12-byte header end at 508 of 512.
  EXPECT_EQ(xbase::InteriorCapacity(240), 2);
}

TEST(CdxNode, DamagedPagesAreCorruption) {
  Node node;
  node.attributes = 2;
  node.entries = Entries({Pad("abc", 10), Pad("abd", 10)}, 1);
  uint8_t good[xbase::kPageSize];
  ASSERT_TRUE(xbase::EncodeNode(node, 10, ' ', good));
  struct Damage {
    const char* name;
    int offset;
    uint8_t value;
  };
  // Each row spoils one byte. 200 keys would need 600 bytes of entries, a record width of 3 breaks
  // R + D + T = 8 W, and 0x0F gives the first entry a dup of 15 with no key before it to copy
  // from.
  const Damage kDamage[] = {
      {"attributes", 0, 9},  {"key count", 2, 200},         {"entry width", 23, 0},
      {"bit widths", 20, 3}, {"first entry dup", 26, 0x0F},
  };
  for (const Damage& d : kDamage) {
    SCOPED_TRACE(d.name);
    uint8_t page[xbase::kPageSize];
    // Starts again from the good page, so each damage is tested alone.
    std::memcpy(page, good, sizeof page);
    page[d.offset] = d.value;
    Node back;
    xbase::Status s = xbase::DecodeNode(page, 10, ' ', "damaged.cdx", &back);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), xbase::kErrRead);
    EXPECT_NE(s.message().find("damaged.cdx"), std::string::npos);
  }
  Node back;
  // The page itself is intact; the key length of 241 is what must be refused, one more than the
  // longest keys used above.
  EXPECT_FALSE(xbase::DecodeNode(good, 241, ' ', "x", &back).ok());
}

}  // namespace
