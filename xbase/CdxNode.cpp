// Encoding and decoding of compact-index nodes.
#include "xbase/CdxNode.h"

#include <algorithm>
#include <cstring>

#include "xbase/ByteOrder.h"
#include "xbase/KeyEncoding.h"

namespace xbase {

// Turns 512-byte pages into nodes of whole keys and back, and adds single entries to a leaf
// without decoding it into a node. StoredKeyBytes divides a leaf key into bytes shared with the
// key before it, stored bytes and trailing fill, and the three encoders take their counts from it.
// EncodeNode writes a node from nothing; AppendLeafEntry and InsertLeafEntry patch an existing
// leaf and return false when the caller has to encode the whole node. InsertLeafEntry works from
// the LeafPlace that FindLeafPlace fills, so that search has to run first, on the same page.
// Nothing is kept between calls.
LeafLayout ChooseLeafLayout(int keyLength, uint32_t largestRecord) {
  LeafLayout l;
  // Either count can be as large as keyLength itself, so both fields are sized to hold that value:
  // 10-byte keys take 4 bits for each.
  l.duplicateBits = l.trailingBits = BitLength(static_cast<uint64_t>(keyLength));
  int recBits = std::max(1, BitLength(largestRecord));
  // Entries take whole bytes, three at least, and the bits left by rounding go to the record
  // number. With 10-byte keys and record 100, 4 + 4 + 7 bits would fit two bytes; the width
  // becomes 3 and recordBits 24 - 8 = 16.
  l.width = std::max(3, (l.duplicateBits + l.trailingBits + recBits + 7) / 8);
  l.recordBits = 8 * l.width - l.duplicateBits - l.trailingBits;
  return l;
}

// Trailing fill is counted before the shared prefix, so the two counts cannot overlap. With
// 10-byte keys and a space fill, "SMITHSON" after "SMITH" has trail 2 and dup 5, so the 3 bytes
// "SON" are stored. A key made of fill alone stores nothing. previous may be null, for the first
// entry of a page.
int StoredKeyBytes(const char* previous, int previousTrailing, const char* key, int keyLength, char fill,
                   int* trailing) {
  // Eight bytes at a time: long keys share long prefixes and end in long fills.
  uint64_t fill8 = 0x0101010101010101ull * static_cast<unsigned char>(fill);
  int trail = 0;
  while (trail + 8 <= keyLength) {
    uint64_t w;
    std::memcpy(&w, key + keyLength - trail - 8, 8);
    if (w != fill8) break;
    trail += 8;
  }
  while (trail < keyLength && key[keyLength - 1 - trail] == fill) ++trail;
  int dup = 0;
  if (previous) {
    // The shared prefix stops where the previous key's own trailing fill begins. After "AB   ",
    // the key "AB  C" therefore gets dup 2 and stores 3 bytes, although four bytes match.
    int limit = std::min(keyLength - trail, keyLength - previousTrailing);
    while (dup + 8 <= limit) {
      uint64_t a, b;
      std::memcpy(&a, previous + dup, 8);
      std::memcpy(&b, key + dup, 8);
      if (a != b) break;
      dup += 8;
    }
    while (dup < limit && previous[dup] == key[dup]) ++dup;
  }
  *trailing = trail;
  return keyLength - dup - trail;
}

// Sizes and counts are checked before the bytes they describe are read. After a failure the
// entries are empty, but the attributes and sibling offsets hold what the page said.
Status DecodeNode(const uint8_t* page, int keyLength, char fill, const std::string& where, Node* node) {
  // The entries' strings are reused where the node held entries before: decoding into
  // a node kept for the purpose allocates nothing once its keys have grown.
  auto bad = [&](const std::string& why) {
    node->entries.clear();
    return Status::Corruption(where + ": " + why);
  };
  node->attributes = GetLe16(page);
  int count = GetLe16(page + 2);
  node->left = GetLe32(page + 4);
  node->right = GetLe32(page + 8);
  if (node->attributes > kNodeAttributesMax)
    return bad("bad node attributes " + std::to_string(node->attributes));
  if (keyLength < 1 || keyLength > kMaxKeyLength)
    return bad("key length " + std::to_string(keyLength) + " does not fit");
  if (!node->IsLeaf()) {
    if (count * (keyLength + 8) > kInteriorSpace) return bad("interior node holds too many keys");
    node->entries.resize(static_cast<size_t>(count));
    const uint8_t* p = page + 12;
    for (int i = 0; i < count; ++i) {
      NodeEntry& e = node->entries[static_cast<size_t>(i)];
      e.key.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(keyLength));
      e.record = GetBe32(p + keyLength);
      e.child = GetBe32(p + keyLength + 4);
      p += keyLength + 8;
    }
    return Status::Ok();
  }
  int recBits = page[20], dupBits = page[21], trailBits = page[22], width = page[23];
  // An empty leaf is accepted before its layout bytes are looked at.
  if (count == 0) {
    node->entries.clear();
    return Status::Ok();
  }
  if (width < 1 || width > 8 || recBits + dupBits + trailBits != 8 * width || recBits < 1 || dupBits > 16 ||
      trailBits > 16)
    return bad("bad leaf layout");
  if (count * width > kLeafSpace) return bad("leaf holds too many keys");
  uint64_t recMask = recBits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << recBits) - 1);
  uint64_t dupMask = (uint64_t{1} << dupBits) - 1;
  uint64_t trailMask = (uint64_t{1} << trailBits) - 1;
  node->entries.resize(static_cast<size_t>(count));
  // Key bytes are consumed from the end of the page downwards while the entries are read upwards;
  // the two areas may meet but not cross.
  int keyEnd = kPageSize;
  int entriesEnd = 24 + count * width;
  const std::string* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = page + 24 + i * width;
    uint64_t v = 0;
    // The entry is a little-endian integer: its highest byte is taken first, so that the lowest
    // ends up at the bottom of v.
    for (int b = width - 1; b >= 0; --b) v = (v << 8) | p[b];
    NodeEntry& e = node->entries[static_cast<size_t>(i)];
    e.record = static_cast<uint32_t>(v & recMask);
    e.child = 0;
    int dup = static_cast<int>((v >> recBits) & dupMask);
    int trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
    if (dup + trail > keyLength) return bad("leaf entry counts exceed the key length");
    // There is no earlier key to copy from, and previous is still null here.
    if (i == 0 && dup != 0) return bad("first leaf entry refers to a previous key");
    int stored = keyLength - dup - trail;
    if (keyEnd - stored < entriesEnd) return bad("leaf key bytes overlap the entries");
    keyEnd -= stored;
    e.key.resize(static_cast<size_t>(keyLength));
    if (dup > 0) std::memcpy(e.key.data(), previous->data(), static_cast<size_t>(dup));
    std::memcpy(e.key.data() + dup, page + keyEnd, static_cast<size_t>(stored));
    std::memset(e.key.data() + dup + stored, fill, static_cast<size_t>(trail));
    // The pointer stays good because the vector got its full size before the loop and does not
    // grow in it.
    previous = &e.key;
  }
  return Status::Ok();
}

