// General searches: search definitions that a search module builds from keywords alone,
// with no dialog, for the search wizard (one per module, or several from one module).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/CSubject.h"

// The keywords buffer the wizard hands to every module in turn: 256 bytes, so at most 254
// bytes of keywords and the terminator.
constexpr size_t kKeywordsBuffer = 256;
constexpr size_t kKeywordsMax = 254;

// Asks the module modulePath stands for (its file in the program directory, see
// ModuleFileFor) for general searches for subject: checks ISGENERALSEARCH,
// shows "Creating search for %s" with the module's name, calls DOGENERALSEARCH for the
// next free search number with title, keywords and allWords, and records that file's
// path in the DLL key of every search the call added: each section numbered 1 to 299 that
// had no Title before the call and has one after it (a module may write several, into
// the number it was given and the next free ones). keywords is the zero-terminated
// keywords text the module may shorten in place. Returns how many searches were added,
// with their numbers in ascending order in *numbers (the caller adds them to the
// subject); 0 when the module cannot be loaded, lacks an entry point, makes no general
// searches, no number is free, or wrote no search (each said, except a module that makes
// none). A missing or empty name is said and the searches still made. The status line
// ends with "Wyz Complete".
int16_t RunGeneralSearch(const std::string& modulePath, const CSubject& subject, const std::string& title,
                         char* keywords, bool allWords, std::vector<int16_t>* numbers);
