// The wizard steps' enable rules and captions.
#include "app/WizardDialogs.h"

bool SubjectStepCanGoOn(std::string_view title) { return !title.empty(); }

bool KeywordsStepCanGoOn(std::string_view keywords) {
  // Blanks and tabs alone do not count: "" and " \t" give false, " a" gives true.
  // CreateGeneralSearches applies this same test, so a change here also alters which keywords
  // build searches.
  return keywords.find_first_not_of(" \t") != std::string_view::npos;
}

bool SearchNowChoicesEnabled(bool startNow) { return startNow; }

std::string SubjectStepCaption(bool walkThrough) {
  return walkThrough ? "Enter Subject - Step Two" : "Enter Subject";
}

std::string KeywordsStepCaption(bool walkThrough) {
  return walkThrough ? "Enter Keywords - Step Three" : "Enter Keywords";
}

std::string SearchNowStepCaption(bool walkThrough) {
  return walkThrough ? "Search Now - Step Four" : "Search Now";
}
