// The dialogs of the search wizard and the first-run walk-through, with their values as
// typed structs bound to their control ids, their button ids and captions, and each step's
// rules: which of its controls are shown disabled for the values. The Qt forms in ui/
// register under these names.
#pragma once

#include <string>
#include <string_view>

#include "platform/DialogBinder.h"

// Buttons the steps share.
constexpr int kIdWizardCreateMore = 3;  // step Three: "&Create More Searches - Different Keywords"
constexpr int kIdWizardNext = 4;        // "&Next >"
constexpr int kIdWizardHelp = 5;        // "&Help"
constexpr int kIdWizardFinish = 1058;   // "&Finish"
constexpr int kIdWizardStop = 1060;     // "S&top"

// Step Two, Enter Subject: the subject's title (edit 1005).
constexpr const char* kDialogWizardSubject = "WYZ_SUBJECT";
constexpr const char* kIdWizardTitleEdit = "1005";
constexpr const char* kWizardSubjectText =
    "Enter a description of the topic/subject that you will be searching for.   Keep your subject "
    "fairly specific.  The description is for your use, you will be able to see the results of your "
    "search by subject.";
struct SubjectStepValues {
  std::string caption;
  std::string title;
  void Bind(platform::DialogBinder& b) {
    b.Text(platform::kIdCaption, caption);
    b.Text(kIdWizardTitleEdit, title);
  }
};
// Finish and Next are disabled while the title is empty.
platform::DialogRules<SubjectStepValues> SubjectStepRules();

// Step Three, Enter Keywords: the keywords (edit 1002), "&AND Words Together" (1003) and
// the subject's title shown (1004).
constexpr const char* kDialogWizardKeywords = "WYZ_KEYWORDS";
constexpr const char* kIdWizardKeywordsEdit = "1002";
constexpr const char* kIdWizardAllWords = "1003";
constexpr const char* kIdWizardSubjectText = "1004";
constexpr const char* kWizardKeywordsText =
    "Enter keywords that will find information for your Subject.  Keep the keywords specific.  Entry "
    "of multiple keywords will usually give you a better search.  Use \"game adventure action\" instead "
    "of just \"game\"";
struct KeywordsStepValues {
  std::string caption;
  std::string keywords;
  bool allWords = true;
  std::string subjectTitle;
  void Bind(platform::DialogBinder& b) {
    b.Text(platform::kIdCaption, caption);
    b.Text(kIdWizardKeywordsEdit, keywords);
    b.Flag(kIdWizardAllWords, allWords);
    b.Text(kIdWizardSubjectText, subjectTitle);
  }
};
// True when keywords hold a word (something other than blanks and tabs).
bool KeywordsStepCanGoOn(std::string_view keywords);
// Finish, Next and Create More Searches are disabled while the keywords hold no word.
platform::DialogRules<KeywordsStepValues> KeywordsStepRules();

// Step Four, Search Now: "&Start Search Immediately" (1000) and the radio buttons "&This
// Subject Only" (1001) and "&All Subjects" (1002).
constexpr const char* kDialogWizardSearchNow = "WYZ_SEARCHNOW";
constexpr const char* kIdWizardStartNow = "1000";
constexpr const char* kIdWizardThisSubject = "1001";
constexpr const char* kIdWizardAllSubjects = "1002";
struct SearchNowStepValues {
  std::string caption;
  bool startNow = true;
  bool thisSubjectOnly = true;
  bool allSubjects = false;
  void Bind(platform::DialogBinder& b) {
    b.Text(platform::kIdCaption, caption);
    b.Flag(kIdWizardStartNow, startNow);
    b.Flag(kIdWizardThisSubject, thisSubjectOnly);
    b.Flag(kIdWizardAllSubjects, allSubjects);
  }
};
// The two radio buttons are disabled while Start Search Immediately is not ticked.
platform::DialogRules<SearchNowStepValues> SearchNowStepRules();

// The steps' captions, with the walk-through's step names when walkThrough is set.
std::string SubjectStepCaption(bool walkThrough);
std::string KeywordsStepCaption(bool walkThrough);
std::string SearchNowStepCaption(bool walkThrough);

// The walk-through overview, caption "Walk Me Through - Steps", with an OK button.
constexpr const char* kDialogWalkMe = "WALKME";
constexpr const char* kWalkMeText =
    "Walk Me Through will take you through the following steps.  These are the same simple steps you "
    "will take to create a new search file.";
constexpr const char* kWalkMeSteps[] = {
    "1. Create a new Trawl data file",
    "2. Enter the name of the Subject (just a title)",
    "3. Enter the keywords to search for (Trawl will build a search for each of the search engines)",
    "4. Make sure you are connected to the Internet through your modem or your LAN and let it Search.",
};