namespace {

// The fields are joined without masking, so the layout must be wide enough for them. With 16
// record bits and 4 duplicate bits, record 5, dup 2 and trail 3 give 0x320005, written as the
// bytes 05 00 32.
void PutLeafEntry(uint8_t* at, int width, const LeafLayout& l, uint32_t record, int dup, int trail) {
  uint64_t v = static_cast<uint64_t>(record) | (static_cast<uint64_t>(dup) << l.recordBits) |
               (static_cast<uint64_t>(trail) << (l.recordBits + l.duplicateBits));
  for (int b = 0; b < width; ++b) at[b] = static_cast<uint8_t>(v >> (8 * b));
}

// The first index below n at which a and b differ, n when none does.
int MismatchAt(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    // The byte loop below finds the exact place inside the word that differs, and also handles the
    // last n % 8 bytes.
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The layout a leaf of this entry width keeps when record joins it: false when the width
// is too narrow for record or the page's layout is not the one this engine gives that width.
bool KeepLayout(int keyLength, uint32_t record, int width, int recordBits, int duplicateBits,
                int trailingBits, LeafLayout* layout) {
  LeafLayout l = ChooseLeafLayout(keyLength, record);
  if (l.width > width) return false;
  // The record's own layout may be narrower than the page's, so it is widened before comparing.
  // For 10-byte keys on a page of width 4, record 5 alone would take 3 bytes; widened, it has 32 -
  // 8 = 24 record bits, which is what a page of that width should show.
  l.width = width;
  l.recordBits = 8 * width - l.duplicateBits - l.trailingBits;
  if (recordBits != l.recordBits || duplicateBits != l.duplicateBits || trailingBits != l.trailingBits)
    return false;
  *layout = l;
  return true;
}

}  // namespace

bool AppendLeafEntry(const uint8_t* page, int keyLength, char fill, const std::string& previous,
                     const std::string& key, uint32_t record, uint8_t* out) {
  int count = GetLe16(page + 2);
  if (!(GetLe16(page) & kNodeLeaf) || count < 1 || keyLength < 1 || keyLength > kMaxKeyLength ||
      static_cast<int>(previous.size()) != keyLength || static_cast<int>(key.size()) != keyLength)
    return false;
  // The layout stays when the page's entry width already holds the new record number.
  int width = page[23];
  LeafLayout l;
  if (!KeepLayout(keyLength, record, width, page[20], page[21], page[22], &l)) return false;
  int entriesEnd = 24 + count * width;
  // The free-byte count at 12 gives the start of the key bytes without reading the entries: 10
  // entries of 3 bytes end at 54, and with 400 bytes free the keys begin at 454.
  int keyEnd = entriesEnd + GetLe16(page + 12);
  if (keyEnd > kPageSize) return false;
  int previousTrailing = 0;
  // Run for previousTrailing alone; the stored count of the last key is not needed.
  StoredKeyBytes(nullptr, 0, previous.data(), keyLength, fill, &previousTrailing);
  int trail = 0;
  int stored = StoredKeyBytes(previous.data(), previousTrailing, key.data(), keyLength, fill, &trail);
  int dup = keyLength - stored - trail;
  // The new entry eats the gap from both sides: width bytes from below and the stored key bytes
  // from above. out is written after this last test.
  if (keyEnd - stored < entriesEnd + width) return false;
  std::memcpy(out, page, kPageSize);
  keyEnd -= stored;
  std::memcpy(out + keyEnd, key.data() + dup, static_cast<size_t>(stored));
  PutLeafEntry(out + entriesEnd, width, l, record, dup, trail);
  PutLe16(out + 2, static_cast<uint32_t>(count + 1));
  // In the example of 54 and 454, a key storing 3 bytes moves the key start to 451 and leaves 451
  // - 54 - 3 = 394 bytes free.
  PutLe16(out + 12, static_cast<uint32_t>(keyEnd - entriesEnd - width));
  return true;
}

bool FindLeafPlace(const uint8_t* page, int keyLength, char fill, std::string_view key, uint32_t record,
                   LeafPlace* place) {
  const int attributes = GetLe16(page);
  const int count = GetLe16(page + 2);
  if (!(attributes & kNodeLeaf) || attributes > kNodeAttributesMax || count < 1 || keyLength < 1 ||
      keyLength > kMaxKeyLength || static_cast<int>(key.size()) != keyLength)
    return false;
  const int recBits = page[20], dupBits = page[21], trailBits = page[22], width = page[23];
  if (width < 1 || width > 8 || recBits + dupBits + trailBits != 8 * width || recBits < 1 || dupBits > 16 ||
      trailBits > 16 || count * width > kLeafSpace)
    return false;
  const uint64_t recMask = recBits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << recBits) - 1);
  const uint64_t dupMask = (uint64_t{1} << dupBits) - 1;
  const uint64_t trailMask = (uint64_t{1} << trailBits) - 1;
  const uint8_t* target = reinterpret_cast<const uint8_t*>(key.data());
  const uint8_t f = static_cast<uint8_t>(fill);
  place->count = count;
  place->width = width;
  place->recordBits = recBits;
  place->duplicateBits = dupBits;
  place->trailingBits = trailBits;
  place->pos = count;
  place->same = false;
  const int entriesEnd = 24 + count * width;
  // previous holds the key of the entry read last. An entry's key is compared with the
  // target only from where it can differ: the bytes it shares with the one before are
  // as far equal to the target as that one's were (match).
  uint8_t* previous = place->previous;
  // While the place is not found, match is the number of leading bytes in which the entry read
  // last agrees with the target. That entry was less than the target.
  int match = 0;
  int keyEnd = kPageSize;
  int previousTrailing = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = page + 24 + i * width;
    uint64_t v = 0;
    for (int b = width - 1; b >= 0; --b) v = (v << 8) | p[b];
    const uint32_t rec = static_cast<uint32_t>(v & recMask);
    const int dup = static_cast<int>((v >> recBits) & dupMask);
    const int trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
    const int stored = keyLength - dup - trail;
    if (dup + trail > keyLength || (i == 0 && dup != 0) || keyEnd - stored < entriesEnd) return false;
    const int start = keyEnd;
    keyEnd -= stored;
    // The loop still runs to the last entry, because keyEnd has to end up at the lowest key byte
    // of the whole page.
    if (found) continue;  // past the place only the sizes are wanted
    const uint8_t* bytes = page + keyEnd;
    int c = -1;  // the entry before was less than the target
    int now = match;
    // An entry that shares more bytes with the one before than that one shared with the target
    // differs from the target at the same byte, so it is less too. With target "SMITH" and "SMALL"
    // before, match is 2; "SMART" has dup 3 and needs no comparison.
    if (i == 0 || dup <= match) {
      now = dup + MismatchAt(bytes, target + dup, stored);
      if (now < dup + stored) {
        c = bytes[now - dup] < target[now] ? -1 : 1;
      } else {
        while (now < keyLength && target[now] == f) ++now;
        // After the stored bytes the entry holds nothing but fill, so the first target byte that
        // is not fill decides.
        c = now == keyLength ? 0 : (f < target[now] ? -1 : 1);
      }
      if (c == 0 && rec != record) c = rec < record ? -1 : 1;
    }
    if (c >= 0) {
      found = true;
      place->pos = i;
      place->same = c == 0;
      // start is the key position before this entry's bytes were taken off, which is where the
      // keys of the entries before it begin.
      place->prefixEnd = start;
      place->nextStored = stored;
      place->nextTrailing = trail;
      place->nextRecord = rec;
      place->previousTrailing = previousTrailing;
      // previous still holds the key before the place, from which this key takes its first dup
      // bytes.
      std::memcpy(place->next, previous, static_cast<size_t>(dup));
      std::memcpy(place->next + dup, bytes, static_cast<size_t>(stored));
      std::memset(place->next + dup + stored, f, static_cast<size_t>(trail));
      continue;
    }
    std::memcpy(previous + dup, bytes, static_cast<size_t>(stored));
    std::memset(previous + dup + stored, f, static_cast<size_t>(trail));
    match = now;
    previousTrailing = trail;
  }
  // Everything on the page is less than the target: pos stays at count, and the key bytes before
  // the place are those of the whole page.
  if (!found) {
    place->prefixEnd = keyEnd;
    place->previousTrailing = previousTrailing;
  }
  place->keyEnd = keyEnd;
  return true;
}

