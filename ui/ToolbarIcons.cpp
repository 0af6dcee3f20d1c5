// The toolbar's icons.
#include "ui/ToolbarIcons.h"

#include <QString>

#include "app/CommandIds.h"
#include "ui/ProgramIcon.h"

namespace ui {

namespace {

// Turns a toolbar command into its icon through one table, whose rows give a theme name and a
// bundled file for each command. ThemeHasAll tests the whole table, and both public functions go
// by its result, so the icons and the reported style agree.
struct IconName {
  int command;
  const char* theme;    // the freedesktop name
  const char* bundled;  // the file in the program's resources
};

// A new toolbar button needs a row here with both names, and its theme name then counts in the
// test for the whole set.
constexpr IconName kIcons[] = {
    {cmd::kFileNew, "document-new", "new"},
    {cmd::kFileOpen, "document-open", "open"},
    {cmd::kEditCopy, "edit-copy", "copy"},
    {cmd::kInsert, "list-add", "insert"},
    {cmd::kDelete, "list-remove", "delete"},
    {cmd::kEdit, "document-properties", "edit"},
    {cmd::kRunAllSubjects, "system-search", "go"},
    {cmd::kStopSearch, "process-stop", "stop"},
    {cmd::kSetMonitored, "mail-mark-important", "monitored"},
    {cmd::kSetRejected, "mail-mark-junk", "rejected"},
    {cmd::kSetViewed, "mail-mark-read", "viewed"},
    {cmd::kWriteAll, "document-save", "write"},
    {cmd::kLaunch, "web-browser", "launch"},
    {cmd::kHomePage, "go-home", "home"},
    {cmd::kAppAbout, "help-about", "about"},
    {cmd::kContextHelp, "help-contextual", "whatsthis"},
};

bool ThemeHasAll() {
  // Worked out at the first call and kept, so a later change of theme does not alter the choice.
  // One missing name makes all sixteen commands use the bundled files.
  static const bool all = [] {
    for (const IconName& icon : kIcons)
      if (!QIcon::hasThemeIcon(QString::fromLatin1(icon.theme))) return false;
    return true;
  }();
  return all;
}

}  // namespace

bool ToolbarUsesThemeIcons() { return ThemeHasAll(); }

QIcon ToolbarIcon(int command) {
  for (const IconName& icon : kIcons) {
    if (icon.command != command) continue;
    if (ThemeHasAll()) return QIcon::fromTheme(QString::fromLatin1(icon.theme));
    // The resources are registered with the program's icon.
    (void)ProgramIcon();
    return QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(QString::fromLatin1(icon.bundled)));
  }
  // A command without a row gets the program's icon.
  return ProgramIcon();
}

}  // namespace ui
