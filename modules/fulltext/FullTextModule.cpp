// fulltext.QMX: the search module for the WebCrawler full-text search service. Its entry
// points (modules/QmxModule.h) give its name, description and author, show its dialog for
// one search, and build a search from keywords alone. It keeps nothing between calls:
// everything it knows of a search it reads from and writes to the subject file.
#include <QWidget>
#include <cstring>
#include <optional>

#include "modules/QmxModule.h"
#include "modules/fulltext/FullTextSearch.h"
#include "modules/fulltext/SearchDialog.h"
#include "modules/shared/ModuleDialog.h"

namespace {

constexpr int kNameLimit = 40;
constexpr int kTextLimit = 5121;

}  // namespace

extern "C" {

int16_t GETSEARCHNAME(char* name) {
  try {
    return fulltext::GetResourceString(fulltext::kIdsName, name, kNameLimit);
  } catch (...) {
    name[0] = '\0';
    return 0;
  }
}

int16_t GETSEARCHDESCRIPTION(char* description) {
  try {
    return fulltext::GetResourceString(fulltext::kIdsDescription, description, kTextLimit);
  } catch (...) {
    return -1;
  }
}

int16_t GETSEARCHAUTHOR(char* author) {
  try {
    return fulltext::GetResourceString(fulltext::kIdsAuthor, author, kTextLimit);
  } catch (...) {
    return -1;
  }
}

int16_t DOSEARCHDIALOG(void* hWnd, char* iniFile, char* section) {
  try {
    if (const std::optional<int16_t> ended = modules::DialogCannotRun(hWnd, "SEARCH")) return *ended;
    fulltext::Params parms;
    parms.IniFile = iniFile;
    parms.Section = section;
    return static_cast<int16_t>(fulltext::RunSearchDialog(static_cast<QWidget*>(hWnd), parms));
  } catch (...) {
    return -1;
  }
}

int16_t ISGENERALSEARCH() { return 1; }

int16_t DOGENERALSEARCH(void* /*hWnd*/, char* iniFile, char* section, char* /*title*/, char* keywords,
                        int16_t andTogether) {
  try {
    return fulltext::MakeGeneralSearch(iniFile, section, keywords, andTogether != 0);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
