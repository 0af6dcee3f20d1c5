// websearch.QMX: the search module for any web search service that answers a GET with a
// page of links or a feed. Its entry points (modules/QmxModule.h) give its name,
// description and author, show its dialog for one search, and build one search from
// keywords alone for each general service of the settings file's [WebSearch] section. It
// keeps nothing between calls: the services are read from the settings file and the
// searches from and to the subject file at each call.
#include <QWidget>
#include <optional>
#include <string>

#include "modules/QmxModule.h"
#include "modules/shared/ModuleDialog.h"
#include "modules/websearch/SearchDialog.h"
#include "modules/websearch/WebSearch.h"

namespace {

constexpr size_t kNameBuffer = 40;
constexpr size_t kTextBuffer = 5121;

}  // namespace

extern "C" {

int16_t GETSEARCHNAME(char* name) {
  try {
    return websearch::CopyText(websearch::DisplayName(), name, kNameBuffer);
  } catch (...) {
    name[0] = '\0';
    return 0;
  }
}

int16_t GETSEARCHDESCRIPTION(char* description) {
  try {
    return websearch::CopyText(websearch::Description(), description, kTextBuffer);
  } catch (...) {
    return -1;
  }
}

int16_t GETSEARCHAUTHOR(char* author) {
  try {
    return websearch::CopyText(websearch::Author(), author, kTextBuffer);
  } catch (...) {
    return -1;
  }
}

int16_t DOSEARCHDIALOG(void* hWnd, char* iniFile, char* section) {
  try {
    if (const std::optional<int16_t> ended = modules::DialogCannotRun(hWnd, "WEBSEARCH")) return *ended;
    return static_cast<int16_t>(websearch::RunSearchDialog(static_cast<QWidget*>(hWnd), iniFile, section));
  } catch (...) {
    return -1;
  }
}

int16_t ISGENERALSEARCH() {
  try {
    return websearch::AnyGeneralService(websearch::ReadServices()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Services that answer a GET take the keywords as they are: andTogether has no form field
// to go into, and the subject's title is not used.
int16_t DOGENERALSEARCH(void* hWnd, char* iniFile, char* section, char* /*title*/, char* keywords,
                        int16_t /*andTogether*/) {
  try {
    std::string countProblem;
    const websearch::GeneralResult made =
        websearch::MakeGeneralSearches(iniFile, section, keywords, websearch::ReadServices(&countProblem));
    std::string text = countProblem;
    for (const std::string& problem : made.problems) text += (text.empty() ? "" : "\n") + problem;
    if (!text.empty()) modules::ShowError(text, hWnd);
    return static_cast<int16_t>(made.written);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
