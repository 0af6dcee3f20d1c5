// The rollback journal: saving old images, sealing, removing and rolling back.
#include "xbase/Journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "xbase/ByteOrder.h"

namespace xbase {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'A', 'W', 'L', 'T', 'J', 'R'};
constexpr uint32_t kVersion = 1;
constexpr uint64_t kBlock = 512;
constexpr size_t kHeaderSize = 40;
constexpr size_t kEntryHead = 16;  // file, 3 zero bytes, length, offset
// Entries are written once this many bytes are waiting, so a large group holds little.
constexpr size_t kWriteAhead = size_t{1} << 20;

// Fletcher's checksum over 32-bit words: cheap enough for every page a group saves, and
// what it must catch is an entry cut short by a write that did not finish.
uint32_t Checksum(const uint8_t* p, size_t size, uint64_t a = 0, uint64_t b = 0) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    a += GetLe32(p + i);
    b += a;
  }
  if (i < size) {
    uint8_t last[4] = {};
    std::memcpy(last, p + i, size - i);
    a += GetLe32(last);
    b += a;
  }
  return static_cast<uint32_t>(a ^ (a >> 32) ^ (b * 0x9E3779B97F4A7C15ull >> 32));
}

void PutLe64(uint8_t* at, uint64_t value) {
  PutLe32(at, static_cast<uint32_t>(value));
  PutLe32(at + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t GetLe64(const uint8_t* at) { return GetLe32(at) | (static_cast<uint64_t>(GetLe32(at + 4)) << 32); }

}  // namespace

std::string Journal::PathFor(const std::string& dbfPath) {
  std::string base = dbfPath.size() >= 4 ? dbfPath.substr(0, dbfPath.size() - 4) : dbfPath;
  bool lower = dbfPath.size() >= 3 && dbfPath.compare(dbfPath.size() - 3, 3, "dbf") == 0;
  return base + (lower ? ".tjr" : ".TJR");
}

bool Journal::Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void Journal::Begin(uint64_t tableSize, uint64_t indexSize) {
  Forget();
  m_startSize[0] = tableSize;
  m_startSize[1] = indexSize;
}

void Journal::Forget() {
  m_file.Close();
  m_made = false;
  m_synced = true;
  m_written = 0;
  m_pending.clear();
  m_saved[0].clear();
  m_saved[1].clear();
}

void Journal::Append(JournalFile which, uint64_t at, const uint8_t* image, uint32_t length) {
  uint8_t entry[kEntryHead + kBlock + 4] = {};
  entry[0] = static_cast<uint8_t>(which);
  PutLe32(entry + 4, length);
  PutLe64(entry + 8, at);
  std::memcpy(entry + kEntryHead, image, length);
  PutLe32(entry + kEntryHead + length, Checksum(entry, kEntryHead + length));
  m_pending.append(reinterpret_cast<const char*>(entry), kEntryHead + length + 4);
  m_synced = false;
}

Status Journal::WriteAhead() {
  if (!m_made || m_pending.size() < kWriteAhead) return Status::Ok();
  // Written ahead, synced at Seal: the old images wait on disk, not in memory.
  Status s = m_file.WriteAt(m_written, m_pending.data(), m_pending.size());
  if (!s.ok()) return s;
  m_written += m_pending.size();
  m_pending.clear();
  return Status::Ok();
}

Status Journal::Save(JournalFile which, PosixFile& file, uint64_t offset, uint64_t size) {
  const int f = static_cast<int>(which);
  const uint64_t limit = m_startSize[f];
  if (size == 0 || offset >= limit) return Status::Ok();
  const uint64_t end = std::min(offset + size, limit);
  // The blocks are read many at a time (a group's records lie in long runs); only those
  // not saved yet are kept from what was read.
  constexpr uint64_t kChunk = 128 * kBlock;
  std::vector<uint8_t> chunk;
  for (uint64_t from = offset / kBlock * kBlock; from < end; from += kChunk) {
    const uint64_t upTo = std::min({from + kChunk, (end + kBlock - 1) / kBlock * kBlock, limit});
    bool needed = false;
    for (uint64_t at = from; at < upTo && !needed; at += kBlock) needed = !m_saved[f].count(at / kBlock);
    if (!needed) continue;
    chunk.resize(static_cast<size_t>(upTo - from));
    Status s = file.ReadAt(from, chunk.data(), chunk.size());
    if (!s.ok()) return s;
    for (uint64_t at = from; at < upTo; at += kBlock)
      if (m_saved[f].insert(at / kBlock).second)
        Append(which, at, chunk.data() + (at - from), static_cast<uint32_t>(std::min(kBlock, upTo - at)));
  }
  return WriteAhead();
}

Status Journal::SaveImage(JournalFile which, uint64_t offset, const uint8_t* image) {
  const int f = static_cast<int>(which);
  if (offset >= m_startSize[f] || !m_saved[f].insert(offset / kBlock).second) return Status::Ok();
  Append(which, offset, image, static_cast<uint32_t>(std::min(kBlock, m_startSize[f] - offset)));
  return WriteAhead();
}

Status Journal::Seal() {
  if (m_made && m_synced) return Status::Ok();
  Status s;
  const bool first = !m_made;
  if (first) {
    s = m_file.CreateEmpty(m_path);
    if (!s.ok()) return s;
    m_made = true;
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    PutLe32(header + 8, kVersion);
    PutLe32(header + 12, static_cast<uint32_t>(kBlock));
    PutLe64(header + 16, m_startSize[0]);
    PutLe64(header + 24, m_startSize[1]);
    PutLe32(header + 32, Checksum(header, 32));
    m_pending.insert(0, reinterpret_cast<const char*>(header), sizeof header);
  }
  if (!m_pending.empty()) {
    s = m_file.WriteAt(m_written, m_pending.data(), m_pending.size());
    if (!s.ok()) return s;
    m_written += m_pending.size();
    m_pending.clear();
  }
  s = m_file.Sync();
  // The first seal makes the journal: its name must last as long as its contents.
  if (s.ok() && first) s = PosixFile::SyncDirectoryOf(m_path);
  if (s.ok()) m_synced = true;
  return s;
}

Status Journal::Remove() {
  const bool made = m_made;
  Forget();
  if (!made) return Status::Ok();
  if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
    return Status::IoError(kErrWrite, "cannot remove " + m_path + ": " + std::strerror(errno));
  return PosixFile::SyncDirectoryOf(m_path);
}

Status Journal::RollBack(const std::string& path, PosixFile& table, PosixFile* index, bool* undone) {
  *undone = false;
  PosixFile journal;
  Status s = journal.Open(path);
  if (!s.ok()) return Status::IoError(kErrOpen, s.message());
  uint64_t size = 0;
  s = journal.Size(&size);
  if (!s.ok()) return s;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) {
    s = journal.ReadAt(0, bytes.data(), bytes.size());
    if (!s.ok()) return s;
  }
  journal.Close();
  const uint8_t* p = bytes.data();
  const bool valid = size >= kHeaderSize && std::memcmp(p, kMagic, sizeof kMagic) == 0 &&
                     GetLe32(p + 8) == kVersion && GetLe32(p + 12) == kBlock &&
                     GetLe32(p + 32) == Checksum(p, 32);
  if (valid) {
    if (table.ReadOnly() || (index && index->ReadOnly()))
      return Status::IoError(kErrWrite, path +
                                            " holds a change that was not finished, and it cannot be "
                                            "rolled back: the table is read-only here");
    const uint64_t sizes[2] = {GetLe64(p + 16), GetLe64(p + 24)};
    PosixFile* files[2] = {&table, index};
    for (size_t at = kHeaderSize; at + kEntryHead + 4 <= bytes.size();) {
      const uint8_t which = p[at];
      const uint32_t length = GetLe32(p + at + 4);
      const uint64_t offset = GetLe64(p + at + 8);
      if (which > 1 || length == 0 || length > kBlock || at + kEntryHead + length + 4 > bytes.size()) break;
      if (GetLe32(p + at + kEntryHead + length) != Checksum(p + at, kEntryHead + length)) break;
      // Pages of an index that cannot be opened now stay in the journal for a handle
      // that can: dropping them would leave the index disagreeing with the table.
      if (!files[which])
        return Status::IoError(kErrWrite, path + " holds pages of the table's index, which cannot be opened");
      s = files[which]->WriteAt(offset, p + at + kEntryHead, length);
      if (!s.ok()) return s;
      at += kEntryHead + length + 4;
    }
    for (int f = 0; f < 2; ++f) {
      if (!files[f]) continue;
      uint64_t now = 0;
      s = files[f]->Size(&now);
      if (s.ok() && now > sizes[f]) s = files[f]->Truncate(sizes[f]);
      if (s.ok()) s = files[f]->Sync();
      if (!s.ok()) return s;
    }
    *undone = true;
  }
  // A journal without a valid header was never sealed: the files were not touched.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return Status::IoError(kErrWrite, "cannot remove " + path + ": " + std::strerror(errno));
  return PosixFile::SyncDirectoryOf(path);
}

}  // namespace xbase
