// Checking an ELF file's headers against its size before it is loaded.
#include "project/ElfExtents.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// The 32- and 64-bit forms of the three headers read here.
struct Elf32 {
  using Ehdr = Elf32_Ehdr;
  using Phdr = Elf32_Phdr;
  using Shdr = Elf32_Shdr;
};
struct Elf64 {
  using Ehdr = Elf64_Ehdr;
  using Phdr = Elf64_Phdr;
  using Shdr = Elf64_Shdr;
};

// value in the machine's byte order, from a file of the other byte order when swap is set.
template <class T>
T Native(T value, bool swap) {
  static_assert(std::is_unsigned_v<T>);
  if (!swap) return value;
  if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
  if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
  if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
  return value;
}

// True when count entries of entrySize bytes from offset on lie within a file of size.
bool TableWithin(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t size) {
  if (offset > size) return false;
  if (count == 0) return true;
  if (entrySize == 0 || count > (size - offset) / entrySize) return false;
  return true;
}

// Reads length bytes at offset; false when the file gives fewer.
bool ReadAt(int fd, uint64_t offset, void* into, size_t length) {
  auto* bytes = static_cast<unsigned char*>(into);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

template <class Elf>
bool HeadersWithin(int fd, uint64_t size, bool swap) {
  using Ehdr = typename Elf::Ehdr;
  using Phdr = typename Elf::Phdr;
  using Shdr = typename Elf::Shdr;
  Ehdr header;
  if (size < sizeof header || !ReadAt(fd, 0, &header, sizeof header)) return false;
  const uint64_t phoff = Native(header.e_phoff, swap), shoff = Native(header.e_shoff, swap);
  const uint64_t phentsize = Native(header.e_phentsize, swap), shentsize = Native(header.e_shentsize, swap);
  uint64_t phnum = Native(header.e_phnum, swap), shnum = Native(header.e_shnum, swap);

  // With very many entries the true counts are kept in the first section header.
  if (shoff != 0 && (shnum == 0 || phnum == PN_XNUM)) {
    Shdr first;
    if (shentsize < sizeof first || !TableWithin(shoff, 1, shentsize, size) ||
        !ReadAt(fd, shoff, &first, sizeof first))
      return false;
    if (shnum == 0) shnum = Native(first.sh_size, swap);
    if (phnum == PN_XNUM) phnum = Native(first.sh_info, swap);
  }
  if (shoff != 0 && !TableWithin(shoff, shnum, shentsize, size)) return false;
  if (phnum == 0) return true;
  if (phentsize != sizeof(Phdr) || !TableWithin(phoff, phnum, phentsize, size)) return false;

  std::vector<Phdr> segments(phnum);
  if (!ReadAt(fd, phoff, segments.data(), segments.size() * sizeof(Phdr))) return false;
  for (const Phdr& segment : segments) {
    if (Native(segment.p_type, swap) != PT_LOAD) continue;
    if (!TableWithin(Native(segment.p_offset, swap), Native(segment.p_filesz, swap), 1, size)) return false;
  }
  return true;
}

}  // namespace

bool ElfFileIsWhole(const std::string& path) {
  // Non-blocking, so that a FIFO in the way cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool whole = false;
  struct stat info;
  unsigned char ident[EI_NIDENT];
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= EI_NIDENT &&
      ReadAt(fd, 0, ident, sizeof ident) && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const bool fileIsBig = ident[EI_DATA] == ELFDATA2MSB;
    const bool swap = fileIsBig != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
    const bool knownOrder = ident[EI_DATA] == ELFDATA2LSB || ident[EI_DATA] == ELFDATA2MSB;
    if (knownOrder && ident[EI_CLASS] == ELFCLASS64)
      whole = HeadersWithin<Elf64>(fd, size, swap);
    else if (knownOrder && ident[EI_CLASS] == ELFCLASS32)
      whole = HeadersWithin<Elf32>(fd, size, swap);
  }
  ::close(fd);
  return whole;
}
