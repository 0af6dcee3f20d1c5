// The rollback journal of a table: NAME.TJR beside NAME.DBF. While a group of changes is
// open it holds the old image of every block of the table and every page of its
// production index that the group is about to overwrite, so that a group nobody finished
// (its process was killed, or a write failed) is undone, and the files are again what the
// last commit left.
//
// Layout (integers little-endian). A 40-byte header: "TRAWLTJR", version 1 (4 bytes), the
// block size 512 (4), the sizes the table and its index had when the group began (8 each;
// 0 for no index), a checksum of the 32 bytes before it (4), 4 zero bytes. Then entries:
// the file (1 byte: 0 the table, 1 its index), 3 zero bytes, the length (4), the offset (8),
// the old bytes, and a checksum of the entry's bytes before it (4). The checksum is
// Fletcher's over 32-bit little-endian words (the last one padded with zeros), its two
// 64-bit sums folded into 32 bits. The entries end at the end of the file or at the first
// one whose checksum does not match: a write left unfinished, and nothing it would have
// protected was overwritten yet.
//
// The rules that make it hold: nothing of a group reaches the table's files before the
// journal, with its header and the old image of every block about to be overwritten, is
// synced (Seal); a block beyond the size its file had when the group began is never saved,
// since the rollback cuts both files back to those sizes. The commit syncs the files and
// then removes the journal (Remove, which syncs the directory). Only the holder of the
// table's exclusive write lock writes, rolls back or removes a journal, so a journal found
// by a handle that has just taken the lock belongs to nobody and is rolled back.
//
// Other xBase programs know nothing of the journal: they read the files as they are.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

enum class JournalFile : uint8_t { kTable = 0, kIndex = 1 };

class Journal {
 public:
  // The journal of the table whose DBF is dbfPath (NAME.TJR, in the letter case of the
  // table's extension).
  static std::string PathFor(const std::string& dbfPath);
  // Whether a journal is at path.
  static bool Exists(const std::string& path);
  // Undoes the group the journal at path holds, writing the old images into table and
  // index (null when the table has no index), cutting both to their sizes at the group's
  // start, syncing them and removing the journal. A journal with no valid header is one
  // whose group never wrote anything to the files: it is removed. *undone tells whether
  // anything was written back. Needs the exclusive write lock.
  static Status RollBack(const std::string& path, PosixFile& table, PosixFile* index, bool* undone);

  explicit Journal(std::string path) : m_path(std::move(path)) {}
  const std::string& Path() const { return m_path; }

  // A group begins, with the files at these sizes.
  void Begin(uint64_t tableSize, uint64_t indexSize);
  // The size file had when the group began.
  uint64_t StartSize(JournalFile which) const { return m_startSize[static_cast<int>(which)]; }
  // Saves the old image of every block that [offset, offset + size) of file touches, not
  // saved yet in this group and inside the size the file had at Begin, read from file (which
  // still holds it: nothing of the group was written there). Held until Seal.
  Status Save(JournalFile which, PosixFile& file, uint64_t offset, uint64_t size);
  // Saves image as the old image of the block at offset (a multiple of 512, its whole
  // block) when that block needs saving and was not saved yet: for a caller that holds the
  // block as the file has it, so that nothing is read again.
  Status SaveImage(JournalFile which, uint64_t offset, const uint8_t* image);
  // Makes the journal and what was saved durable: created (and its directory synced) the
  // first time, then written and synced. Nothing to do when nothing was saved since.
  Status Seal();
  // Whether anything of the group can be on disk: the journal file was made.
  bool Made() const { return m_made; }
  // The group is over (committed or rolled back): the journal file, when one was made, is
  // removed and its directory synced; the group's state is forgotten either way. A group
  // is committed once its journal is gone, even when the folder then fails to sync (the
  // failure is still given: the commit may not outlast the machine stopping).
  Status Remove();
  // Forgets the group's state, leaving any journal file where it is (for the next handle).
  void Forget();

 private:
  std::string m_path;
  PosixFile m_file;
  bool m_made = false;
  bool m_synced = true;
  uint64_t m_startSize[2] = {};
  uint64_t m_written = 0;                   // bytes of the journal file written
  std::string m_pending;                    // entries not yet written
  std::unordered_set<uint64_t> m_saved[2];  // blocks saved in this group, per file

  void Append(JournalFile which, uint64_t at, const uint8_t* image, uint32_t length);
  Status WriteAhead();
};

}  // namespace xbase
