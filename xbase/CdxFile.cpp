// The compound index file: opening, building, page allocation and change tracking.
#include "xbase/CdxFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "xbase/Ascii.h"
#include "xbase/ByteOrder.h"
#include "xbase/Journal.h"
#include "xbase/KeySorter.h"

namespace xbase {

namespace {

// The file header's fields a change rewrites, from the free-list head to the change mark.
constexpr size_t kChangedFieldsAt = 4;
constexpr size_t kMarkAt = 16;
constexpr size_t kHeaderFieldsEnd = 20;
// The change mark while a change is being written ("CHNG"); zero otherwise.
constexpr uint32_t kChangeMark = 0x474E4843;
// The directory's keys are tag names.
constexpr int kDirectoryKeyLength = static_cast<int>(kMaxNameLength);

// Writes pages one after another from a starting offset, in large blocks.
class PageAppender {
 public:
  PageAppender(PosixFile* file, uint64_t start) : m_file(file), m_start(start) {}
  Status Add(const uint8_t* page) {
    m_buffer.insert(m_buffer.end(), page, page + kPageSize);
    if (m_buffer.size() >= 256 * kPageSize) return Flush();
    return Status::Ok();
  }
  Status Flush() {
    if (m_buffer.empty()) return Status::Ok();
    Status s = m_file->WriteAt(m_start, m_buffer.data(), m_buffer.size());
    m_start += m_buffer.size();
    m_buffer.clear();
    return s;
  }

 private:
  PosixFile* m_file;
  uint64_t m_start;
  std::vector<uint8_t> m_buffer;
};

// The greatest entry of each node of one tree level, in order, as the level above is
// built from them: kept in memory up to a small budget, beyond it in an unnamed
// temporary file, so a tree of any size is built in bounded memory.
class ChildList {
 public:
  explicit ChildList(int keyLength) : m_keyLength(static_cast<size_t>(keyLength)), m_size(m_keyLength + 8) {}
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;

  uint64_t Count() const { return m_count; }

  Status Add(std::string_view key, uint32_t record, uint32_t offset) {
    size_t at = m_memory.size();
    m_memory.resize(at + m_size);
    std::memcpy(m_memory.data() + at, key.data(), std::min(key.size(), m_keyLength));
    std::memcpy(m_memory.data() + at + m_keyLength, &record, 4);
    std::memcpy(m_memory.data() + at + m_keyLength + 4, &offset, 4);
    ++m_count;
    if (m_memory.size() >= kKeepBytes) return Spill();
    return Status::Ok();
  }

  // Ends the adding; Next then gives the entries from the first.
  Status StartReading() {
    m_read = 0;
    m_at = m_held = 0;
    if (!m_file.IsOpen()) return Status::Ok();
    return Spill();
  }

  // The next entry; key stays valid until the next call.
  Status Next(std::string_view* key, uint32_t* record, uint32_t* offset) {
    const char* p;
    if (!m_file.IsOpen()) {
      p = m_memory.data() + m_read * m_size;
    } else {
      if (m_at == m_held) {
        uint64_t left = m_count - m_read;
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, kKeepBytes / m_size + 1));
        m_buffer.resize(want * m_size);
        Status s = m_file.ReadAt(m_read * m_size, m_buffer.data(), m_buffer.size());
        if (!s.ok()) return s;
        m_at = 0;
        m_held = want;
      }
      p = m_buffer.data() + m_at * m_size;
      ++m_at;
    }
    ++m_read;
    *key = std::string_view(p, m_keyLength);
    std::memcpy(record, p + m_keyLength, 4);
    std::memcpy(offset, p + m_keyLength + 4, 4);
    return Status::Ok();
  }

  // Empties the list for the next level (the file is written over from its start).
  void Clear() {
    m_memory.clear();
    m_count = m_read = m_spilled = 0;
    m_at = m_held = 0;
  }

 private:
  static constexpr size_t kKeepBytes = size_t{64} << 10;

