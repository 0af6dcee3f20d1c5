// Whether a file is a whole ELF file before it is handed to the dynamic loader: the loader
// maps a library's segments as its program headers describe them, and touching a mapped
// page beyond the end of a cut-short file kills the process (SIGBUS) instead of failing
// the load. So the headers are read first and every part they place in the file must lie
// within its size.
#pragma once

#include <string>

// True when path is an ELF file (32- or 64-bit, either byte order) whose size holds its
// ELF header, its program header table, its section header table and the file extent of
// every loadable segment. False for anything else: a missing or unreadable file, an empty
// one, text, a file cut short, headers whose offsets or counts overflow.
bool ElfFileIsWhole(const std::string& path);
