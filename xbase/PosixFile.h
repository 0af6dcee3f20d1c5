// An open file on disk for the engine: positioned reads and writes, size, truncation,
// sync and open-file-description byte-range locks. Every read, write and sync of the
// engine goes through here, where the fault seam of FileFaults.h can make it fail; errno
// becomes a Status here only.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/Status.h"

namespace xbase {

class PosixFile {
 public:
  PosixFile() = default;
  ~PosixFile();
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Opens an existing file for reading and writing (read-only when it cannot be
  // written). Fails with code kErrOpen.
  Status Open(const std::string& path);
  // Creates a new file; fails with kErrOpen when it exists or cannot be made.
  Status Create(const std::string& path);
  // Creates path, or empties the file that has that name.
  Status CreateEmpty(const std::string& path);
  // Syncs the directory that holds path, so that a file made or removed there stays so.
  static Status SyncDirectoryOf(const std::string& path);
  // Creates an unnamed temporary file in $TMPDIR (else /tmp), gone when it is closed;
  // description stands for its name in messages.
  Status OpenTemporary(const std::string& description);
  void Close();
  // Gives this file the permission bits of other (a replacement keeps the original's).
  void CopyModeFrom(const PosixFile& other);
  // Exchanges the open files of two handles.
  void Swap(PosixFile* other);
  // Gives the open file the name path, in place of the file that had it.
  Status RenameTo(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  bool ReadOnly() const { return m_readOnly; }
  const std::string& Path() const { return m_path; }

  // Reads exactly size bytes at offset; a short read is kCorruption (the file is
  // shorter than its structure says).
  Status ReadAt(uint64_t offset, void* buffer, size_t size) const;
  // Reads up to size bytes; *got tells how many.
  Status ReadSome(uint64_t offset, void* buffer, size_t size, size_t* got) const;
  Status WriteAt(uint64_t offset, const void* buffer, size_t size);
  Status Size(uint64_t* size) const;
  Status Truncate(uint64_t size);
  Status Sync();
  // A sync of this file that another thread can run (a commit's, while the window's
  // messages run on this one): it keeps the descriptor alone, so Run touches nothing of
  // the handle, which must stay open until Run has returned.
  class DetachedSync {
   public:
    void Run();  // on any thread: fdatasync, counted by the fault seam as Sync
    bool Failed() const { return m_error != 0; }  // after Run, on any thread
    Status Result() const;                        // on the handle's thread, after Run: what Sync would give
   private:
    friend class PosixFile;
    const PosixFile* m_file = nullptr;
    int m_fd = -1;
    bool m_needed = false;  // a read-only file has nothing to sync
    int m_error = 0;
  };
  DetachedSync PrepareSync() const;
  // Whether path names the file this handle has open (not a file renamed over it).
  bool SameFileAs(const std::string& path) const;

  // Byte-range locks owned by this open file (not by the process), so two handles in
  // one process exclude each other as two processes do. Lock waits; TryLock fails with
  // kLocked at once when another holder conflicts.
  Status Lock(uint64_t offset, uint64_t length, bool exclusive);
  Status TryLock(uint64_t offset, uint64_t length, bool exclusive);
  void Unlock(uint64_t offset, uint64_t length);

 private:
  Status Error(int code, const char* what, int err) const;
  int m_fd = -1;
  bool m_readOnly = false;
  std::string m_path;
};

}  // namespace xbase
