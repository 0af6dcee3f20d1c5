// The run-preference dialogs.
#include "unattended/RunPrefsDialog.h"

#include <optional>

#include "output/HtmlFormat.h"
#include "platform/Interaction.h"
#include "platform/Utf8.h"

namespace {

// The Browse buttons, each with the edit it fills and its file dialog. The filters of the
// original platform, on this one: report files by extension (either letter case, since the
// dialog ignores it), and programs as the executable files.
struct BrowseButton {
  const char* id;
  // A pointer to member lets a table row name the field it fills, so BrowseForRunPrefs needs no
  // branch for each button.
  std::string RunPrefs::*edit;
  const char* filter;
  // Chooses between two behaviours: true opens an existing executable and may quote its path,
  // false asks for a file to save to and stores the path as chosen.
  bool program;
};

constexpr const char kUrlFilter[] = "Text File (*.txt)|*.txt|HTML (*.htm)|*.htm;*.html|All Files (*)|*||";
constexpr const char kHtmlFilter[] = "HTML (*.htm)|*.htm;*.html|All Files (*)|*||";
constexpr const char kProgramFilter[] = "Programs (*)|*||";

// The HTML format button is not in the table, because EditPreferences handles its id before it
// looks here.
const BrowseButton kBrowseButtons[] = {
    {kIdBrowseHtml, &RunPrefs::htmlFile, kHtmlFilter, false},
    {kIdBrowseUrls, &RunPrefs::urlFile, kUrlFilter, false},
    {kIdBrowsePostRun, &RunPrefs::postRun, kProgramFilter, true},
    {kIdBrowsePreRun, &RunPrefs::preRun, kProgramFilter, true},
};

// One section name, chosen by the mode, serves the load, the save and the HTML format dialog.
// Edits stay in values until the dialog ends with OK; the format dialog gets the project path and
// section, not these values.
int EditPreferences(const std::string& projectPath, bool unattended) {
  const std::string section = RunSection(unattended);
  RunPrefsValues values = RunPrefsValuesOf(LoadRunPrefs(projectPath, section), unattended);
  platform::DialogRules<RunPrefsValues> rules;
  // The handler refers to projectPath and section by reference, which holds because rules does not
  // outlive this call.
  rules.onEvent = platform::OnClicks<RunPrefsValues>([&](const std::string& id, RunPrefsValues& v) {
    if (id == kIdHtmlFormat)
      (void)HtmlFormatDialog(projectPath, section);
    else
      (void)BrowseForRunPrefs(id, v);
  });
  rules.disabled = RunPrefsDisabled;
  const int result =
      platform::RunDialog(unattended ? kDialogUnattendedPrefs : kDialogAttendedPrefs, values, rules);
  if (result == platform::kAnswerOk) (void)SaveRunPrefs(projectPath, section, RunPrefsOf(values));
  return result;
}

}  // namespace

// Splits the output bits into separate flags. A stored 6 sets both writeHtml and writeDated, and
// RunPrefsOf turns that pair into 4.
RunPrefsValues RunPrefsValuesOf(const RunPrefs& prefs, bool unattended) {
  RunPrefsValues v;
  v.unattended = unattended;
  v.prefs = prefs;
  v.writeNothing = prefs.output == 0;
  v.writeHtml = (prefs.output & 2) != 0;
  v.writeDated = (prefs.output & 4) != 0;
  v.writeUrls = (prefs.output & 8) != 0;
  return v;
}

RunPrefs RunPrefsOf(const RunPrefsValues& values) {
  // Starting from the copy carries over the fields that are not changed below, such as the on/off
  // switches.
  RunPrefs p = values.prefs;
  // Stores one kind only, the dated file before the HTML file before the URL file. writeNothing is
  // not read: 0 results when the other three flags are off.
  p.output = values.writeDated ? 4 : values.writeHtml ? 2 : values.writeUrls ? 8 : 0;
  // The pointers lead into p, so the texts are cut in place. LoadRunPrefs reads with the same
  // limits, so a saved text is not shortened further when it is read back.
  for (std::string* text : {&p.htmlFile, &p.urlFile, &p.postRun, &p.preRun})
    *text = platform::CutUtf8(*text, kRunPrefsTextLimit);
  p.delay = platform::CutUtf8(p.delay, kRunPrefsDelayLimit);
  // The unattended section is saved with Notify off, even if the value loaded was on, which is the
  // default for a missing key.
  if (values.unattended) p.notify = false;
  return p;
}

std::set<std::string> RunPrefsDisabled(const RunPrefsValues& values) {
  // Both of these kinds write an HTML page, so the format button stays usable for either; with the
  // URL file or nothing chosen it is disabled.
  if (values.writeDated || values.writeHtml) return {};
  return {kIdHtmlFormat};
}

bool BrowseForRunPrefs(const std::string& id, RunPrefsValues& values) {
  for (const BrowseButton& button : kBrowseButtons) {
    if (id != button.id) continue;
    platform::FileDialogRequest request;
    request.title = "Browse";
    request.filter = button.filter;
    request.executablesOnly = button.program;
    std::optional<std::string> chosen;
    if (button.program) {
      chosen = platform::CurrentInteraction().OpenFileDialog(request);
    } else {
      request.defaultExtension = "htm";
      request.confirmOverwrite = true;
      chosen = platform::CurrentInteraction().SaveFileDialog(request);
    }
    // A cancel or an empty path leaves the edit as it was.
    if (chosen && !chosen->empty()) {
      // A program path with blanks stays one program in the run line.
      const bool quote = button.program && chosen->find_first_of(" \t") != std::string::npos &&
                         chosen->find('"') == std::string::npos;
      // Only program paths are quoted, since they go into run lines. In an output file name
      // OutputPathOf would take the quotes as part of the name.
      values.prefs.*button.edit = quote ? "\"" + *chosen + "\"" : *chosen;
    }
    // True means that id belongs to a Browse button, not that a file was chosen; a cancelled
    // dialog returns true as well.
    return true;
  }
  return false;
}

int EditAttendedPreferences(const std::string& projectPath) { return EditPreferences(projectPath, false); }

int EditUnattendedPreferences(const std::string& projectPath) { return EditPreferences(projectPath, true); }
