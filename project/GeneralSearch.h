// A general search: a search definition that a search module builds from keywords alone,
// with no dialog, for the search wizard.
#pragma once

#include <cstdint>
#include <string>

#include "project/CSubject.h"

// The keywords buffer the wizard hands to every module in turn: 256 bytes, so at most 254
// bytes of keywords and the terminator.
constexpr size_t kKeywordsBuffer = 256;
constexpr size_t kKeywordsMax = 254;

// Asks the module modulePath stands for (its file in the program directory, see
// ModuleFileFor) for a general search for subject: checks ISGENERALSEARCH,
// shows "Creating search for %s" with the module's name, calls DOGENERALSEARCH for the
// next free search number with title, keywords and allWords, and records that file's
// path in the new search's DLL key. keywords is the zero-terminated keywords text the
// module may shorten in place. Returns 1 with *number set when the search was written to
// the subject file (the caller adds it to the subject); 0 when the module cannot be
// loaded, lacks an entry point, makes no general searches, no number is free, or wrote
// no search (each said, except a module that makes none). A missing or empty name is
// said and the search still made. The status line ends with "Wyz Complete".
int16_t RunGeneralSearch(const std::string& modulePath, const CSubject& subject, const std::string& title,
                         char* keywords, bool allWords, int16_t* number);