  Status Spill() {
    if (m_memory.empty()) return Status::Ok();
    if (!m_file.IsOpen()) {
      Status s = m_file.OpenTemporary("the temporary file of an index build");
      if (!s.ok()) return s;
    }
    Status s = m_file.WriteAt(m_spilled, m_memory.data(), m_memory.size());
    if (!s.ok()) return s;
    m_spilled += m_memory.size();
    m_memory.clear();
    return Status::Ok();
  }

  size_t m_keyLength;
  size_t m_size;  // bytes per entry: key, record, offset
  uint64_t m_count = 0;
  std::vector<char> m_memory;  // entries not yet in the file (all of them without one)
  PosixFile m_file;            // opened at the first spill
  uint64_t m_spilled = 0;      // bytes of entries in the file
  uint64_t m_read = 0;         // entries given by Next
  std::vector<char> m_buffer;
  size_t m_at = 0, m_held = 0;
};

}  // namespace

CdxFile::CdxFile(const std::vector<FieldDef>& fields) : m_fields(fields), m_cache(&m_file) {}

Status CdxFile::Open(const std::string& path, const std::vector<FieldDef>& fields,
                     std::unique_ptr<CdxFile>* out) {
  out->reset();
  std::unique_ptr<CdxFile> f(new CdxFile(fields));
  f->m_path = path;
  Status s = f->m_file.Open(path);
  if (!s.ok()) return s;
  s = f->Load();
  if (!s.ok()) return s;
  *out = std::move(f);
  return Status::Ok();
}

Status CdxFile::CheckDefinitions(const std::vector<TagDef>& tags, const std::vector<FieldDef>& fields,
                                 const std::string& path) {
  std::set<std::string> names;
  for (const TagDef& t : tags) {
    std::string name = UpperAscii(t.name);
    bool ok = !name.empty() && name.size() <= kMaxNameLength;
    for (char c : name) ok = ok && IsNameChar(c);
    if (!ok) return Status::InvalidArgument(kErrUsage, path + ": bad tag name \"" + t.name + "\"");
    if (!names.insert(name).second)
      return Status::InvalidArgument(kErrUsage, path + ": tag " + name + " named twice");
    if (t.expression.size() + t.filter.size() + 2 > kPageSize)
      return Status::InvalidArgument(kErrExpression, path + ": tag " + name + ": expressions are too long");
    CdxTag probe(nullptr);
    Status s = probe.Define(t, fields);
    if (!s.ok()) return Status::InvalidArgument(s.code(), path + ": tag " + name + ": " + s.message());
  }
  return Status::Ok();
}

Status CdxFile::Create(const std::string& path, const std::vector<FieldDef>& fields,
                       const std::vector<TagDef>& tags, RecordSource* source, std::unique_ptr<CdxFile>* out) {
  out->reset();
  Status s = CheckDefinitions(tags, fields, path);
  if (!s.ok()) return s;
  std::unique_ptr<CdxFile> f(new CdxFile(fields));
  f->m_path = path;
  s = f->m_file.Create(path);
  if (!s.ok()) return s;
  s = f->Rebuild(tags, source);
  if (!s.ok()) return s;
  *out = std::move(f);
  return Status::Ok();
}

Status CdxFile::Load() {
  uint64_t size = 0;
  Status s = m_file.Size(&size);
  if (!s.ok()) return s;
  if (size < 3 * kPageSize)
    return Status::Corruption(m_path + ": index file is truncated (" + std::to_string(size) + " bytes)");
  if (size > 0xFFFFFE00ull) return Status::Corruption(m_path + ": index file is too large");
  m_fileEnd = size - size % kPageSize;
  uint8_t header[kPageSize];
  s = m_file.ReadAt(0, header, kPageSize);
  if (!s.ok()) return s;
  m_directoryRoot = GetLe32(header);
  // Checked where it is used: a head that names no free page is damage to report, not to
  // forget.
  m_freeHead = GetLe32(header + 4);
  if (m_freeHead == kNoNode) m_freeHead = 0;
  m_counter = GetLe32(header + 8);
  std::memcpy(m_keyFields, header + 12, sizeof m_keyFields);
  m_interrupted = GetLe32(header + kMarkAt) == kChangeMark;
  m_stale = false;
  int keyLength = GetLe16(header + 12);
  if (keyLength < 1 || keyLength > kMaxKeyLength)
    return Status::Corruption(m_path + ": tag directory key length " + std::to_string(keyLength) +
                              " does not fit");
  if (!ValidNode(m_directoryRoot))
    return Status::Corruption(m_path + ": tag directory root " + std::to_string(m_directoryRoot) +
                              " is outside the file");
  if (!m_directory) m_directory = std::make_unique<CdxTag>(this);
  m_directory->DefineDirectory(m_directoryRoot, keyLength);
  std::vector<std::pair<std::string, uint32_t>> entries;
  s = ReadDirectory(&entries);
  if (!s.ok()) return s;
  std::vector<std::unique_ptr<CdxTag>> tags;
  for (auto& [name, offset] : entries) {
    std::unique_ptr<CdxTag> tag;
    for (auto& old : m_tags)
      if (old && old->Name() == name) tag = std::move(old);
    if (!tag) tag = std::make_unique<CdxTag>(this);
    s = tag->Load(offset, name, m_fields);
    if (!s.ok()) return s;
    tags.push_back(std::move(tag));
  }
  Retire();
  m_tags = std::move(tags);
  return Status::Ok();
}

