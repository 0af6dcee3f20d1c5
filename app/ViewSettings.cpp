// The View toggles, their stored keys and pair rules, the letters that summarise them in
// the status bar, and the test a result must pass to be listed in the Results pane.
#include "app/ViewSettings.h"

#include <cstdlib>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/SettingsFile.h"
#include "app/StatusBar.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "results/ResultsTable.h"

namespace {

constexpr const char* kViewSection = "View";

struct Toggle {
  int command;
  const char* key;
  bool defaultOn;
  bool refresh;  // the Results pane is reloaded when it changes
};

// The toggles stored in the project file, in the order they are read when a project opens.
constexpr Toggle kToggles[] = {
    {cmd::kIncludeNew, "New", true, true},           {cmd::kIncludeModified, "Modified", true, true},
    {cmd::kIncludeOld, "Old", false, true},          {cmd::kIncludeRejects, "Rejects", false, true},
    {cmd::kExDupTitles, "ExDupTitles", false, true}, {cmd::kExDupUrls, "ExDupURLs", true, true},
    {cmd::kExMonitored, "ExMonitored", false, true}, {cmd::kExNonMonitored, "ExNonMonitored", false, true},
    {cmd::kExViewed, "ExViewed", false, true},       {cmd::kExNonViewed, "ExNonViewed", false, true},
    {cmd::kAlphabetical, "Alpha", true, true},       {cmd::kSortByDate, "ByDate", false, true},
    {cmd::kErrorLogging, "ErrLog", false, false},    {cmd::kDetailLogging, "DetailLog", false, false},
    {cmd::kKeepSource, "KS", false, false},          {cmd::kShowUrls, "ViewURLs", false, true},
};

// The status-bar letters of the marks that are on, in this order.
struct Letter {
  int command;
  const char* letter;
};
constexpr Letter kIncludeLetters[] = {{cmd::kIncludeNew, "N"},
                                      {cmd::kIncludeModified, "M"},
                                      {cmd::kIncludeOld, "O"},
                                      {cmd::kIncludeRejects, "R"}};
constexpr Letter kExcludeLetters[] = {{cmd::kExDupTitles, "T"}, {cmd::kExDupUrls, "U"},
                                      {cmd::kExMonitored, "M"}, {cmd::kExNonMonitored, "N"},
                                      {cmd::kExViewed, "V"},    {cmd::kExNonViewed, "nV"}};

template <size_t N>
std::string LettersOf(const CIsDoc& doc, const Letter (&letters)[N]) {
  std::string text;
  for (const Letter& l : letters)
    if (IsOptionOn(doc, l.command)) text += l.letter;
  return text;
}

const Toggle* FindToggle(int command) {
  for (const Toggle& t : kToggles)
    if (t.command == command) return &t;
  return nullptr;
}

void Store(const CIsDoc& doc, int command) {
  const Toggle* toggle = FindToggle(command);
  if (!toggle || doc.GetPathName().empty()) return;
  // A failed write is not reported: the mark has changed all the same.
  (void)platform::WriteProfileString(doc.GetPathName(), kViewSection, toggle->key,
                                     doc.CheckMark(command) ? "1" : "0");
}

// Turns the partner of an exclusive pair off after command was turned on.
void ExcludePartner(CIsDoc& doc, int command, int partner) {
  if (IsOptionOn(doc, command) && IsOptionOn(doc, partner)) {
    ToggleOption(doc, partner, true);
    Store(doc, partner);
  }
}

// Keeps exactly one of the either-or pair on.
void KeepOneOf(CIsDoc& doc, int command, int partner) {
  if (IsOptionOn(doc, command) == IsOptionOn(doc, partner)) {
    ToggleOption(doc, partner, true);
    Store(doc, partner);
  }
}

long ReadFlag(const platform::ProfileSnapshot& file, const char* key, bool defaultOn) {
  const std::string* value = file.Find(kViewSection, key);
  if (!value) return defaultOn ? 1 : 0;
  return std::atol(value->c_str());
}

}  // namespace

bool IsOptionOn(const CIsDoc& doc, int command) { return doc.CheckMark(command); }

bool ToggleOption(CIsDoc& doc, int command, bool refresh) {
  const bool on = !doc.CheckMark(command);
  doc.SetCheckMark(command, on);
  if (refresh) {
    UpdateFilterLetters(doc);
    doc.RefreshResults();
  }
  return on;
}

bool IsViewToggle(int command) { return command == cmd::kVerticalLayout || FindToggle(command) != nullptr; }

