// Tag header parsing and the B+-tree operations of one tag.
#include "xbase/CdxTag.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "xbase/Ascii.h"
#include "xbase/ByteOrder.h"
#include "xbase/CdxFile.h"
#include "xbase/KeyEncoding.h"

namespace xbase {

namespace {

// Loads, searches, changes and checks the B+-tree of one tag. Load reads the tag's header pages
// and Define takes a definition instead; both set the key length and fill that node decoding
// depends on. Changes go down from the root to a leaf, edit it, and let Settle carry the effect
// upwards: writing, splitting or freeing nodes and keeping each parent entry equal to the greatest
// entry of its child. Insert first tries InsertInPlace, which touches a single leaf. Cursors walk
// the leaves through their sibling links and copy m_generation, which moves on with changes.
// kMaxDepth ends descents in a damaged tree.
constexpr int kMaxDepth = 100;

// Orders an entry against a search target over the target's length.
int CompareToTarget(const NodeEntry& e, std::string_view key, uint32_t recno, bool withRecord) {
  // A target shorter than the key is compared as a prefix, so "SMI" equals the entry "SMITH".
  // Records count only after the key bytes tie.
  size_t n = std::min(e.key.size(), key.size());
  int c = std::memcmp(e.key.data(), key.data(), n);
  if (c != 0) return c;
  if (!withRecord) return 0;
  if (e.record != recno) return e.record < recno ? -1 : 1;
  return 0;
}

// The entry of an interior page (count entries of keys kl bytes long) to descend by: the
// first whose (key, record) is not less than the target's, the last when all are less.
size_t ChildIndex(const uint8_t* page, size_t count, size_t kl, std::string_view key, uint32_t recno,
                  bool withRecord) {
  // Works on the raw page, so a descent need not build strings for interior nodes. count must not
  // be zero, since the result is count - 1 when the search runs off the end.
  size_t lo = 0, hi = count;
  const size_t n = std::min(kl, key.size());
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const uint8_t* e = page + 12 + mid * (kl + 8);
    int c = std::memcmp(e, key.data(), n);
    if (c == 0 && withRecord) {
      uint32_t r = GetBe32(e + kl);
      c = r < recno ? -1 : (r > recno ? 1 : 0);
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // A target beyond the last key still goes into the last child, where an insert would put it.
  // With keys 10, 20 and 30, target 15 gives index 1 and target 35 gives index 2.
  return lo == count ? count - 1 : lo;
}

// Unlike ChildIndex, this returns the number of entries when they are all less than the target:
// the position for an append.
size_t LowerBound(const Node& node, std::string_view key, uint32_t recno, bool withRecord) {
  size_t lo = 0, hi = node.entries.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (CompareToTarget(node.entries[mid], key, recno, withRecord) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

// The order of entries in a tree: key bytes compared as unsigned, then record number. Equal keys
// of different records are therefore distinct entries with a fixed order.
int CompareEntries(std::string_view a, uint32_t ra, std::string_view b, uint32_t rb) {
  int c = a.compare(b);
  if (c != 0) return c < 0 ? -1 : 1;
  if (ra != rb) return ra < rb ? -1 : 1;
  return 0;
}

std::string CdxTag::Where(uint32_t offset) const {
  return m_file->Path() + ": tag " + m_name + ", node at " + std::to_string(offset);
}

// Damaged offsets or lengths fail the load. An expression that does not parse usually does not:
// the tag stays readable with m_evaluable false and the reason in m_whyNot. An expression reported
// as too wide is an error.
Status CdxTag::Load(uint32_t headerOffset, const std::string& name, const std::vector<FieldDef>& fields) {
  // The remembered leaves belong to the tree known so far.
  m_memo.valid = m_memoOther.valid = false;
  m_name = UpperAscii(name);
  std::string where = m_file->Path() + ": tag " + m_name;
  // The header takes two pages in a row: the fields, then the pool with the expression texts.
  if (!m_file->ValidNode(headerOffset) || !m_file->ValidNode(headerOffset + kPageSize))
    return Status::Corruption(where + ": header offset " + std::to_string(headerOffset) +
                              " is outside the file");
  uint8_t h[kPageSize], pool[kPageSize];
  Status s = m_file->ReadPage(headerOffset, h);
  if (!s.ok()) return s;
  s = m_file->ReadPage(headerOffset + kPageSize, pool);
  if (!s.ok()) return s;
  m_headerOffset = headerOffset;
  m_root = GetLe32(h);
  m_keyLength = GetLe16(h + 12);
  m_options = h[14];
  m_descending = GetLe16(h + 502) != 0;
  if (m_keyLength < 1 || m_keyLength > kMaxKeyLength)
    return Status::Corruption(where + ": key length " + std::to_string(m_keyLength) + " does not fit");
  if (!m_file->ValidNode(m_root))
    return Status::Corruption(where + ": root node pointer " + std::to_string(m_root) +
                              " is outside the file");
  int forOffset = GetLe16(h + 504), forLength = GetLe16(h + 506), keyOffset = GetLe16(h + 508),
      keyLength = GetLe16(h + 510);
  // Copies one text out of the pool after checking that it lies within the page. It ends at the
  // first NUL or at the given length, and trailing spaces are dropped.
  auto text = [&](int offset, int length, std::string* out) {
    if (offset < 0 || length < 0 || offset + length > kPageSize) return false;
    const char* p = reinterpret_cast<const char*>(pool + offset);
    size_t n = 0;
    while (n < static_cast<size_t>(length) && p[n] != '\0') ++n;
    out->assign(p, n);
    while (!out->empty() && out->back() == ' ') out->pop_back();
    return true;
  };
  if (!text(keyOffset, keyLength, &m_expression) || !text(forOffset, forLength, &m_filter))
    return Status::Corruption(where + ": expression pool offsets are outside the header");
  m_keyExpr.reset();
  m_filterExpr.reset();
  m_reads.clear();
  m_evaluable = false;
  m_whyNot.clear();
  m_fill = ' ';
  bool tooWide = false;
  s = xbase::Expression::Parse(m_expression, fields, &m_keyExpr, &tooWide);
  if (tooWide) return Status::InvalidArgument(kErrExpression, where + ": " + s.message());
  if (!s.ok()) {
    m_whyNot = s.message();
    // The key type that would give the fill is unknown here, so the tree itself is asked.
    DetectFill();
    return Status::Ok();
  }
  ValueType type = m_keyExpr->Type();
  m_fill = KeyFill(type);
  m_evaluable = true;
  if (m_options & 0x02) {
    m_evaluable = false;
    // The file's keys would not match the ones computed here, so the tag is marked as one whose
    // keys cannot be evaluated, while its nodes can still be read.
    m_whyNot = "keys of nullable fields are not supported";
  } else if ((type == ValueType::kNumber || type == ValueType::kDate) && m_keyLength != kNumericKeyLength) {
    m_evaluable = false;
    m_whyNot = "numeric key of " + std::to_string(m_keyLength) + " bytes is not supported";
  }
  if (!m_filter.empty()) {
    s = xbase::Expression::Parse(m_filter, fields, &m_filterExpr, &tooWide);
    if (tooWide) return Status::InvalidArgument(kErrExpression, where + ": " + s.message());
    // A FOR text that parses but gives no logical value is handled like one that does not parse.
    if (s.ok() && m_filterExpr->Type() != ValueType::kLogical)
      s = Status::InvalidArgument(kErrExpression, "FOR expression \"" + m_filter + "\" is not logical");
    if (!s.ok()) {
      // Passes lets every record through when there is no filter object, so m_evaluable has to say
      // that this tag's filter cannot be applied.
      m_filterExpr.reset();
      m_evaluable = false;
      m_whyNot = s.message();
    }
  }
  NoteReads();
  ++m_generation;
  return Status::Ok();
}

// Collects the byte ranges of a record that the key and filter expressions read; SameInputs relies
// on this list being renewed whenever the expressions change.
void CdxTag::NoteReads() {
  m_reads.clear();
  if (m_keyExpr) m_keyExpr->ReadRanges(&m_reads);
  if (m_filterExpr) m_filterExpr->ReadRanges(&m_reads);
}

// Compares two record images over the noted ranges alone, so a change to a field the tag does not
// read counts as the same. A range that reaches past the record gives false, the answer that leads
// to no shortcut.
bool CdxTag::SameInputs(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (const auto& [offset, length] : m_reads) {
    const size_t at = static_cast<size_t>(offset), n = static_cast<size_t>(length);
    if (at + n > a.size() || std::memcmp(a.data() + at, b.data() + at, n) != 0) return false;
  }
  return true;
}

void CdxTag::DetectFill() {
  // Without a usable expression the key type is unknown; interior entries hold whole
  // keys, so the fill that rebuilds a leaf's last key as its parent holds it is right.
  Node parent;
  uint32_t offset = m_root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    // A root that is itself a leaf has no parent entry to compare with, so the fill stays as it
    // was set.
    if (!LoadNode(offset, &parent).ok() || parent.IsLeaf() || parent.entries.empty()) return;
    Node child;
    if (!LoadNode(parent.entries.front().child, &child).ok()) return;
    if (child.IsLeaf()) {
      // Example with 4-byte keys: the leaf stores "AB" and a trailing count of 2. Decoded with
      // spaces it differs from a parent entry of "AB" and two zero bytes, so the zero fill is
      // tried.
      if (!child.entries.empty() && child.entries.back().key != parent.entries.front().key) {
        m_fill = '\0';
        Node again;
        // When zero does not reproduce the parent's key either, the space comes back.
        if (!LoadNode(parent.entries.front().child, &again).ok() || again.entries.empty() ||
            again.entries.back().key != parent.entries.front().key)
          m_fill = ' ';
      }
      return;
    }
    offset = parent.entries.front().child;
  }
}

// Sets the tag up from a definition; the root and header offset are left alone. It fills members
// as it goes, so after a failure the object holds a mixture of old and new values.
Status CdxTag::Define(const TagDef& def, const std::vector<FieldDef>& fields) {
  m_memo.valid = m_memoOther.valid = false;
  m_name = UpperAscii(def.name);
  m_expression = def.expression;
  m_filter = def.filter;
  m_descending = def.descending;
  m_options = kOptionCompact | kOptionCompound;
  if (def.unique) m_options |= kOptionUnique;
  if (!def.filter.empty()) m_options |= kOptionFor;
  Status s = xbase::Expression::Parse(def.expression, fields, &m_keyExpr);
  if (!s.ok()) return s;
  m_filterExpr.reset();
  if (!def.filter.empty()) {
    s = xbase::Expression::Parse(def.filter, fields, &m_filterExpr);
    if (!s.ok()) return s;
    if (m_filterExpr->Type() != ValueType::kLogical)
      return Status::InvalidArgument(kErrExpression, "FOR expression \"" + def.filter + "\" is not logical");
  }
  ValueType type = m_keyExpr->Type();
  m_fill = KeyFill(type);
  // Character keys are as wide as the expression, logical ones take one byte, and other types use
  // the fixed numeric length.
  m_keyLength =
      type == ValueType::kChar ? m_keyExpr->Width() : (type == ValueType::kLogical ? 1 : kNumericKeyLength);
  if (m_keyLength < 1 || m_keyLength > kMaxKeyLength)
    return Status::InvalidArgument(kErrExpression, "tag " + m_name + ": key length " +
                                                       std::to_string(m_keyLength) + " does not fit (1 to " +
                                                       std::to_string(kMaxKeyLength) + " bytes)");
  m_evaluable = true;
  m_whyNot.clear();
  NoteReads();
  ++m_generation;
  return Status::Ok();
}

// Builds both header pages for the given root without writing them; Load reads the same layout
// back. The two texts with their NULs must fit the 512-byte pool.
void CdxTag::HeaderImage(uint32_t root, uint8_t* out) const {
  std::memset(out, 0, 2 * kPageSize);
  PutLe32(out, root);
  PutLe16(out + 12, static_cast<uint32_t>(m_keyLength));
  out[14] = m_options;
  out[15] = 1;
  PutLe16(out + 502, m_descending ? 1 : 0);
  // The lengths include the closing NUL, which the memset has already supplied. "NAME" takes 5
  // bytes at pool offset 0, so the filter begins at 5. An empty filter is still one NUL long.
  size_t keyLen = m_expression.size() + 1;
  size_t forLen = m_filter.size() + 1;
  PutLe16(out + 504, static_cast<uint32_t>(keyLen));
  PutLe16(out + 506, static_cast<uint32_t>(forLen));
  PutLe16(out + 508, 0);
  PutLe16(out + 510, static_cast<uint32_t>(keyLen));
  std::memcpy(out + kPageSize, m_expression.data(), m_expression.size());
  std::memcpy(out + kPageSize + keyLen, m_filter.data(), m_filter.size());
}

bool CdxTag::Passes(std::string_view record, uint32_t recno) const {
  return !m_filterExpr || m_filterExpr->IsTrue(record, recno);
}

// Needs a parsed key expression, so callers must not ask for keys of a tag whose expression failed
// to parse.
std::string CdxTag::KeyOf(std::string_view record, uint32_t recno) const {
  return m_keyExpr->Key(record, m_keyLength, recno);
}

// The offset is checked first because it comes from a page or header of the file, which may be
// damaged.
Status CdxTag::LoadNode(uint32_t offset, Node* node) {
  if (!m_file->ValidNode(offset))
    return Status::Corruption(Where(offset) + ": node pointer is outside the file");
  uint8_t page[kPageSize];
  Status s = m_file->ReadPage(offset, page);
  if (!s.ok()) return s;
  return DecodeNode(page, m_keyLength, m_fill, Where(offset), node);
}

// The node is encoded before anything is written, so one that does not fit leaves the page as it
// was.
Status CdxTag::StoreNode(uint32_t offset, const Node& node) {
  uint8_t page[kPageSize];
  if (!EncodeNode(node, m_keyLength, m_fill, page))
    return Status::Corruption(Where(offset) + ": node does not fit its page");
  return m_file->WritePage(offset, page);
}

// Changes four bytes of the raw page, without decoding the neighbour. A remembered copy of that
// leaf no longer equals its page afterwards, so Descend will not use it.
Status CdxTag::PatchSibling(uint32_t offset, bool leftPointer, uint32_t value) {
  if (!m_file->ValidNode(offset))
    return Status::Corruption(Where(offset) + ": sibling pointer is outside the file");
  uint8_t page[kPageSize];
  Status s = m_file->ReadPage(offset, page);
  if (!s.ok()) return s;
  PutLe32(page + (leftPointer ? 4 : 8), value);
  return m_file->WritePage(offset, page);
}

Status CdxTag::SetRoot(uint32_t root) {
  uint8_t page[kPageSize];
  Status s = m_file->ReadPage(m_headerOffset, page);
  if (!s.ok()) return s;
  PutLe32(page, root);
  s = m_file->WritePage(m_headerOffset, page);
  if (!s.ok()) return s;
  // m_root follows the header: it changes only once the header page has been written.
  m_root = root;
  return Status::Ok();
}

// Fills path from the root to a leaf, with the index taken at each level. Interior items stay
// undecoded until a change needs them; the leaf is decoded, and its index may be one past its last
// entry. Without withRecord the search lands on the first entry that has the key.
Status CdxTag::Descend(std::string_view key, uint32_t recno, bool withRecord, std::vector<PathItem>* path) {
  // Interior nodes are searched in place on the page: most descents change only the leaf.
  path->clear();
  path->reserve(16);  // trees of long keys run deep: grow the path once, not level by level
  uint32_t offset = m_root;
  const size_t kl = static_cast<size_t>(m_keyLength);
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    // A damaged child pointer that leads back to a node on the path is reported here rather than
    // followed to the depth limit.
    for (const PathItem& item : *path)
      if (item.offset == offset) return Status::Corruption(Where(offset) + ": loop between nodes");
    if (!m_file->ValidNode(offset))
      return Status::Corruption(Where(offset) + ": node pointer is outside the file");
    PathItem item{offset, Node(), 0, true};
    const uint8_t* page = nullptr;
    Status s = m_file->PeekPage(offset, &page);
    if (!s.ok()) return s;
    uint16_t attributes = GetLe16(page);
    // Pages with impossible attributes take this branch too, so that DecodeNode reports them.
    if ((attributes & kNodeLeaf) || attributes > kNodeAttributesMax) {
      // A walk that changes two places at once (an entry leaving one key for another)
      // meets two leaves in turn: the one kept before serves as well.
      if (!(m_memo.valid && m_memo.offset == offset) && m_memoOther.valid && m_memoOther.offset == offset)
        std::swap(m_memo, m_memoOther);
      // The remembered node is trusted only when the page still has the very bytes it was kept
      // with; writes that bypass Remember are noticed this way.
      if (m_memo.valid && m_memo.offset == offset && std::memcmp(m_memo.page, page, kPageSize) == 0) {
        // The node moves out of the memo, but m_memo.page keeps its bytes: Insert uses that image
        // to append.
        std::swap(item.node, m_memo.node);
        m_memo.valid = false;
        item.canonical = true;
      } else {
        // Takes over the buffers of m_spare, so decoding can reuse its strings.
        std::swap(item.node, m_spare);
        s = DecodeNode(page, m_keyLength, m_fill, Where(offset), &item.node);
        if (!s.ok()) return s;
      }
      item.index = static_cast<int>(LowerBound(item.node, key, recno, withRecord));
      path->push_back(std::move(item));
      return Status::Ok();
    }
    size_t count = GetLe16(page + 2);
    if (count == 0) return Status::Corruption(Where(offset) + ": interior node without keys");
    if (count * (kl + 8) > static_cast<size_t>(kInteriorSpace))
      return Status::Corruption(Where(offset) + ": interior node holds too many keys");
    const size_t lo = ChildIndex(page, count, kl, key, recno, withRecord);
    item.index = static_cast<int>(lo);
    item.decoded = false;
    // The child offset is the last four bytes of the entry, after the key and the four-byte record
    // number.
    offset = GetBe32(page + 12 + lo * (kl + 8) + kl + 4);
    path->push_back(std::move(item));
  }
  return Status::Corruption(Where(m_root) + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
}

// Inserts into a leaf page without decoding it. This is limited to places before an existing
// entry: the greatest entry of the leaf then stays the same, so no parent has to change. With an
// Ok status and *done false nothing was altered, and Insert goes on by way of Descend, which also
// reports any damage met here.
Status CdxTag::InsertInPlace(std::string_view key, uint32_t recno, bool* done) {
  *done = false;
  const size_t kl = static_cast<size_t>(m_keyLength);
  uint32_t offset = m_root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (!m_file->ValidNode(offset)) return Status::Ok();
    const uint8_t* page = nullptr;
    Status s = m_file->PeekPage(offset, &page);
    if (!s.ok()) return s;
    const uint16_t attributes = GetLe16(page);
    if (attributes > kNodeAttributesMax) return Status::Ok();
    if (attributes & kNodeLeaf) {
      // An entry after the last of a leaf kept decoded goes on by the general way, which
      // patches the page's end: reading the page through for its place would be wasted.
      for (const LeafMemo* memo : {&m_memo, &m_memoOther}) {
        if (!memo->valid || memo->offset != offset || memo->node.entries.empty()) continue;
        const NodeEntry& last = memo->node.entries.back();
        if (CompareEntries(key, recno, last.key, last.record) > 0 &&
            std::memcmp(memo->page, page, kPageSize) == 0)
          return Status::Ok();
      }
      LeafPlace place;
      if (!FindLeafPlace(page, m_keyLength, m_fill, key, recno, &place)) return Status::Ok();
      // The entry is already in the tree, which counts as done.
      if (place.same) {
        *done = true;
        return Status::Ok();
      }
      uint8_t out[kPageSize];
      if (place.pos >= place.count || !InsertLeafEntry(page, m_keyLength, m_fill, place, key, recno, out))
        return Status::Ok();
      // Positions held by existing cursors may be off by one after this write.
      ++m_generation;
      s = m_file->WritePage(offset, out);
      *done = s.ok();
      return s;
    }
    const size_t count = GetLe16(page + 2);
    if (count == 0 || count * (kl + 8) > static_cast<size_t>(kInteriorSpace)) return Status::Ok();
    offset = GetBe32(page + 12 + ChildIndex(page, count, kl, key, recno, true) * (kl + 8) + kl + 4);
  }
  return Status::Ok();
}

// Reads an interior node of the path when a change reaches it. item->index still applies because
// the page has not been written since the descent.
Status CdxTag::EnsureDecoded(PathItem* item) {
  if (item->decoded) return Status::Ok();
  Status s = LoadNode(item->offset, &item->node);
  if (!s.ok()) return s;
  item->decoded = true;
  return Status::Ok();
}

// Divides the entries into pieces that each fit a page, in order. Siblings, page offsets and the
// root mark are left to Settle; nothing is written here.
Status CdxTag::SplitNode(const Node& node, std::vector<Node>* pieces) const {
  pieces->clear();
  uint8_t scratch[kPageSize];
  // Tries a real encoding, since the size of a leaf depends on the shared prefixes and cannot be
  // told from the entry count.
  auto fits = [&](size_t from, size_t to) {
    Node n;
    n.attributes = node.attributes;
    n.entries.assign(node.entries.begin() + static_cast<long>(from),
                     node.entries.begin() + static_cast<long>(to));
    return EncodeNode(n, m_keyLength, m_fill, scratch);
  };
  auto piece = [&](size_t from, size_t to) {
    Node n;
    n.attributes = node.attributes;
    n.entries.assign(node.entries.begin() + static_cast<long>(from),
                     node.entries.begin() + static_cast<long>(to));
    pieces->push_back(std::move(n));
  };
  size_t count = node.entries.size();
  if (fits(0, count)) {
    pieces->push_back(node);
    return Status::Ok();
  }
  std::vector<size_t> cuts;
  if (!node.IsLeaf()) {
    size_t capacity = static_cast<size_t>(InteriorCapacity(m_keyLength));
    // At the right end of a level the tree grows by appends: keep the left node full,
    // or a level of two-entry nodes would degrade into a chain.
    if (node.right == kNoNode && count <= 2 * capacity) {
      piece(0, capacity);
      piece(capacity, count);
      return Status::Ok();
    }
    // Elsewhere the entries are spread evenly over the fewest nodes. With 10-byte keys the
    // capacity is 27, so 28 entries give two nodes of 14.
    size_t k = (count + capacity - 1) / capacity;
    for (size_t i = 0; i < k; ++i) piece(i * count / k, (i + 1) * count / k);
    return Status::Ok();
  }
  // A leaf at the right end grows by appends: keep it full and start a new one.
  if (node.right == kNoNode && count >= 2 && fits(0, count - 1)) {
    piece(0, count - 1);
    piece(count - 1, count);
    return Status::Ok();
  }
  // Tries the cut nearest the middle first and moves outwards; for 9 entries the order is 4, 5, 3,
  // 6, 2 and so on. Both sides have to fit.
  size_t mid = count / 2;
  for (size_t d = 0; d <= count; ++d) {
    for (int sign = 0; sign < 2; ++sign) {
      size_t s = sign == 0 ? mid + d : mid - d;
      // Past this point mid - d has wrapped around below zero.
      if (sign == 1 && d > mid) continue;
      if (s == 0 || s >= count) continue;
      if (fits(0, s) && fits(s, count)) {
        piece(0, s);
        piece(s, count);
        return Status::Ok();
      }
    }
  }
  // No single cut works, so pieces are filled from the left as far as they go. Each takes at least
  // one entry, which keeps the loop moving.
  size_t from = 0;
  while (from < count) {
    size_t to = from + 1;
    while (to < count && fits(from, to + 1)) ++to;
    piece(from, to);
    from = to;
  }
  return Status::Ok();
}

bool CdxTag::Fits(const Node& node) const {
  uint8_t scratch[kPageSize];
  return EncodeNode(node, m_keyLength, m_fill, scratch);
}

Status CdxTag::ShiftToSiblings(std::vector<PathItem>* path, size_t level, bool* changed) {
  // An overfull node first passes entries to a neighbour under the same parent that has
  // room. Without this, interior nodes that hold only two entries (long keys) would
  // split into one-entry nodes that never fill again, and the tree would grow deep.
  *changed = false;
  Node& node = (*path)[level].node;
  uint32_t offset = (*path)[level].offset;
  // Leaves split by bytes into halves that stay well filled; only interior nodes need it.
  if (node.IsLeaf() || Fits(node)) return Status::Ok();
  PathItem& parent = (*path)[level - 1];
  // The caller must have decoded the parent and must not call this for the root: the neighbours
  // are found through the parent's entries.
  size_t at = static_cast<size_t>(parent.index);
  if (at > 0) {
    uint32_t leftOffset = parent.node.entries[at - 1].child;
    Node left;
    Status s = LoadNode(leftOffset, &left);
    if (!s.ok()) return s;
    // Neighbours under the parent must also be neighbours by their sibling links; otherwise
    // nothing is moved.
    if (left.right == offset && left.IsLeaf() == node.IsLeaf()) {
      bool moved = false;
      // Entries go over one at a time until this node fits or the neighbour is full, and at least
      // one stays. With a capacity of two, three entries beside a left node of one become two and
      // two.
      while (node.entries.size() > 1 && !Fits(node)) {
        left.entries.push_back(node.entries.front());
        if (!Fits(left)) {
          left.entries.pop_back();
          break;
        }
        node.entries.erase(node.entries.begin());
        moved = true;
      }
      if (moved) {
        s = StoreNode(leftOffset, left);
        if (!s.ok()) return s;
        // The left node now ends with a greater entry, so its parent entry must follow. This
        // changes the decoded parent; Settle writes it.
        parent.node.entries[at - 1] =
            NodeEntry{left.entries.back().key, left.entries.back().record, leftOffset};
        *changed = true;
      }
    }
  }
  if (!Fits(node) && at + 1 < parent.node.entries.size()) {
    uint32_t rightOffset = parent.node.entries[at + 1].child;
    Node right;
    Status s = LoadNode(rightOffset, &right);
    if (!s.ok()) return s;
    if (right.left == offset && right.IsLeaf() == node.IsLeaf()) {
      bool moved = false;
      while (node.entries.size() > 1 && !Fits(node)) {
        // Entries join the right node at its front, so its greatest entry and its parent entry
        // stay as they are. This node's greatest entry does change, and Settle updates the parent
        // for that.
        right.entries.insert(right.entries.begin(), node.entries.back());
        if (!Fits(right)) {
          right.entries.erase(right.entries.begin());
          break;
        }
        node.entries.pop_back();
        moved = true;
      }
      if (moved) {
        s = StoreNode(rightOffset, right);
        if (!s.ok()) return s;
        *changed = true;
      }
    }
  }
  return Status::Ok();
}

// Works upwards from the changed node, one level per pass. An empty node is unlinked and freed,
// one that fits is written, and an overfull one is shared out or split. It stops once the parent's
// entry needs no change. encodedLeaf, when given, is the finished page of the node at the starting
// level.
Status CdxTag::Settle(std::vector<PathItem>* path, size_t level, const uint8_t* encodedLeaf) {
  for (int guard = 0; guard < 4 * kMaxDepth; ++guard) {
    bool isRoot = level == 0;
    const uint8_t* encoded = encodedLeaf;
    // The ready page belongs to the first node alone; later passes deal with other nodes.
    encodedLeaf = nullptr;
    {
      Node& node = (*path)[level].node;
      uint32_t offset = (*path)[level].offset;
      if (node.entries.empty()) {
        if (isRoot) {
          // The root is not freed: an emptied tree goes back to a single leaf without entries, on
          // the same page.
          node.attributes = kNodeLeaf | kNodeRoot;
          node.left = node.right = kNoNode;
          return StoreNode(offset, node);
        }
        Status s;
        // The neighbours are joined to each other before the page is given up, since FreePage may
        // hand its content to the free list.
        if (node.left != kNoNode) {
          s = PatchSibling(node.left, false, node.right);
          if (!s.ok()) return s;
        }
        if (node.right != kNoNode) {
          s = PatchSibling(node.right, true, node.left);
          if (!s.ok()) return s;
        }
        s = m_file->FreePage(offset);
        if (!s.ok()) return s;
        s = EnsureDecoded(&(*path)[level - 1]);
        if (!s.ok()) return s;
        PathItem& parent = (*path)[level - 1];
        // Removing the entry may empty the parent in turn; the next pass then handles it in the
        // same way.
        parent.node.entries.erase(parent.node.entries.begin() + parent.index);
        --level;
        continue;
      }
    }
    {
      // The common case: the changed node still fits its page.
      uint8_t page[kPageSize];
      Node& node = (*path)[level].node;
      uint32_t offset = (*path)[level].offset;
      bool fits = encoded ? (std::memcpy(page, encoded, kPageSize), true)
                          : EncodeNode(node, m_keyLength, m_fill, page);
      if (fits) {
        Status s = m_file->WritePage(offset, page);
        if (!s.ok()) return s;
        if (isRoot) {
          Remember(offset, page, &node);
          return s;
        }
        PathItem& parent = (*path)[level - 1];
        bool same = false;
        // When the leaf's greatest entry is unchanged, which is so for a change before its end,
        // the levels above need no write and the parent is not even decoded.
        s = ParentEntryIs(&parent, node.entries.back(), &same);
        if (!s.ok()) return s;
        if (!same) {
          s = EnsureDecoded(&parent);
          if (!s.ok()) return s;
          NodeEntry& entry = parent.node.entries[static_cast<size_t>(parent.index)];
          const NodeEntry& last = node.entries.back();
          entry.key = last.key;
          entry.record = last.record;
        }
        // Has to come after the parent entry is copied: Remember swaps the contents of a leaf node
        // away, and last refers into them.
        Remember(offset, page, &node);
        if (same) return Status::Ok();
        --level;
        continue;
      }
    }
    bool siblingsChanged = false;
    if (level > 0) {
      Status s = EnsureDecoded(&(*path)[level - 1]);
      if (!s.ok()) return s;
      // Room in a neighbour can make the split unnecessary; SplitNode then returns a single piece.
      s = ShiftToSiblings(path, level, &siblingsChanged);
      if (!s.ok()) return s;
    }
    std::vector<Node> pieces;
    Status s = SplitNode((*path)[level].node, &pieces);
    if (!s.ok()) return s;
    uint32_t offset = (*path)[level].offset;
    // The first piece keeps the old page, so the parent's pointer and the left neighbour's link
    // stay right.
    std::vector<uint32_t> offsets{offset};
    if (pieces.size() > 1) {
      const Node& node = (*path)[level].node;
      for (size_t i = 1; i < pieces.size(); ++i) {
        uint32_t o;
        s = m_file->AllocatePage(&o);
        if (!s.ok()) return s;
        offsets.push_back(o);
      }
      for (size_t i = 0; i < pieces.size(); ++i) {
        // Pieces of a split root are ordinary nodes; the root mark goes to the new root made
        // below.
        pieces[i].attributes = static_cast<uint16_t>(node.attributes & ~kNodeRoot);
        pieces[i].left = i == 0 ? node.left : offsets[i - 1];
        pieces[i].right = i + 1 < pieces.size() ? offsets[i + 1] : node.right;
      }
      // The old right neighbour must point back to the last piece, or walks and CheckStructure
      // would find a broken link.
      if (node.right != kNoNode) {
        s = PatchSibling(node.right, true, offsets.back());
        if (!s.ok()) return s;
      }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      s = StoreNode(offsets[i], pieces[i]);
      if (!s.ok()) return s;
    }
    if (isRoot) {
      if (pieces.size() == 1) return Status::Ok();
      // The tree grows by a level: the new root gets one entry for each piece. The next pass, at
      // level 0, writes its page.
      PathItem root{0, Node(), 0, true};
      root.node.attributes = kNodeRoot;
      for (size_t i = 0; i < pieces.size(); ++i)
        root.node.entries.push_back(
            {pieces[i].entries.back().key, pieces[i].entries.back().record, offsets[i]});
      s = m_file->AllocatePage(&root.offset);
      if (!s.ok()) return s;
      s = SetRoot(root.offset);
      if (!s.ok()) return s;
      path->insert(path->begin(), std::move(root));
      level = 0;
      continue;
    }
    PathItem& parent = (*path)[level - 1];
    NodeEntry& entry = parent.node.entries[static_cast<size_t>(parent.index)];
    const NodeEntry& last = pieces[0].entries.back();
    bool changed = entry.key != last.key || entry.record != last.record || entry.child != offset;
    entry = NodeEntry{last.key, last.record, offset};
    for (size_t i = 1; i < pieces.size(); ++i) {
      const NodeEntry& l = pieces[i].entries.back();
      // New entries follow the one of the first piece in piece order, which keeps the parent
      // sorted.
      parent.node.entries.insert(parent.node.entries.begin() + parent.index + static_cast<long>(i),
                                 NodeEntry{l.key, l.record, offsets[i]});
    }
    // siblingsChanged matters because ShiftToSiblings altered the parent in memory only; stopping
    // here would lose that change.
    if (!changed && pieces.size() == 1 && !siblingsChanged) return Status::Ok();
    --level;
  }
  return Status::Corruption(Where(m_root) + ": tree does not settle");
}

// Tells whether the parent's entry already names last, without decoding a parent that is still
// raw. *same stays false in doubt, which sends Settle the longer way.
Status CdxTag::ParentEntryIs(PathItem* parent, const NodeEntry& last, bool* same) {
  *same = false;
  if (parent->decoded) {
    const NodeEntry& entry = parent->node.entries[static_cast<size_t>(parent->index)];
    *same = entry.key == last.key && entry.record == last.record;
    return Status::Ok();
  }
  // Undecoded: the page is as the descent read it (only lower levels changed since).
  const uint8_t* page = nullptr;
  Status s = m_file->PeekPage(parent->offset, &page);
  if (!s.ok()) return s;
  const size_t kl = static_cast<size_t>(m_keyLength);
  size_t count = GetLe16(page + 2);
  size_t at = static_cast<size_t>(parent->index);
  if (at >= count || 12 + (at + 1) * (kl + 8) > static_cast<size_t>(kPageSize) || last.key.size() != kl)
    return s;
  const uint8_t* e = page + 12 + at * (kl + 8);
  *same = GetBe32(e + kl) == last.record && std::memcmp(e, last.key.data(), kl) == 0;
  return Status::Ok();
}

// Keeps a leaf just written together with its page image, for the next Descend to the same leaf.
// The two most recent leaves are held. The contents are swapped, so the caller's node holds
// something else afterwards.
void CdxTag::Remember(uint32_t offset, const uint8_t* page, Node* leaf) {
  if (!leaf->IsLeaf()) return;
  if (m_memo.valid && m_memo.offset != offset) std::swap(m_memo, m_memoOther);
  std::memcpy(m_memo.page, page, kPageSize);
  m_memo.offset = offset;
  std::swap(m_memo.node, *leaf);
  m_memo.valid = true;
}

// The search ignores record numbers and so finds the lowest record with this key. *recno is set
// only when the key was found.
Status CdxTag::FindKey(const std::string& key, bool* found, uint32_t* recno) {
  TagCursor c;
  Status s = SeekGe(key, 0, false, &c);
  if (!s.ok()) return s;
  *found = c.Valid() && c.Entry().key == key;
  if (*found) *recno = c.Entry().record;
  return Status::Ok();
}

// Adding an entry that is already there changes nothing and succeeds. The quick ways are tried
// first: the insert in place, then the append to a remembered leaf, then a full encoding.
Status CdxTag::Insert(const std::string& key, uint32_t recno) {
  if (static_cast<int>(key.size()) != m_keyLength)
    return Status::InvalidArgument(kErrUsage, Where(m_root) + ": key of wrong length");
  Status s;
  if (IsUnique()) {
    bool found = false;
    uint32_t existing = 0;
    s = FindKey(key, &found, &existing);
    if (!s.ok()) return s;
    if (found) {
      // A unique tag keeps the lowest record number of a key. If the key stands for record 7,
      // adding record 9 does nothing, while adding record 3 removes 7 first.
      if (existing <= recno) return Status::Ok();
      bool missing = false;
      s = Remove(key, existing, &missing);
      if (!s.ok()) return s;
    }
  }
  bool done = false;
  s = InsertInPlace(key, recno, &done);
  if (!s.ok() || done) return s;
  std::vector<PathItem> path;
  s = Descend(key, recno, true, &path);
  if (!s.ok()) return s;
  PathItem& leaf = path.back();
  size_t pos = static_cast<size_t>(leaf.index);
  if (pos < leaf.node.entries.size() && leaf.node.entries[pos].key == key &&
      leaf.node.entries[pos].record == recno)
    return Status::Ok();
  // Appending after the last entry of a leaf this tag encoded itself (keys that arrive in
  // order) changes the page only at the ends: patch it instead of encoding it again.
  uint8_t appended[kPageSize];
  // canonical means that Descend took the leaf from the memo, so m_memo.page is its current page.
  // The patch is made before the entry goes into the node, because it needs the present last key
  // as the previous one.
  bool patched =
      leaf.canonical && pos > 0 && pos == leaf.node.entries.size() &&
      AppendLeafEntry(m_memo.page, m_keyLength, m_fill, leaf.node.entries.back().key, key, recno, appended);
  leaf.node.entries.insert(leaf.node.entries.begin() + static_cast<long>(pos), NodeEntry{key, recno, 0});
  ++m_generation;
  s = Settle(&path, path.size() - 1, patched ? appended : nullptr);
  // Taken from path again: a split of the root inserts an item at the front, after which the
  // reference leaf no longer names the leaf.
  Recycle(&path.back().node);
  return s;
}

// Needs the exact key and record. An absent entry is no error: *missing becomes true and the tree
// is untouched. Settle removes the leaf if this was its last entry; nodes that are merely sparse
// are not merged.
Status CdxTag::Remove(const std::string& key, uint32_t recno, bool* missing) {
  *missing = false;
  std::vector<PathItem> path;
  Status s = Descend(key, recno, true, &path);
  if (!s.ok()) return s;
  PathItem& leaf = path.back();
  size_t pos = static_cast<size_t>(leaf.index);
  if (pos >= leaf.node.entries.size() || leaf.node.entries[pos].key != key ||
      leaf.node.entries[pos].record != recno) {
    *missing = true;
    return Status::Ok();
  }
  leaf.node.entries.erase(leaf.node.entries.begin() + static_cast<long>(pos));
  ++m_generation;
  s = Settle(&path, path.size() - 1);
  Recycle(&path.back().node);
  return s;
}

// Follows the first or the last child from the root down and puts the cursor on the outermost
// entry.
Status CdxTag::Edge(TagCursor* c, bool last) {
  c->generation = m_generation;
  c->index = -1;
  uint32_t offset = m_root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    Node node;
    Status s = LoadNode(offset, &node);
    if (!s.ok()) return s;
    if (node.IsLeaf()) {
      c->leaf = offset;
      c->node = std::move(node);
      if (c->node.entries.empty()) {
        // Only an empty tag has an empty leaf; step over any other one.
        c->index = last ? 0 : -1;
        return last ? Prev(c) : Next(c);
      }
      c->index = last ? static_cast<int>(c->node.entries.size()) - 1 : 0;
      return Status::Ok();
    }
    if (node.entries.empty()) return Status::Corruption(Where(offset) + ": interior node without keys");
    offset = last ? node.entries.back().child : node.entries.front().child;
  }
  return Status::Corruption(Where(m_root) + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
}

Status CdxTag::First(TagCursor* c) { return Edge(c, false); }
Status CdxTag::Last(TagCursor* c) { return Edge(c, true); }

// Steps within the cursor's copy of the leaf while it can, then reads to the right, passing over
// empty leaves.
Status CdxTag::Next(TagCursor* c) {
  c->generation = m_generation;
  if (c->index + 1 < static_cast<int>(c->node.entries.size())) {
    ++c->index;
    return Status::Ok();
  }
  uint32_t current = c->leaf;
  uint32_t right = c->node.right;
  uint32_t hops = 0;
  while (right != kNoNode) {
    // A chain of leaves cannot be longer than the file has pages, so more hops mean that it runs
    // in a circle.
    if (++hops > m_file->PageCount()) return Status::Corruption(Where(current) + ": loop between leaves");
    Node& n = m_spare;
    Status s = LoadNode(right, &n);
    if (!s.ok()) return s;
    // The link has to be mutual; current is the leaf just left, also when that one was empty.
    if (!n.IsLeaf() || n.left != current)
      return Status::Corruption(Where(right) + ": broken sibling link (from node " + std::to_string(current) +
                                ")");
    if (!n.entries.empty()) {
      if (!c->node.entries.empty()) {
        const NodeEntry& a = c->node.entries.back();
        const NodeEntry& b = n.entries.front();
        // The order is also checked across the border between two leaves.
        if (CompareEntries(a.key, a.record, b.key, b.record) >= 0)
          return Status::Corruption(Where(right) + ": keys out of order");
      }
      c->leaf = right;
      std::swap(c->node, n);
      c->index = 0;
      return Status::Ok();
    }
    current = right;
    right = n.right;
  }
  // At the end the cursor keeps its leaf and stands one past the last entry. With 5 entries the
  // index is 5, and Prev then returns to entry 4.
  c->index = static_cast<int>(c->node.entries.size());
  return Status::Ok();
}

// The mirror of Next. Before the first entry the index becomes -1, from which Next goes to entry
// 0.
Status CdxTag::Prev(TagCursor* c) {
  c->generation = m_generation;
  if (c->index - 1 >= 0 && c->index - 1 < static_cast<int>(c->node.entries.size())) {
    --c->index;
    return Status::Ok();
  }
  uint32_t current = c->leaf;
  uint32_t left = c->node.left;
  uint32_t hops = 0;
  while (left != kNoNode) {
    if (++hops > m_file->PageCount()) return Status::Corruption(Where(current) + ": loop between leaves");
    Node& n = m_spare;
    Status s = LoadNode(left, &n);
    if (!s.ok()) return s;
    if (!n.IsLeaf() || n.right != current)
      return Status::Corruption(Where(left) + ": broken sibling link (from node " + std::to_string(current) +
                                ")");
    if (!n.entries.empty()) {
      if (!c->node.entries.empty()) {
        const NodeEntry& a = n.entries.back();
        const NodeEntry& b = c->node.entries.front();
        if (CompareEntries(a.key, a.record, b.key, b.record) >= 0)
          return Status::Corruption(Where(left) + ": keys out of order");
      }
      c->leaf = left;
      std::swap(c->node, n);
      c->index = static_cast<int>(c->node.entries.size()) - 1;
      return Status::Ok();
    }
    current = left;
    left = n.left;
  }
  c->index = -1;
  return Status::Ok();
}

Status CdxTag::SeekGe(std::string_view key, uint32_t recno, bool withRecord, TagCursor* c) {
  // The path is a member so that repeated seeks reuse its storage.
  std::vector<PathItem>& path = m_seekPath;
  Status s = Descend(key, recno, withRecord, &path);
  if (!s.ok()) return s;
  PathItem& leaf = path.back();
  c->generation = m_generation;
  c->leaf = leaf.offset;
  // The cursor takes the decoded leaf, and its old node is passed to Recycle in exchange.
  std::swap(c->node, leaf.node);
  Recycle(&leaf.node);
  c->index = leaf.index;
  // The leaf has nothing as great as the target. From its last entry Next either crosses to the
  // right or leaves the cursor past the end; for an empty leaf the index starts at -1.
  if (c->index >= static_cast<int>(c->node.entries.size())) {
    c->index = static_cast<int>(c->node.entries.size()) - 1;
    return Next(c);
  }
  return Status::Ok();
}

// Checks the tree level by level from the root and gives the leaf entries to visit in key order.
// The first failure, including one from visit, ends the check, and pages then holds the nodes met
// so far.
Status CdxTag::CheckStructure(const std::function<Status(const NodeEntry&)>& visit,
                              std::unordered_set<uint32_t>* pages) {
  // Kept apart from pages, which may already hold other trees' nodes, so that a loop in this tree
  // and a page shared with another one get different messages.
  std::unordered_set<uint32_t> visited;
  struct Expect {
    uint32_t offset;
    bool hasParent;
    std::string key;  // the parent's entry for this node: its greatest key and record
    uint32_t record;
  };
  std::vector<Expect> level{{m_root, false, std::string(), 0}};
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    std::vector<Expect> next;
    bool leaves = false;
    bool haveLast = false;
    std::string lastKey;
    uint32_t lastRecord = 0;
    for (size_t i = 0; i < level.size(); ++i) {
      uint32_t offset = level[i].offset;
      if (!visited.insert(offset).second) return Status::Corruption(Where(offset) + ": loop between nodes");
      if (!pages->insert(offset).second) return Status::Corruption(Where(offset) + ": node of another tree");
      Node node;
      Status s = LoadNode(offset, &node);
      if (!s.ok()) return s;
      // The first node of a level decides whether it is the leaf level, and the others must agree.
      if (i == 0) leaves = node.IsLeaf();
      if (node.IsLeaf() != leaves) return Status::Corruption(Where(offset) + ": leaves at different depths");
      if (depth == 0 && !node.IsRoot())
        return Status::Corruption(Where(offset) + ": root node lacks the root mark");
      // The parents' entries give the order of this level, so the expected siblings are simply the
      // items beside this one.
      uint32_t wantLeft = i == 0 ? kNoNode : level[i - 1].offset;
      uint32_t wantRight = i + 1 < level.size() ? level[i + 1].offset : kNoNode;
      if (node.left != wantLeft || node.right != wantRight)
        return Status::Corruption(Where(offset) + ": broken sibling link");
      // An empty node is allowed in one case, the root leaf of a tree without entries.
      if (node.entries.empty() && !(depth == 0 && leaves))
        return Status::Corruption(Where(offset) + ": node without keys");
      for (const NodeEntry& e : node.entries) {
        // The last entry carries over from node to node, so the order is checked along the whole
        // level. Equal key and record pairs are refused as well.
        if (haveLast && CompareEntries(lastKey, lastRecord, e.key, e.record) >= 0)
          return Status::Corruption(Where(offset) + ": keys out of order");
        lastKey = e.key;
        lastRecord = e.record;
        haveLast = true;
      }
      if (level[i].hasParent && !node.entries.empty()) {
        const NodeEntry& got = node.entries.back();
        if (level[i].key != got.key || level[i].record != got.record)
          return Status::Corruption(Where(offset) + ": interior key is not the greatest key of its child");
      }
      if (leaves) {
        for (const NodeEntry& e : node.entries) {
          s = visit(e);
          if (!s.ok()) return s;
        }
      } else {
        // The keys can be moved out because the order and parent checks for this node are
        // finished.
        for (NodeEntry& e : node.entries) next.push_back({e.child, true, std::move(e.key), e.record});
        // Stops a damaged tree from building an ever larger list before the repeated offsets are
        // reached.
        if (next.size() > m_file->PageCount())
          return Status::Corruption(Where(m_root) + ": more nodes than pages");
      }
    }
    if (leaves) return Status::Ok();
    level = std::move(next);
  }
  return Status::Corruption(Where(m_root) + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
}

}  // namespace xbase