bool InsertLeafEntry(const uint8_t* page, int keyLength, char fill, const LeafPlace& place,
                     std::string_view key, uint32_t record, uint8_t* out) {
  if (place.pos >= place.count || static_cast<int>(key.size()) != keyLength) return false;
  // The layout stays when the page's entry width already holds the new record number.
  const int width = place.width;
  LeafLayout l;
  if (!KeepLayout(keyLength, record, width, place.recordBits, place.duplicateBits, place.trailingBits, &l))
    return false;
  const char* previous = place.pos > 0 ? reinterpret_cast<const char*>(place.previous) : nullptr;
  int trailNew = 0;
  const int storedNew = StoredKeyBytes(previous, place.pos > 0 ? place.previousTrailing : 0, key.data(),
                                       keyLength, fill, &trailNew);
  const int dupNew = keyLength - storedNew - trailNew;
  const char* next = reinterpret_cast<const char*>(place.next);
  int trailNext = 0;
  // The entry after the new one was compressed against another key and has to be counted again.
  // Later entries are unaffected, since they build on that entry's key and the key itself stays
  // the same.
  const int storedNext = StoredKeyBytes(key.data(), trailNew, next, keyLength, fill, &trailNext);
  const int dupNext = keyLength - storedNext - trailNext;
  // Four-byte example: "ABBB" goes between "AAAA" and "ABCD". It stores 3 bytes, and "ABCD" drops
  // from 3 stored bytes to 2, so the key area grows by 3 + 2 - 3 = 2.
  const int keyEnd = place.keyEnd - (storedNew + storedNext - place.nextStored);
  const int entriesEnd = 24 + (place.count + 1) * width;
  if (keyEnd < entriesEnd) return false;
  // Starting from zeros keeps the free gap zero, as EncodeNode leaves it.
  uint8_t o[kPageSize] = {};
  std::memcpy(o, page, 24);
  const int pos = place.pos;
  std::memcpy(o + 24, page + 24, static_cast<size_t>(pos * width));
  PutLeafEntry(o + 24 + pos * width, width, l, record, dupNew, trailNew);
  PutLeafEntry(o + 24 + (pos + 1) * width, width, l, place.nextRecord, dupNext, trailNext);
  std::memcpy(o + 24 + (pos + 2) * width, page + 24 + (pos + 1) * width,
              static_cast<size_t>((place.count - pos - 1) * width));
  // Key bytes run backwards from the page's end: those before the place stay, the new
  // key's and the next one's (rebuilt against it) follow, the rest move down as a block.
  std::memcpy(o + place.prefixEnd, page + place.prefixEnd, static_cast<size_t>(kPageSize - place.prefixEnd));
  int at = place.prefixEnd - storedNew;
  std::memcpy(o + at, key.data() + dupNew, static_cast<size_t>(storedNew));
  at -= storedNext;
  std::memcpy(o + at, next + dupNext, static_cast<size_t>(storedNext));
  // The stored bytes of the entries after the place; moved down, they begin exactly at the new
  // keyEnd.
  const int rest = place.prefixEnd - place.nextStored - place.keyEnd;
  std::memcpy(o + at - rest, page + place.keyEnd, static_cast<size_t>(rest));
  PutLe16(o + 2, static_cast<uint32_t>(place.count + 1));
  PutLe16(o + 12, static_cast<uint32_t>(keyEnd - entriesEnd));
  std::memcpy(out, o, kPageSize);
  return true;
}

