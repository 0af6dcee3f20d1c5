// The View toggles, their stored keys and pair rules, the letters that summarise them in
// the status bar, and the test a result must pass to be listed in the Results pane.
#include "app/ViewSettings.h"

#include <cstdlib>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/ResultsPane.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/StatusBar.h"
#include "results/FilterSettings.h"
#include "results/ResultsTable.h"

namespace {

constexpr const char* kViewSection = "View";

struct Toggle {
  int command;
  const char* key;
  bool refresh;  // the Results pane is reloaded when it changes
};

// The toggles stored in the project's View section: first the filter's own (read and
// stored as the filter's flags, with its defaults), then the others, in the order they are
// read when a project opens (each off by default).
constexpr Toggle kToggles[] = {
    {cmd::kIncludeNew, "New", true},          {cmd::kIncludeModified, "Modified", true},
    {cmd::kIncludeOld, "Old", true},          {cmd::kIncludeRejects, "Rejects", true},
    {cmd::kExDupTitles, "ExDupTitles", true}, {cmd::kExDupUrls, "ExDupURLs", true},
    {cmd::kExMonitored, "ExMonitored", true}, {cmd::kExNonMonitored, "ExNonMonitored", true},
    {cmd::kExViewed, "ExViewed", true},       {cmd::kExNonViewed, "ExNonViewed", true},
    {cmd::kAlphabetical, "Alpha", true},      {cmd::kSortByDate, "ByDate", true},
    {cmd::kErrorLogging, "ErrLog", false},    {cmd::kDetailLogging, "DetailLog", false},
    {cmd::kKeepSource, "KS", false},          {cmd::kShowUrls, "ViewURLs", true},
};
constexpr size_t kFirstOwnToggle = 12;  // the first toggle that is not one of the filter's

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
  if (const results::FilterFlag* flag = results::FindFilterFlag(toggle->key)) {
    (void)results::SaveFilterFlag(doc.GetPathName(), kViewSection, *flag, doc.m_filter);
    return;
  }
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

// A stored flag: a missing key is off, any non-zero number on.
bool ReadFlag(const platform::ProfileSnapshot& file, const char* key) {
  const std::string* value = file.Find(kViewSection, key);
  return value && std::atol(value->c_str()) != 0;
}

}  // namespace

bool IsOptionOn(const CIsDoc& doc, int command) { return doc.CheckMark(command); }

bool ToggleOption(CIsDoc& doc, int command, bool refresh) {
  const bool on = !doc.CheckMark(command);
  doc.SetCheckMark(command, on);
  if (refresh) {
    UpdateFilterLetters(doc);
    RefreshResults(doc);
  }
  return on;
}

bool IsViewToggle(int command) { return command == cmd::kVerticalLayout || FindToggle(command) != nullptr; }

void ViewToggleCommand(CIsDoc& doc, int command) {
  if (command == cmd::kVerticalLayout) {
    ToggleOption(doc, command, true);
    const long stored = ReadSettingNumber(platform::settings::kVertical);
    WriteSetting(platform::settings::kVertical, stored != 0 ? "0" : "1");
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
  results::LoadFilterSettings(doc.GetPathName(), kViewSection, doc.m_filter);
  platform::ProfileSnapshot file(doc.GetPathName());
  for (size_t i = kFirstOwnToggle; i < std::size(kToggles); ++i) {
    const Toggle& t = kToggles[i];
    doc.SetCheckMark(t.command, ReadFlag(file, t.key));
  }
  doc.SetCheckMark(cmd::kVerticalLayout, ReadSettingNumber(platform::settings::kVertical) != 0);
  UpdateFilterLetters(doc);
  if (IncludeLetters(doc).empty() && ReadSettingNumber(platform::settings::kViewWarning) == 1) {
    platform::MessageRequest question;
    question.text = "You have turned off viewing of all results.  Show this message in the future?";
    question.caption = "Warning";
    question.buttons = platform::Buttons::kYesNo;
    // Nobody at the screen has not asked to stop the warning.
    question.unattendedAnswer = platform::kAnswerYes;
    const platform::Answer answer = platform::CurrentInteraction().ShowMessage(question);
    if (answer == platform::kAnswerNo) WriteSetting(platform::settings::kViewWarning, "0");
  }
}

std::string IncludeLetters(const CIsDoc& doc) { return LettersOf(doc, kIncludeLetters); }

std::string ExcludeLetters(const CIsDoc& doc) { return LettersOf(doc, kExcludeLetters); }

void UpdateFilterLetters(const CIsDoc& doc) {
  SetIncludeLetters(IncludeLetters(doc));
  SetExcludeLetters(ExcludeLetters(doc));
}

bool IsDuplicateOfListed(CIsDoc& doc, const std::string& title, const std::string& url) {
  const Pane& pane = doc.ResultsPane();
  const std::string& visible = doc.m_bShowUrls ? url : title;
  const std::string& other = doc.m_bShowUrls ? title : url;
  // A duplicate by either test does not pass.
  return (ComparesVisibleLines(doc) && pane.AnyVisibleBeginsWith(visible)) ||
         (ComparesOtherLines(doc) && pane.AnyOtherBeginsWith(other));
}

bool PassesViewFilter(CIsDoc& doc, results::ResultsTable& table, bool withDuplicates) {
  if (!table.Data() || table.Data()->Eof()) return false;
  if (!doc.m_filter.PassesCodes(table.FieldOf(results::kStat).Char(), table.FieldOf(results::kType).Char(),
                                table.FieldOf(results::kViewed).Char()))
    return false;
  if (withDuplicates &&
      IsDuplicateOfListed(doc, table.FieldOf(results::kTitle).Text(), table.FieldOf(results::kUrl).Text()))
    return false;
  return true;
}
