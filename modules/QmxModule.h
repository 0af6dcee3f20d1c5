// The contract between trawl and a search module, for anyone who writes one.
//
// A search module is an ELF shared library whose file name ends in ".QMX", placed in the
// program directory (beside trawl, or in $TRAWL_HOME when that is set). trawl finds
// modules by listing that directory, and for every single call it loads the file with
// dlopen (RTLD_NOW), looks the entry point up by its upper-case name with dlsym, calls it
// and unloads the file with dlclose. A module keeps nothing between calls.
//
// Entry points have C linkage and these exact names. Texts are zero-terminated 8-bit
// (UTF-8) strings; the caller owns every buffer and gives the sizes below. Results are
// 16-bit. hWnd is an opaque pointer to the owner widget (a QWidget*), for a module's own
// modal dialog.
//
// Asking the user: a module that shows a message box or needs to know whether anybody is at
// the screen uses the program's interaction seam, platform/Interaction.h, by linking the
// program's platform library (libtrawl-platform.so) rather than a copy of it. The library
// is loaded once into the process, so the module's questions go where the program's go:
// into the program's message boxes, to standard error in batch mode (trawl --batch), and to
// the scripted answerer in tests. A module must not link the program's logic.
//
// A module's own dialog (DOSEARCHDIALOG) is a Qt dialog made by the module, owned by hWnd.
// In batch mode (platform::CurrentInteraction().IsBatch()) nobody can answer it: a module
// then ends it at once as if the person had closed it (2).
//
// The program reads what a module wrote from the subject file: a search counts as made
// when its section has a Title. Write all of a search's keys in one go
// (platform::WriteProfileStrings), so that a failed write leaves no half-written search.
#pragma once

#include <cstdint>

// Exports an entry point even from a module built with -fvisibility=hidden.
#define QMX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Writes the module's display name (at most 39 bytes and the terminator) into name, a
// buffer of 42 bytes. The result is not used; an empty name counts as failure.
QMX_EXPORT int16_t GETSEARCHNAME(char* name);

// Writes a description of at most 5120 bytes and the terminator into description, a buffer
// of 5121 bytes. A negative result: no description could be produced.
QMX_EXPORT int16_t GETSEARCHDESCRIPTION(char* description);

// Writes the author's name and address into author, a buffer of 5121 bytes.
QMX_EXPORT int16_t GETSEARCHAUTHOR(char* author);

// Shows the module's own modal dialog for the search definition in section `section` (the
// search number as decimal text) of the subject file iniFile, starting from that section's
// current keys, and writes the keys there when the user accepts. 1: accepted, 2: cancelled,
// -1: the dialog cannot be shown. On 1 the program records the module's path in the
// search's DLL key, which opens this dialog again when the user edits the search.
QMX_EXPORT int16_t DOSEARCHDIALOG(void* hWnd, char* iniFile, char* section);

// Nonzero when the module can build a search from keywords alone.
QMX_EXPORT int16_t ISGENERALSEARCH();

// Writes a complete search definition for keywords (words separated by blanks; all of them
// must occur when andTogether is nonzero) into section `section` of iniFile, with no dialog.
// title is the subject's title. The module may shorten keywords in place; the program hands
// the same keywords text to every module in turn. The result is not used: whether the
// search was made is read from the file.
QMX_EXPORT int16_t DOGENERALSEARCH(void* hWnd, char* iniFile, char* section, char* title, char* keywords,
                                   int16_t andTogether);

}  // extern "C"