void ViewToggleCommand(CIsDoc& doc, int command) {
  if (command == cmd::kVerticalLayout) {
    ToggleOption(doc, command, true);
    const long stored = ReadSettingInt(kViewSection, "Vertical", 1);
    WriteSettingText(kViewSection, "Vertical", stored != 0 ? "0" : "1");
    platform::ShowMessage("This setting will take effect next time you start the program", "Note");
    doc.NotifyChanged();
    return;
  }
  const Toggle* toggle = FindToggle(command);
  if (!toggle) return;
  ToggleOption(doc, command, toggle->refresh);
  Store(doc, command);
  switch (command) {
    case cmd::kExMonitored:
      ExcludePartner(doc, command, cmd::kExNonMonitored);
      break;
    case cmd::kExNonMonitored:
      ExcludePartner(doc, command, cmd::kExMonitored);
      break;
    case cmd::kExViewed:
      ExcludePartner(doc, command, cmd::kExNonViewed);
      break;
    case cmd::kExNonViewed:
      ExcludePartner(doc, command, cmd::kExViewed);
      break;
    case cmd::kAlphabetical:
      KeepOneOf(doc, command, cmd::kSortByDate);
      break;
    case cmd::kSortByDate:
      KeepOneOf(doc, command, cmd::kAlphabetical);
      break;
    default:
      break;
  }
  doc.NotifyChanged();
}

void ApplyViewSettings(CIsDoc& doc) {
  platform::ProfileSnapshot file(doc.GetPathName());
  for (const Toggle& t : kToggles) doc.SetCheckMark(t.command, ReadFlag(file, t.key, t.defaultOn) != 0);
  doc.SetCheckMark(cmd::kVerticalLayout, ReadSettingInt(kViewSection, "Vertical", 1) != 0);
  UpdateFilterLetters(doc);
  if (IncludeLetters(doc).empty() && ReadSettingInt(kViewSection, "VM", 1) == 1) {
    platform::Answer answer =
        platform::ShowMessage("You have turned off viewing of all results.  Show this message in the future?",
                              "Warning", platform::Buttons::kYesNo);
    if (answer == platform::kAnswerNo) WriteSettingText(kViewSection, "VM", "0");
  }
}

std::string IncludeLetters(const CIsDoc& doc) { return LettersOf(doc, kIncludeLetters); }

std::string ExcludeLetters(const CIsDoc& doc) { return LettersOf(doc, kExcludeLetters); }

void UpdateFilterLetters(const CIsDoc& doc) {
  SetIncludeLetters(IncludeLetters(doc));
  SetExcludeLetters(ExcludeLetters(doc));
}

ViewFilter ViewFilter::Of(const CIsDoc& doc) {
  ViewFilter f;
  f.includeNew = IsOptionOn(doc, cmd::kIncludeNew);
  f.includeModified = IsOptionOn(doc, cmd::kIncludeModified);
  f.includeOld = IsOptionOn(doc, cmd::kIncludeOld);
  f.includeRejects = IsOptionOn(doc, cmd::kIncludeRejects);
  f.exDupTitles = IsOptionOn(doc, cmd::kExDupTitles);
  f.exDupUrls = IsOptionOn(doc, cmd::kExDupUrls);
  f.exMonitored = IsOptionOn(doc, cmd::kExMonitored);
  f.exNonMonitored = IsOptionOn(doc, cmd::kExNonMonitored);
  f.exViewed = IsOptionOn(doc, cmd::kExViewed);
  f.exNonViewed = IsOptionOn(doc, cmd::kExNonViewed);
  f.showUrls = IsOptionOn(doc, cmd::kShowUrls);
  return f;
}

bool ViewFilter::PassesCodes(char status, char type, char viewed) const {
  const bool included = (status == 'O' && includeOld) || (status == 'N' && includeNew) ||
                        (status == 'M' && includeModified) || (status == 'R' && includeRejects);
  if (!included) return false;
  if (exMonitored && type == 'D') return false;
  if (type == 'C') return false;
  if (exNonMonitored && type == 'N') return false;
  if (exViewed && viewed == 'Y') return false;
  if (exNonViewed && viewed == 'N') return false;
  return true;
}

// Titles are the visible lines unless addresses are shown, and the other way round.
bool ViewFilter::ComparesVisibleLines() const { return showUrls ? exDupUrls : exDupTitles; }
bool ViewFilter::ComparesOtherLines() const { return showUrls ? exDupTitles : exDupUrls; }

bool IsDuplicateOfListed(CIsDoc& doc, const ViewFilter& filter, const std::string& title,
                         const std::string& url) {
  const Pane& pane = doc.ResultsPane();
  const std::string& visible = filter.showUrls ? url : title;
  const std::string& other = filter.showUrls ? title : url;
  // A duplicate by either test does not pass.
  return (filter.ComparesVisibleLines() && pane.AnyVisibleBeginsWith(visible)) ||
         (filter.ComparesOtherLines() && pane.AnyOtherBeginsWith(other));
}

bool PassesViewFilter(CIsDoc& doc, results::ResultsTable& table, bool withDuplicates) {
  if (!table.Data() || table.Data()->Eof()) return false;
  const ViewFilter filter = ViewFilter::Of(doc);
  if (!filter.PassesCodes(table.FieldOf(results::kStat).Char(), table.FieldOf(results::kType).Char(),
                          table.FieldOf(results::kViewed).Char()))
    return false;
  if (withDuplicates && IsDuplicateOfListed(doc, filter, table.FieldOf(results::kTitle).Text(),
                                            table.FieldOf(results::kUrl).Text()))
    return false;
  return true;
}