// Each key must have keyLength bytes, because that many are copied from it. The page is built in a
// local buffer and copied out at the end.
bool EncodeNode(const Node& node, int keyLength, char fill, uint8_t* page) {
  uint8_t out[kPageSize];
  std::memset(out, 0, sizeof out);
  int count = static_cast<int>(node.entries.size());
  PutLe16(out, node.attributes);
  PutLe16(out + 2, static_cast<uint32_t>(count));
  PutLe32(out + 4, node.left);
  PutLe32(out + 8, node.right);
  if (!node.IsLeaf()) {
    if (count * (keyLength + 8) > kInteriorSpace) return false;
    uint8_t* p = out + 12;
    for (const NodeEntry& e : node.entries) {
      std::memcpy(p, e.key.data(), static_cast<size_t>(keyLength));
      PutBe32(p + keyLength, e.record);
      PutBe32(p + keyLength + 4, e.child);
      p += keyLength + 8;
    }
    std::memcpy(page, out, kPageSize);
    return true;
  }
  uint32_t largest = 0;
  // One large record number widens the entries of the whole leaf, so it can make a leaf overflow
  // by itself.
  for (const NodeEntry& e : node.entries) largest = std::max(largest, e.record);
  LeafLayout l = ChooseLeafLayout(keyLength, largest);
  if (count * l.width > kLeafSpace) return false;
  int keyEnd = kPageSize;
  int entriesEnd = 24 + count * l.width;
  const std::string* previous = nullptr;
  int previousTrailing = 0;
  for (int i = 0; i < count; ++i) {
    const NodeEntry& e = node.entries[static_cast<size_t>(i)];
    int trail = 0;
    int stored = StoredKeyBytes(previous ? previous->data() : nullptr, previousTrailing, e.key.data(),
                                keyLength, fill, &trail);
    int dup = keyLength - stored - trail;
    if (keyEnd - stored < entriesEnd) return false;
    keyEnd -= stored;
    std::memcpy(out + keyEnd, e.key.data() + dup, static_cast<size_t>(stored));
    PutLeafEntry(out + 24 + i * l.width, l.width, l, e.record, dup, trail);
    previous = &e.key;
    previousTrailing = trail;
  }
  PutLe16(out + 12, static_cast<uint32_t>(keyEnd - entriesEnd));
  // The mask field has 32 bits; the full mask is written out because shifting a 32-bit value by 32
  // is undefined.
  uint32_t recMask = l.recordBits >= 32 ? 0xFFFFFFFFu : ((1u << l.recordBits) - 1);
  PutLe32(out + 14, recMask);
  out[18] = static_cast<uint8_t>((1u << l.duplicateBits) - 1);
  out[19] = static_cast<uint8_t>((1u << l.trailingBits) - 1);
  out[20] = static_cast<uint8_t>(l.recordBits);
  out[21] = static_cast<uint8_t>(l.duplicateBits);
  out[22] = static_cast<uint8_t>(l.trailingBits);
  out[23] = static_cast<uint8_t>(l.width);
  std::memcpy(page, out, kPageSize);
  return true;
}

}  // namespace xbase
