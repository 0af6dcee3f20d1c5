// The "Write HTML Format" dialog (resource HTMLFORMAT): the grouping keys and the filter
// flags of a run-preference section, the rules between its boxes, and the operation that
// shows it and stores what the user chose.
//
// Controls: groups 1021 "&Primary Sort" (check boxes 1017 Subject, 1018 Type), 1022
// "&Secondary Sort" (1019 Subject, 1020 Type), 1023 "&Include" (1007 &New, 1009 &Modified,
// 1008 &Old, 1010 &Rejects), "&Exclude" (1011 Duplicate &Titles, 1012 Duplicate &URLs, 1013
// &Monitored, 1014 Non-Monitor&ed, 1015 &Viewed, 1016 Non-Vie&wed); radio buttons 1024
// Alphabetical, 1025 By Date; buttons 1 OK, 2 Cancel, 3 &Help.
#pragma once

#include <set>
#include <string>

#include "output/ReportLayout.h"
#include "platform/DialogBinder.h"
#include "results/FilterSettings.h"

constexpr const char* kDialogHtmlFormat = "HTMLFORMAT";
constexpr int kHtmlFormatHelp = 3;
constexpr int kHelpContextHtmlFormat = 28;

struct HtmlFormatValues {
  ReportGrouping grouping;
  results::FilterSettings filter;  // VerticalLayout has no control and keeps its value

  void Bind(platform::DialogBinder& b) {
    b.Flag("1017", grouping.primarySubject);
    b.Flag("1018", grouping.primaryType);
    b.Flag("1019", grouping.secondarySubject);
    b.Flag("1020", grouping.secondaryType);
    b.Flag("1007", filter.includeNew);
    b.Flag("1009", filter.includeModified);
    b.Flag("1008", filter.includeOld);
    b.Flag("1010", filter.includeRejects);
    b.Flag("1011", filter.exDupTitles);
    b.Flag("1012", filter.exDupUrls);
    b.Flag("1013", filter.exMonitored);
    b.Flag("1014", filter.exNonMonitored);
    b.Flag("1015", filter.exViewed);
    b.Flag("1016", filter.exNonViewed);
    b.Flag("1024", filter.alphabetical);
    b.Flag("1025", filter.byDate);
  }
};

// A click on box id: checking Subject in a sort group unchecks Type in the same group and
// the reverse, and with neither primary box checked both secondary boxes are unchecked;
// checking Monitored unchecks Non-Monitored and the reverse, and the same for Viewed.
// Unchecking a box changes nothing else.
void HtmlFormatClicked(const std::string& id, HtmlFormatValues& values);
// The secondary boxes are disabled while neither primary box is checked.
std::set<std::string> HtmlFormatDisabled(const HtmlFormatValues& values);

// Shows the dialog for section of the project file at projectPath. OK writes the four
// grouping keys and the thirteen filter flags at once and returns kAnswerOk; Cancel
// writes nothing. -1 when the dialog could not be created.
int HtmlFormatDialog(const std::string& projectPath, const std::string& section);
