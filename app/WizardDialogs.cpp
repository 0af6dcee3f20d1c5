// The wizard steps' rules (what each shows disabled) and captions.
#include "app/WizardDialogs.h"

#include <set>
#include <string>

// Gives each wizard step its caption and a rule that computes, from the step's values, the set of
// control ids to disable. An empty set leaves everything enabled. The rules keep no state of their
// own.
platform::DialogRules<SubjectStepValues> SubjectStepRules() {
  platform::DialogRules<SubjectStepValues> rules;
  rules.disabled = [](const SubjectStepValues& values) -> std::set<std::string> {
    if (!values.title.empty()) return {};
    return {std::to_string(kIdWizardFinish), std::to_string(kIdWizardNext)};
  };
  return rules;
}

// Only blanks and tabs count as empty: " \t" fails, while " game" passes at index 1.
// CreateGeneralSearches uses the same test, so both agree on what holds a word.
bool KeywordsStepCanGoOn(std::string_view keywords) {
  return keywords.find_first_not_of(" \t") != std::string_view::npos;
}

platform::DialogRules<KeywordsStepValues> KeywordsStepRules() {
  platform::DialogRules<KeywordsStepValues> rules;
  rules.disabled = [](const KeywordsStepValues& values) -> std::set<std::string> {
    if (KeywordsStepCanGoOn(values.keywords)) return {};
    return {std::to_string(kIdWizardFinish), std::to_string(kIdWizardNext),
            std::to_string(kIdWizardCreateMore)};
  };
  return rules;
}

platform::DialogRules<SearchNowStepValues> SearchNowStepRules() {
  platform::DialogRules<SearchNowStepValues> rules;
  rules.disabled = [](const SearchNowStepValues& values) -> std::set<std::string> {
    if (values.startNow) return {};
    // These ids are already strings, unlike the numeric button ids. Disabling leaves the radio
    // values as they are.
    return {kIdWizardThisSubject, kIdWizardAllSubjects};
  };
  return rules;
}

std::string SubjectStepCaption(bool walkThrough) {
  return walkThrough ? "Enter Subject - Step Two" : "Enter Subject";
}

std::string KeywordsStepCaption(bool walkThrough) {
  return walkThrough ? "Enter Keywords - Step Three" : "Enter Keywords";
}

std::string SearchNowStepCaption(bool walkThrough) {
  return walkThrough ? "Search Now - Step Four" : "Search Now";
}
