// One tag of a compound index: its header (key and FOR expressions, key length,
// options) and its B+-tree, with key insertion and removal (node splits, empty nodes
// unlinked and freed), ordered movement through the leaves, seeks and a structure
// check.
//
// Tag header (1024 bytes, integers little-endian):
//   0   4  root node offset          12  2  key length
//   14  1  options (0x01 unique, 0x08 FOR, 0x20 compact, 0x40 compound, 0x80 directory)
//   15  1  signature (1)             502 2  1 = descending
//   504 2  FOR offset in the pool    506 2  FOR length with its 0x00
//   508 2  key offset in the pool    510 2  key length with its 0x00
//   512 512 expression pool
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xbase/CdxNode.h"
#include "xbase/Expression.h"
#include "xbase/Status.h"
#include "xbase/Table.h"

namespace xbase {

class CdxFile;

constexpr uint8_t kOptionUnique = 0x01;
constexpr uint8_t kOptionFor = 0x08;
constexpr uint8_t kOptionCompact = 0x20;
constexpr uint8_t kOptionCompound = 0x40;
constexpr uint8_t kOptionDirectory = 0x80;

// A position in a tag: one entry of one leaf, with a copy of that leaf's entries.
struct TagCursor {
  uint64_t generation = 0;  // the tag's generation the copy belongs to
  uint32_t leaf = 0;
  int index = -1;
  Node node;
  bool Valid() const { return index >= 0 && index < static_cast<int>(node.entries.size()); }
  const NodeEntry& Entry() const { return node.entries[static_cast<size_t>(index)]; }
};

class CdxTag : public Tag {
 public:
  explicit CdxTag(CdxFile* file) : m_file(file) {}

  const std::string& Name() const override { return m_name; }
  const std::string& Expression() const override { return m_expression; }
  const std::string& Filter() const override { return m_filter; }
  int KeyLength() const override { return m_keyLength; }
  bool IsUnique() const override { return (m_options & kOptionUnique) != 0; }
  bool IsDescending() const override { return m_descending; }

  CdxFile* File() const { return m_file; }
  uint32_t HeaderOffset() const { return m_headerOffset; }
  char Fill() const { return m_fill; }
  bool IsNumeric() const { return m_fill == '\0'; }

  // Reads the header at headerOffset and parses its expressions against fields. An
  // expression this engine cannot evaluate leaves the tag readable (walks, seeks) but
  // not maintainable: Evaluable() is then false.
  Status Load(uint32_t headerOffset, const std::string& name, const std::vector<FieldDef>& fields);
  // Sets the tag up as the directory tree of the file (names, header offsets).
  void DefineDirectory(uint32_t root, int keyLength) {
    m_memo.valid = m_memoOther.valid = false;
    m_name = "(directory)";
    m_root = root;
    m_keyLength = keyLength;
    m_fill = ' ';
    m_options = kOptionCompact | kOptionCompound | kOptionDirectory;
    ++m_generation;
  }
  // Sets up a new tag from its definition (expressions already checked by the caller).
  Status Define(const TagDef& def, const std::vector<FieldDef>& fields);
  // The 1024-byte header image for the given root.
  void HeaderImage(uint32_t root, uint8_t* out) const;
  void SetLocation(uint32_t headerOffset, uint32_t root) {
    m_headerOffset = headerOffset;
    m_root = root;
    ++m_generation;
  }

  bool Evaluable() const { return m_keyExpr != nullptr && m_evaluable; }
  const std::string& WhyNotEvaluable() const { return m_whyNot; }
  // Whether the record passes the FOR expression (true when there is none).
  bool Passes(std::string_view record, uint32_t recno) const;
  std::string KeyOf(std::string_view record, uint32_t recno) const;
  // Whether two images of one record agree in every byte the key and FOR expressions
  // read: the record then has the same key, and passes or fails alike.
  bool SameInputs(std::string_view a, std::string_view b) const;

  uint64_t Generation() const { return m_generation; }
  void Touch() { ++m_generation; }

  // Adds (key, recno). A unique tag keeps one entry per key, the lowest record number.
  Status Insert(const std::string& key, uint32_t recno);
  // Removes (key, recno); *missing is set when the entry was not there (a disagreement
  // between table and index the caller reports).
  Status Remove(const std::string& key, uint32_t recno, bool* missing);
  // Whether some entry has exactly this key; *recno gets the first one's record.
  Status FindKey(const std::string& key, bool* found, uint32_t* recno);

