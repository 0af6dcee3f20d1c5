// One 512-byte node of a compact-index B+-tree, decoded into whole keys and encoded
// back, with the duplicate and trailing compression of leaf nodes.
//
// Node header (all integers little-endian):
//   0  2  attributes: 1 root, 2 leaf (3 = a root that is a leaf)
//   2  2  number of keys
//   4  4  left sibling offset (0xFFFFFFFF: none)
//   8  4  right sibling offset (0xFFFFFFFF: none)
// Interior node, from 12: entries of key length + 8 bytes: the whole key, the record
// number big-endian, the child offset big-endian; each entry is the greatest
// (key, record) of its child.
// Leaf node: 12 free bytes (2), record mask (4), duplicate mask (1), trailing mask (1),
// record bits (1), duplicate bits (1), trailing bits (1), entry width W (1); from 24 the
// W-byte entries (record number in the low bits, duplicate count above it, trailing
// count on top); the stored key bytes packed backwards from offset 511. See
// docs/cdx-format.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/Status.h"

namespace xbase {

constexpr int kPageSize = 512;
constexpr uint32_t kNoNode = 0xFFFFFFFF;
constexpr int kLeafSpace = kPageSize - 24;      // entries plus stored key bytes
constexpr int kInteriorSpace = kPageSize - 12;  // interior entries
constexpr int kMaxKeyLength = 240;
// Bits of a node's attributes.
constexpr uint16_t kNodeRoot = 1;
constexpr uint16_t kNodeLeaf = 2;
// Attributes above this are no node's (some writers set bit 2 on nodes of their own kinds).
constexpr uint16_t kNodeAttributesMax = 7;

struct NodeEntry {
  std::string key;      // whole key, key length bytes
  uint32_t record = 0;  // record number (tag directory: offset of the tag header)
  uint32_t child = 0;   // interior nodes only: the child node's offset
};

struct Node {
  uint16_t attributes = 0;
  uint32_t left = kNoNode;
  uint32_t right = kNoNode;
  std::vector<NodeEntry> entries;

  bool IsLeaf() const { return (attributes & kNodeLeaf) != 0; }
  bool IsRoot() const { return (attributes & kNodeRoot) != 0; }
};

// Decodes a page. keyLength is the tag's, fill the byte compressed trailing bytes stand
// for. A page that breaks the layout gives kCorruption naming where (whereText).
Status DecodeNode(const uint8_t* page, int keyLength, char fill, const std::string& whereText, Node* node);

// Encodes node into page; false (page untouched) when the entries do not fit.
bool EncodeNode(const Node& node, int keyLength, char fill, uint8_t* page);

// Encodes into out the leaf on page (as EncodeNode made it) with (key, record) added after
// its last entry, previous: that entry's key. The result is the page EncodeNode would give
// for the longer node; false (out untouched) when the entry does not fit or needs another
// layout, and the caller encodes the whole node.
bool AppendLeafEntry(const uint8_t* page, int keyLength, char fill, const std::string& previous,
                     const std::string& key, uint32_t record, uint8_t* out);

// The place in a leaf page for a new entry, found by reading the page's entries in order
// (each key rebuilt from the one before, only the two around the place kept).
struct LeafPlace {
  int count = 0;      // entries on the page
  int pos = 0;        // the first entry not less than the target: the new entry goes before it
  bool same = false;  // the entry at pos is the target itself
  int width = 0, recordBits = 0, duplicateBits = 0, trailingBits = 0;  // the page's layout
  int prefixEnd = 0;         // where the key bytes of the entries before pos begin (the lowest offset)
  int keyEnd = 0;            // where the key bytes of all entries begin
  int previousTrailing = 0;  // of the entry before pos
  int nextStored = 0, nextTrailing = 0;  // of the entry at pos
  uint32_t nextRecord = 0;
  uint8_t previous[kMaxKeyLength] = {};  // the key before pos
  uint8_t next[kMaxKeyLength] = {};      // the key at pos
};

// Finds where (key, record) belongs on the leaf page, ordered by key bytes, then record
// number. False when the page is no leaf this reads (the caller decodes it whole, which
// says what is wrong).
bool FindLeafPlace(const uint8_t* page, int keyLength, char fill, std::string_view key, uint32_t record,
                   LeafPlace* place);

// Encodes into out the leaf on page with (key, record) inserted at place.pos, before an
// entry of it (place.pos < place.count): the page EncodeNode would give for the longer
// node, when page is what EncodeNode gave. False (out untouched) when the entry does not
// fit or needs another layout, and the caller encodes the whole node.
bool InsertLeafEntry(const uint8_t* page, int keyLength, char fill, const LeafPlace& place,
                     std::string_view key, uint32_t record, uint8_t* out);

// Interior capacity in entries for a key length.
inline int InteriorCapacity(int keyLength) { return kInteriorSpace / (keyLength + 8); }

// The leaf layout for the largest record number a leaf holds.
struct LeafLayout {
  int recordBits = 0;
  int duplicateBits = 0;
  int trailingBits = 0;
  int width = 0;  // bytes per entry
};
LeafLayout ChooseLeafLayout(int keyLength, uint32_t largestRecord);

// Stored bytes of one key after the previous one in a leaf, as the encoder counts them.
int StoredKeyBytes(const char* previous, int previousTrailing, const char* key, int keyLength, char fill,
                   int* trailing);

}  // namespace xbase
