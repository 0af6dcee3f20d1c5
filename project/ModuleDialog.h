// Opening a search module's own dialog on one search of a subject file.
#pragma once

#include <cstdint>
#include <string>

// Loads the module modulePath stands for (its file in the program directory, see
// ModuleFileFor) and lets it create or edit the search numbered number in
// subjectFile with its own modal dialog (DOSEARCHDIALOG), owned by owner (an opaque
// window handle, a QWidget*; null: none). When the module accepted (1) and wrote the
// search, that file's path is recorded in the search's DLL key ("Too many searches.  Windows
// limits exceeded." when that write fails; the search stays). Returns the module's result
// (1 accepted, 2 cancelled, -1 no dialog), or 0 when the module cannot be loaded, lacks
// the entry point, number is 0 ("Can't add section 0"), or the module said it accepted
// but wrote no search (which is then said). Dispatches window messages while the
// module's dialog is up.
int16_t RunModuleDialog(void* owner, const std::string& modulePath, const std::string& subjectFile,
                        int number);

// True when section number of subjectFile holds a search (its Title is not empty).
bool SearchSectionPresent(const std::string& subjectFile, int number);

// "Too many searches.  Windows limits exceeded.", caption "Limit Exceeded", no owner.
void ShowTooManySearches();