  // Movement in stored (ascending) order; the cursor is invalid at either end.
  Status First(TagCursor* c);
  Status Last(TagCursor* c);
  Status Next(TagCursor* c);
  Status Prev(TagCursor* c);
  // Positions on the first entry >= key (compared over key.size() bytes; with
  // withRecord the record number breaks ties). Invalid cursor: no such entry.
  Status SeekGe(std::string_view key, uint32_t recno, bool withRecord, TagCursor* c);

  // Walks the whole tree checking its structure (offsets, loops, levels, sibling links,
  // interior keys, order) and hands every leaf entry to visit in order (a failure from
  // visit ends the walk with that Status). Every node's offset goes into pages; a node
  // already there belongs to another tree, which is damage too.
  Status CheckStructure(const std::function<Status(const NodeEntry&)>& visit,
                        std::unordered_set<uint32_t>* pages);

  std::string Where(uint32_t offset) const;

 private:
  struct PathItem {
    uint32_t offset;
    Node node;  // decoded entries (interior nodes: only once they are to change)
    int index;  // entry followed (interior) or position (leaf)
    bool decoded = true;
    bool canonical = false;  // leaf: its page is exactly this tag's encoding of node
  };
  // Notes the bytes of the record the expressions read (m_reads).
  void NoteReads();
  Status EnsureDecoded(PathItem* item);
  // The common insert, without decoding a node: descends on the pages, finds the place on
  // the leaf and patches the page when the entry goes before one of the leaf's and fits.
  // *done false: the caller takes the general way (a split, the leaf's end, a page this
  // does not read).
  Status InsertInPlace(std::string_view key, uint32_t recno, bool* done);
  Status LoadNode(uint32_t offset, Node* node);
  Status StoreNode(uint32_t offset, const Node& node);
  Status Descend(std::string_view key, uint32_t recno, bool withRecord, std::vector<PathItem>* path);
  // encodedLeaf: the page of path's leaf already encoded, or null.
  Status Settle(std::vector<PathItem>* path, size_t level, const uint8_t* encodedLeaf = nullptr);
  Status SplitNode(const Node& node, std::vector<Node>* pieces) const;
  Status PatchSibling(uint32_t offset, bool leftPointer, uint32_t value);
  Status SetRoot(uint32_t root);
  Status Edge(TagCursor* c, bool last);
  void DetectFill();
  bool Fits(const Node& node) const;
  Status ShiftToSiblings(std::vector<PathItem>* path, size_t level, bool* changed);
  // Whether the parent's entry for its child already is (key, record), read from the
  // parent's page when it has not been decoded.
  Status ParentEntryIs(PathItem* parent, const NodeEntry& last, bool* same);
  // Keeps the leaf just written, decoded, for the next descent that reaches it.
  void Remember(uint32_t offset, const uint8_t* page, Node* leaf);
  // Gives a node's storage back for the next decode to reuse.
  void Recycle(Node* node) { std::swap(m_spare, *node); }

  CdxFile* m_file;
  std::string m_name;
  std::string m_expression;
  std::string m_filter;
  uint32_t m_headerOffset = 0;
  uint32_t m_root = 0;
  int m_keyLength = 0;
  uint8_t m_options = 0;
  bool m_descending = false;
  char m_fill = ' ';
  bool m_evaluable = false;
  std::string m_whyNot;
  std::unique_ptr<xbase::Expression> m_keyExpr;
  std::unique_ptr<xbase::Expression> m_filterExpr;
  std::vector<std::pair<int, int>> m_reads;  // (offset, length) of the bytes they read
  uint64_t m_generation = 1;

  // The last leaf this tag wrote (and the one before it), decoded, with the page image it was encoded to: a
  // descent that finds the same bytes on that page takes the entries from here instead
  // of decoding them again (appends in key order land on one leaf many times running).
  struct LeafMemo {
    bool valid = false;
    uint32_t offset = 0;
    uint8_t page[kPageSize];
    Node node;
  };
  LeafMemo m_memo;
  LeafMemo m_memoOther;              // the leaf written before that one
  Node m_spare;                      // storage of a node no longer needed, reused by the next decode
  std::vector<PathItem> m_seekPath;  // the descent of a seek, its storage kept for the next
};

// Orders (key, record) pairs as a tag does: key bytes over the key length, then record.
int CompareEntries(std::string_view a, uint32_t ra, std::string_view b, uint32_t rb);

}  // namespace xbase