Status CdxFile::ReadDirectory(std::vector<std::pair<std::string, uint32_t>>* entries) {
  TagCursor c;
  Status s = m_directory->First(&c);
  if (!s.ok()) return s;
  uint32_t guard = 0;
  while (c.Valid()) {
    if (++guard > 4096) return Status::Corruption(m_path + ": tag directory has too many entries");
    std::string name = c.Entry().key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    if (name.empty()) return Status::Corruption(m_path + ": tag directory holds an empty name");
    entries->emplace_back(UpperAscii(name), c.Entry().record);
    s = m_directory->Next(&c);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

void CdxFile::Retire() {
  // Handles of tags that left the file stay valid objects (their reads fail cleanly);
  // they are freed with the file.
  for (auto& t : m_tags)
    if (t) {
      t->Touch();
      m_retired.push_back(std::move(t));
    }
  m_tags.clear();
}

std::vector<CdxTag*> CdxFile::Tags() {
  std::vector<CdxTag*> r;
  for (auto& t : m_tags) r.push_back(t.get());
  return r;
}

CdxTag* CdxFile::Find(std::string_view name) {
  std::string upper = UpperAscii(name);
  for (auto& t : m_tags)
    if (t->Name() == upper) return t.get();
  return nullptr;
}

std::vector<TagDef> CdxFile::Definitions() const {
  std::vector<const CdxTag*> byOffset;
  for (auto& t : m_tags) byOffset.push_back(t.get());
  std::sort(byOffset.begin(), byOffset.end(),
            [](const CdxTag* a, const CdxTag* b) { return a->HeaderOffset() < b->HeaderOffset(); });
  std::vector<TagDef> defs;
  for (const CdxTag* t : byOffset)
    defs.push_back(TagDef{t->Name(), t->Expression(), t->Filter(), t->IsUnique(), t->IsDescending()});
  return defs;
}

Status CdxFile::Refresh() {
  // Every writer moves the counter on with each change, so an unchanged counter means
  // an unchanged file.
  uint8_t header[kHeaderFieldsEnd];
  Status s = m_file.ReadAt(0, header, sizeof header);
  if (!s.ok()) return s;
  m_interrupted = GetLe32(header + kMarkAt) == kChangeMark;
  if (!m_stale && GetLe32(header + 8) == m_counter) return Status::Ok();
  if (!m_file.SameFileAs(m_path)) {
    s = m_file.Open(m_path);  // another process replaced the index
    if (!s.ok()) return s;
  }
  m_cache.Clear();
  s = Load();
  if (!s.ok()) return s;
  for (auto& t : m_tags) t->Touch();
  return Status::Ok();
}

Status CdxFile::InterruptedError() const {
  return Status::Corruption(m_path + ": a change that was not finished may be missing from the index");
}

void CdxFile::SetJournal(Journal* journal) {
  m_journal = journal;
  m_cache.SetGuard(journal ? this : nullptr);
}

Status CdxFile::Save(uint64_t offset, uint64_t size) {
  return m_journal->Save(JournalFile::kIndex, m_file, offset, size);
}

Status CdxFile::Seal() { return m_journal->Seal(); }

Status CdxFile::PrepareCommit() {
  if (!m_journal || !m_touched) return Status::Ok();
  Status s = Save(0, kHeaderFieldsEnd);
  if (s.ok()) s = m_cache.SaveDirty();
  return s;
}

Status CdxFile::SaveCached(uint32_t offset) {
  // A page's first change in a group: its image as the file has it is at hand now (the
  // change has just read it), so the journal takes it from the cache.
  if (!m_journal || offset >= m_journal->StartSize(JournalFile::kIndex)) return Status::Ok();
  const uint8_t* page = nullptr;
  Status s = m_cache.PeekClean(offset, &page);
  if (!s.ok() || page == nullptr) return s;
  return m_journal->SaveImage(JournalFile::kIndex, offset, page);
}

void CdxFile::Discard() {
  m_cache.Clear();
  m_stale = true;
}

Status CdxFile::SetMark(bool on) {
  uint8_t mark[4];
  PutLe32(mark, on ? kChangeMark : 0);
  Status s = m_file.WriteAt(kMarkAt, mark, sizeof mark);
  if (s.ok()) m_interrupted = on;
  return s;
}

Status CdxFile::BeginChange() {
  if (m_interrupted) return InterruptedError();
  m_touched = false;
  if (m_journal) return Status::Ok();
  uint8_t mark[4];
  PutLe32(mark, kChangeMark);
  return m_file.WriteAt(kMarkAt, mark, sizeof mark);
}

Status CdxFile::EndChange(bool completed) {
  Status s;
  // A group that changed no page of a journaled index leaves it as it is, counter and all.
  if (completed && m_journal && !m_touched) return s;
  if (completed) {
    // The pages first, then the header fields with the mark cleared: a process stopped
    // anywhere before that leaves the mark (or, with a journal, the journal).
    if (m_journal) s = Save(0, kHeaderFieldsEnd);
    if (s.ok()) s = m_cache.Flush();
    if (s.ok() && m_journal) s = m_journal->Seal();
    if (s.ok()) {
      uint8_t fields[kHeaderFieldsEnd - kChangedFieldsAt];
      PutLe32(fields, m_freeHead);
      PutLe32(fields + 4, m_counter + 1);
      std::memcpy(fields + 8, m_keyFields, sizeof m_keyFields);
      PutLe32(fields + 12, 0);
      s = m_file.WriteAt(kChangedFieldsAt, fields, sizeof fields);
    }
    if (s.ok()) {
      ++m_counter;
      return s;
    }
  }
  // What was not written is forgotten, and the file read again before it is next used;
  // the mark stays until the index is rebuilt (with a journal, the rollback puts back
  // what the file held).
  Discard();
  if (!m_journal) m_interrupted = true;
  return s;
}

Status CdxFile::ReadPage(uint32_t offset, uint8_t* out) { return m_cache.Read(offset, out); }

Status CdxFile::WritePage(uint32_t offset, const uint8_t* in) {
  if (m_file.ReadOnly())
    return Status::IoError(kErrWrite, "cannot write " + m_path + ": the file is read-only");
  Status s = SaveCached(offset);
  if (!s.ok()) return s;
  m_touched = true;
  return m_cache.Write(offset, in);
}

bool CdxFile::IsHeaderPage(uint32_t offset) const {
  if (offset < 2 * kPageSize) return true;
  for (const auto& tag : m_tags)
    if (offset == tag->HeaderOffset() || offset == tag->HeaderOffset() + kPageSize) return true;
  return false;
}

Status CdxFile::ReadFreePage(uint32_t offset, uint32_t* next) {
  // Every node has its sibling links in bytes 4 to 11 (-1 or an offset), never zeros: a
  // free page is zero after its first four bytes.
  auto notFree = [&](const char* why) {
    return Status::Corruption(m_path + ": the free-page list names page " + std::to_string(offset) + ", " +
                              why + "; reindex rebuilds the index");
  };
  if (!ValidNode(offset)) return notFree("which is outside the file");
  if (IsHeaderPage(offset)) return notFree("which holds a header");
  const uint8_t* page = nullptr;
  Status s = m_cache.Peek(offset, &page);
  if (!s.ok()) return s;
  for (int i = 4; i < kPageSize; ++i)
    if (page[i] != 0) return notFree("which is in use");
  *next = GetLe32(page);
  if (*next == kNoNode) *next = 0;
  return Status::Ok();
}

Status CdxFile::AllocatePage(uint32_t* offset) {
  if (m_freeHead != 0) {
    // A page the list names that is not free is refused: writing over it would break a tree.
    uint32_t next = 0;
    Status s = ReadFreePage(m_freeHead, &next);
    if (!s.ok()) return s;
    *offset = m_freeHead;
    m_freeHead = next;
    return Status::Ok();
  }
  if (m_fileEnd + kPageSize > 0xFFFFFE00ull)
    return Status::IoError(kErrWrite, m_path + ": index file is full");
  *offset = static_cast<uint32_t>(m_fileEnd);
  m_fileEnd += kPageSize;
  m_touched = true;
  uint8_t zero[kPageSize] = {};
  return m_cache.Write(*offset, zero);
}

Status CdxFile::CheckPages(std::unordered_set<uint32_t>* pages) {
  // The directory's nodes and the headers are in use as much as the tags' nodes.
  Status s = m_directory->CheckStructure([](const NodeEntry&) { return Status::Ok(); }, pages);
  if (!s.ok()) return s;
  pages->insert({0, kPageSize});
  for (const auto& tag : m_tags) pages->insert({tag->HeaderOffset(), tag->HeaderOffset() + kPageSize});
  std::unordered_set<uint32_t> seen;
  for (uint32_t offset = m_freeHead; offset != 0;) {
    if (pages->count(offset))
      return Status::Corruption(m_path + ": the free-page list names page " + std::to_string(offset) +
                                ", which is in use");
    if (!seen.insert(offset).second)
      return Status::Corruption(m_path + ": the free-page list runs in a loop at page " +
                                std::to_string(offset));
    s = ReadFreePage(offset, &offset);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status CdxFile::FreePage(uint32_t offset) {
  uint8_t page[kPageSize] = {};
  PutLe32(page, m_freeHead);
  Status s = SaveCached(offset);
  if (!s.ok()) return s;
  m_touched = true;
  s = m_cache.Write(offset, page);
  if (!s.ok()) return s;
  m_freeHead = offset;
  return Status::Ok();
}

Status CdxFile::BuildTree(int keyLength, char fill, KeySorter* keys, uint32_t* root) {
  // Leaves are filled as far as they go, in key order, one after another from the end
  // of the file; then each level of interior nodes above them.
  PageAppender out(&m_file, m_fileEnd);
  uint8_t page[kPageSize];
  LeafLayout layout = ChooseLeafLayout(keyLength, keys->LargestRecord());
  ChildList children(keyLength), parents(keyLength);
  const uint32_t base = static_cast<uint32_t>(m_fileEnd);
  uint32_t leafCount = 0;
  Node leaf;
  leaf.attributes = kNodeLeaf;
  int used = 0;
  int previousTrailing = 0;
  std::vector<std::string> spareKeys;
  auto emit = [&](bool last) -> Status {
    uint32_t offset = base + leafCount * static_cast<uint32_t>(kPageSize);
    leaf.left = leafCount == 0 ? kNoNode : offset - static_cast<uint32_t>(kPageSize);
    leaf.right = last ? kNoNode : offset + static_cast<uint32_t>(kPageSize);
    if (last && leafCount == 0) leaf.attributes = kNodeLeaf | kNodeRoot;
    if (!EncodeNode(leaf, keyLength, fill, page))
      return Status::Corruption(m_path + ": leaf does not fit while building");
    Status st = out.Add(page);
    if (!st.ok()) return st;
    if (!leaf.entries.empty()) {
      st = children.Add(leaf.entries.back().key, leaf.entries.back().record, offset);
      if (!st.ok()) return st;
    }
    ++leafCount;
    // The keys' strings are used again for the next leaf: no allocation per entry.
    for (NodeEntry& e : leaf.entries) spareKeys.push_back(std::move(e.key));
    leaf.entries.clear();
    used = 0;
    return Status::Ok();
  };
  for (;;) {
    std::string_view key;
    uint32_t record = 0;
    bool done = false;
    Status s = keys->Next(&key, &record, &done);
    if (!s.ok()) return s;
    if (done) break;
    int trailing = 0;
    int stored = StoredKeyBytes(leaf.entries.empty() ? nullptr : leaf.entries.back().key.data(),
                                previousTrailing, key.data(), keyLength, fill, &trailing);
    if (!leaf.entries.empty() && used + layout.width + stored > kLeafSpace) {
      s = emit(false);
      if (!s.ok()) return s;
      stored = StoredKeyBytes(nullptr, 0, key.data(), keyLength, fill, &trailing);
    }
    std::string kept;
    if (!spareKeys.empty()) {
      kept = std::move(spareKeys.back());
      spareKeys.pop_back();
    }
    kept.assign(key.data(), key.size());
    leaf.entries.push_back({std::move(kept), record, 0});
    used += layout.width + stored;
    previousTrailing = trailing;
  }
  Status s = emit(true);
  if (!s.ok()) return s;
  m_fileEnd += static_cast<uint64_t>(leafCount) * kPageSize;
  if (leafCount == 1) {
    *root = base;
    return out.Flush();
  }
  size_t capacity = static_cast<size_t>(InteriorCapacity(keyLength));
  ChildList* below = &children;
  ChildList* above = &parents;
  uint32_t top = base;
  Node node;
  while (below->Count() > 1) {
    uint64_t count = below->Count();
    uint64_t groups = (count + capacity - 1) / capacity;
    uint32_t levelBase = static_cast<uint32_t>(m_fileEnd);
    s = below->StartReading();
    if (!s.ok()) return s;
    above->Clear();
    for (uint64_t g = 0; g < groups; ++g) {
      uint64_t from = g * count / groups, to = (g + 1) * count / groups;
      node.attributes = groups == 1 ? kNodeRoot : 0;
      node.left = g == 0 ? kNoNode : levelBase + static_cast<uint32_t>((g - 1) * kPageSize);
      node.right = g + 1 < groups ? levelBase + static_cast<uint32_t>((g + 1) * kPageSize) : kNoNode;
      node.entries.resize(static_cast<size_t>(to - from));
      for (NodeEntry& e : node.entries) {
        std::string_view key;
        s = below->Next(&key, &e.record, &e.child);
        if (!s.ok()) return s;
        e.key.assign(key.data(), key.size());
      }
      if (!EncodeNode(node, keyLength, fill, page))
        return Status::Corruption(m_path + ": node does not fit while building");
      s = out.Add(page);
      if (!s.ok()) return s;
      const NodeEntry& last = node.entries.back();
      s = above->Add(last.key, last.record, levelBase + static_cast<uint32_t>(g * kPageSize));
      if (!s.ok()) return s;
    }
    m_fileEnd += groups * kPageSize;
    top = levelBase;
    std::swap(below, above);
  }
  *root = top;
  return out.Flush();
}

Status CdxFile::Rebuild(const std::vector<TagDef>& defs, RecordSource* source) {
  Status s = CheckDefinitions(defs, m_fields, m_path);
  if (!s.ok()) return s;
  if (m_file.ReadOnly())
    return Status::IoError(kErrWrite, "cannot write " + m_path + ": the file is read-only");
  uint64_t size = 0;
  s = m_file.Size(&size);
  if (!s.ok()) return s;
  // An existing index is replaced whole: the new one is built beside it and renamed
  // over it, so a crash leaves the old index or the new one, never a half-built one.
  bool replace = size > 0;
  std::string tmpPath = m_path + ".new" + std::to_string(::getpid());
  PosixFile old;
  if (replace) {
    ::unlink(tmpPath.c_str());
    PosixFile fresh;
    s = fresh.Create(tmpPath);
    if (!s.ok()) return s;
    fresh.CopyModeFrom(m_file);
    m_file.Swap(&fresh);
    old.Swap(&fresh);
  }
  m_cache.Clear();
  uint32_t counter = m_counter + 1;
  s = Build(defs, source, counter);
  if (!replace) return s;
  if (s.ok()) s = m_file.Sync();
  if (s.ok()) s = m_file.RenameTo(m_path);
  if (!s.ok()) {
    m_file.Close();
    ::unlink(tmpPath.c_str());
    m_file.Swap(&old);
    m_cache.Clear();
    (void)Load();  // the old index and its tags again
    return s;
  }
  // The table's own handles are closed while its index is rebuilt; a handle of another
  // index file's table that still has the old file open sees its counter move and opens
  // the new one, rather than go on changing a file that is no longer the index.
  uint8_t bytes[4];
  PutLe32(bytes, counter);
  Status told = old.WriteAt(8, bytes, sizeof bytes);
  old.Close();
  return told;
}

Status CdxFile::Build(const std::vector<TagDef>& defs, RecordSource* source, uint32_t counter) {
  Status s;
  m_fileEnd = 2 * kPageSize;
  m_freeHead = 0;
  // Tag objects by name: kept ones stay valid for their holders.
  std::vector<std::unique_ptr<CdxTag>> tags;
  std::vector<uint32_t> headers;
  for (const TagDef& def : defs) {
    std::unique_ptr<CdxTag> tag;
    for (auto& old : m_tags)
      if (old && old->Name() == UpperAscii(def.name)) tag = std::move(old);
    if (!tag) tag = std::make_unique<CdxTag>(this);
    headers.push_back(static_cast<uint32_t>(m_fileEnd));
    m_fileEnd += 2 * kPageSize;
    tags.push_back(std::move(tag));
  }
  Retire();
  m_tags = std::move(tags);
  for (size_t t = 0; t < m_tags.size(); ++t) {
    s = m_tags[t]->Define(defs[t], m_fields);
    if (!s.ok()) return s;
  }
  std::vector<std::unique_ptr<CdxTag>>& built = m_tags;
  uint8_t header[2 * kPageSize];
  for (size_t t = 0; t < built.size(); ++t) {
    CdxTag* tag = built[t].get();
    KeySorter sorter(tag->KeyLength(), tag->IsUnique());
    sorter.Expect(source->ScanCount());
    s = source->Scan([&](uint32_t recno, std::string_view record) {
      if (tag->Passes(record, recno)) return sorter.Add(tag->KeyOf(record, recno), recno);
      return Status::Ok();
    });
    if (s.ok()) s = sorter.Finish();
    if (!s.ok()) return s;
    uint32_t root = 0;
    s = BuildTree(tag->KeyLength(), tag->Fill(), &sorter, &root);
    if (!s.ok()) return s;
    tag->SetLocation(headers[t], root);
    tag->HeaderImage(root, header);
    s = m_file.WriteAt(headers[t], header, sizeof header);
    if (!s.ok()) return s;
  }
  // The directory: names in order, each with its header's offset.
  std::vector<size_t> byName(built.size());
  for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](size_t a, size_t b) { return built[a]->Name() < built[b]->Name(); });
  KeySorter names(kDirectoryKeyLength, false);
  for (size_t i : byName) {
    std::string name = built[i]->Name();
    name.resize(kDirectoryKeyLength, ' ');
    s = names.Add(name, headers[i]);
    if (!s.ok()) return s;
  }
  s = names.Finish();
  if (s.ok()) s = BuildTree(kDirectoryKeyLength, ' ', &names, &m_directoryRoot);
  if (!s.ok()) return s;
  if (!m_directory) m_directory = std::make_unique<CdxTag>(this);
  m_directory->DefineDirectory(m_directoryRoot, kDirectoryKeyLength);
  m_directory->HeaderImage(m_directoryRoot, header);
  PutLe32(header + 8, counter);
  s = m_file.WriteAt(0, header, sizeof header);
  if (!s.ok()) return s;
  m_counter = counter;
  std::memcpy(m_keyFields, header + 12, sizeof m_keyFields);
  m_interrupted = m_stale = false;
  std::vector<std::unique_ptr<CdxTag>> ordered;
  for (size_t i : byName) ordered.push_back(std::move(built[i]));
  m_tags = std::move(ordered);
  return Status::Ok();
}

}  // namespace xbase
