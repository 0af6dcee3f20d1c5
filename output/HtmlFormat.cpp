// The Write HTML Format dialog's rules and its operation.
#include "output/HtmlFormat.h"

namespace {

// Checking one box of a pair unchecks the other.
void Partners(const std::string& id, const char* a, bool& first, const char* b, bool& second) {
  // Expects the values to hold the state after the click. Only a box that has just become checked
  // clears its partner, so unchecking one leaves both off, which is allowed.
  if (id == a && first) second = false;
  if (id == b && second) first = false;
}

}  // namespace

void HtmlFormatClicked(const std::string& id, HtmlFormatValues& values) {
  ReportGrouping& g = values.grouping;
  results::FilterSettings& f = values.filter;
  Partners(id, "1017", g.primarySubject, "1018", g.primaryType);
  Partners(id, "1019", g.secondarySubject, "1020", g.secondaryType);
  if (id == "1017" || id == "1018" || id == "1019" || id == "1020") {
    // A secondary grouping cannot stand without a primary one: unchecking "1017" while "1018" is
    // off also clears "1019" and "1020".
    if (!g.primarySubject && !g.primaryType) g.secondarySubject = g.secondaryType = false;
  }
  Partners(id, "1013", f.exMonitored, "1014", f.exNonMonitored);
  Partners(id, "1015", f.exViewed, "1016", f.exNonViewed);
}

// Tests the same condition that clears the secondary pair in HtmlFormatClicked, so boxes disabled
// after a click are also unchecked.
std::set<std::string> HtmlFormatDisabled(const HtmlFormatValues& values) {
  if (values.grouping.primarySubject || values.grouping.primaryType) return {};
  return {"1019", "1020"};
}

int HtmlFormatDialog(const std::string& projectPath, const std::string& section) {
  HtmlFormatValues values;
  LoadReportGrouping(projectPath, section, values.grouping);
  results::LoadFilterSettings(projectPath, section, values.filter);
  platform::DialogRules<HtmlFormatValues> rules;
  rules.onEvent = platform::OnClicks<HtmlFormatValues>(HtmlFormatClicked);
  rules.disabled = HtmlFormatDisabled;
  const int result = platform::RunDialog(kDialogHtmlFormat, values, rules);
  // Any other answer leaves before the two saves, so edits made in values are dropped and the
  // stored settings stay.
  if (result != platform::kAnswerOk) return result;
  (void)SaveReportGrouping(projectPath, section, values.grouping);
  (void)results::SaveFilterSettings(projectPath, section, values.filter);
  return result;
}
