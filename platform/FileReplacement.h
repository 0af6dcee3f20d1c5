// An output file written whole or not at all. The new contents go to a new file in the
// directory of the file the path names (a symbolic link is followed, so the link stays and
// its target gets the contents). The new file takes the old one's permission bits (and
// owner, where that is allowed) as it is made; once everything is written it is synced and
// renamed over it. Until then, and whenever a step fails, the old file stays as it was, and
// a replacement that fails or is abandoned removes its new file. A path that names
// something other than a regular file (a FIFO, a device) is written in place: there is no
// old contents to keep and nothing to rename over.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileReplacementFaults.h"

namespace platform {

class FileReplacement {
 public:
  // The size of the pieces written.
  static constexpr size_t kWriteChunk = 64 * 1024;

  // faults: the test seam whose failures the steps take (output files: OutputFileFaults).
  explicit FileReplacement(std::string path, ReplacementFaults faults = OutputFileFaults);
  ~FileReplacement();  // not committed: the new file is removed, the old one kept
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file. False, with Error() set, when it cannot be made (a directory
  // that cannot be written, a path that names a directory, ...).
  bool Open();
  // Appends bytes; they are written in pieces of 64 KiB or more (a piece that large, given
  // while nothing is waiting, is written as it is). A failure is kept for Commit, and
  // nothing more is written after it.
  void Write(std::string_view bytes);
  // Writes what is left, syncs, closes and renames the new file over the old one. False,
  // with Error() set, when any step failed (the first failure counts): the old file is
  // then untouched and the new one gone.
  bool Commit();

  // The cause of the first failure, as the system words it; empty while all went well.
  const std::string& Error() const { return m_error; }

 private:
  void Flush();
  void WriteOut(std::string_view bytes);
  void Fail(int error);
  void Abandon();
  // True when a test made this step fail; errno is then the fault's.
  bool Injected(ReplacementStep step) const;

  std::string m_path;  // as the caller named it
  ReplacementFaults m_faults;
  std::string m_target;   // the file replaced: m_path with its symbolic links followed
  std::string m_newPath;  // the new file beside the target; empty when written in place
  int m_fd = -1;
  bool m_inPlace = false;
  std::string m_buffer;
  std::string m_error;
};

}  // namespace platform
