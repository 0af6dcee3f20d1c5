// The search modules the tests build to drive every path of the program's module calls,
// one source compiled once per kind:
//   good          every entry point; its dialog asks "Accept the search?" (Yes writes it)
//   noname        no GETSEARCHNAME; a general search for "write nothing" writes nothing
//   emptyname     an empty name, a negative description, no general searches, and a
//                 dialog that says it accepted without writing anything
//   partial       a name and nothing else
//   unterminated  fills the whole name buffer with no terminator; an empty description;
//                 general searches, but no DOGENERALSEARCH
#include <cstdio>
#include <cstring>
#include <string>

#include "modules/QmxModule.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"

namespace {

[[maybe_unused]] void WriteSearch(const char* iniFile, const char* section, const std::string& title,
                                  const std::string& extraKey, const std::string& extraValue) {
  (void)platform::WriteProfileStrings(iniFile, section, {{"Title", title}, {extraKey, extraValue}});
}

}  // namespace

extern "C" {

#if !defined(TEST_MODULE_noname)
int16_t GETSEARCHNAME(char* name) {
#if defined(TEST_MODULE_good)
  std::strcpy(name, "Test Module");
#elif defined(TEST_MODULE_partial)
  std::strcpy(name, "Partial");
#elif defined(TEST_MODULE_unterminated)
  std::memset(name, 'N', 42);
#else
  name[0] = '\0';
#endif
  return 0;
}
#endif

#if defined(TEST_MODULE_good) || defined(TEST_MODULE_emptyname) || defined(TEST_MODULE_unterminated)
int16_t GETSEARCHDESCRIPTION(char* description) {
#if defined(TEST_MODULE_good)
  std::strcpy(description, "Searches nothing: a module for the tests.");
  return 0;
#elif defined(TEST_MODULE_emptyname)
  std::strcpy(description, "never shown");
  return -1;
#else
  description[0] = '\0';
  return 0;
#endif
}
#endif

#if defined(TEST_MODULE_good) || defined(TEST_MODULE_emptyname)
int16_t DOSEARCHDIALOG(void* hWnd, char* iniFile, char* section) {
#if defined(TEST_MODULE_good)
  if (platform::ShowMessage("Accept the search?", "Test module", platform::Buttons::kYesNo) !=
      platform::kAnswerYes)
    return 2;
  char owner[32];
  std::snprintf(owner, sizeof owner, "%p", hWnd);
  WriteSearch(iniFile, section, std::string("Test search ") + section, "Owner", owner);
#else
  (void)hWnd;
  (void)iniFile;
  (void)section;
#endif
  return 1;
}
#endif

#if !defined(TEST_MODULE_partial)
int16_t ISGENERALSEARCH() {
#if defined(TEST_MODULE_emptyname)
  return 0;
#else
  return 1;
#endif
}
#endif

#if defined(TEST_MODULE_good) || defined(TEST_MODULE_noname)
int16_t DOGENERALSEARCH(void* /*hWnd*/, char* iniFile, char* section, char* title, char* keywords,
                        int16_t andTogether) {
#if defined(TEST_MODULE_good)
  WriteSearch(iniFile, section, std::string("Test-") + keywords, "Subject", title);
  (void)andTogether;
#else
  if (std::strcmp(keywords, "write nothing") != 0)
    WriteSearch(iniFile, section, std::string("NoName-") + keywords, "And", andTogether ? "1" : "0");
  (void)title;
#endif
  return 1;
}
#endif

}  // extern "C"
