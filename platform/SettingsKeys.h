// Every key of the settings file and of the project file that the program reads, each named
// once with its section, its default and the most bytes a read keeps. A key whose section
// is null lives in the section named after the program ("trawl").
#pragma once

#include <cstddef>

namespace platform {

struct SettingKey {
  const char* section;  // null: the program's own section
  const char* key;
  const char* defaultValue;
  size_t maxLength;  // bytes kept of a read, never cutting a UTF-8 sequence
};

namespace settings {

// The settings file (per installation).
inline constexpr SettingKey kVertical{"View", "Vertical", "1", 11};  // panes side by side (1) or stacked (0)
inline constexpr SettingKey kViewWarning{"View", "VM", "1", 11};     // warn when every status is excluded
inline constexpr SettingKey kTips{"Settings", "Tips", "1", 11};      // the tip of the day at start-up
inline constexpr SettingKey kInstall{nullptr, "Install", "0", 29};   // the first start's time; 0 before it
inline constexpr SettingKey kProxyServer{"Proxy", "Server", "", 89};
inline constexpr SettingKey kProxyPort{"Proxy", "Port", "80", 11};
inline constexpr SettingKey kGatewayServer{"Gateway", "Server", "", 2047};
inline constexpr SettingKey kRegEMail{"Reg", "RegEMail", "None", 254};
inline constexpr SettingKey kNetworkTimeout{"Network", "Timeout", "60", 11};  // seconds without progress
// Bounds on what one server can make a run do: the seconds one fetch may take in all, the
// bytes one page may have, the links taken from one page.
inline constexpr SettingKey kMaxFetchSeconds{"Network", "MaxFetchSeconds", "900", 11};
inline constexpr SettingKey kMaxPageBytes{"Network", "MaxPageBytes", "536870912", 20};
inline constexpr SettingKey kMaxPageLinks{"Network", "MaxPageLinks", "100000", 11};
inline constexpr SettingKey kBrowser{"Options", "Browser", "", 511};  // %b of run lines; empty: xdg-open
// The same key as kRegEMail, read as the address itself (%e of run lines): empty when missing.
inline constexpr SettingKey kRegEMailAddress{"Reg", "RegEMail", "", 254};
// HTTPS: a PEM file or hashed directory of CA certificates trusted besides the system's
// store, and the check of server certificates ("0" turns it off for the installation).
inline constexpr SettingKey kTrustedCA{"Network", "TrustedCA", "", 1023};
inline constexpr SettingKey kVerifyCertificates{"Network", "VerifyCertificates", "1", 11};
// A monitored page without Last-Modified is compared by its visible text (1) or not
// monitored (0).
inline constexpr SettingKey kContentWatch{"Monitor", "ContentWatch", "0", 11};
// The main window as the user left it: its place and state (the window system's own
// encoding, base64), the panes' sizes ("H 200 200 400": the splitter's direction, H side by
// side or V stacked, and a size per pane), and whether the bars show.
inline constexpr SettingKey kWindowGeometry{"Window", "Geometry", "", 511};
inline constexpr SettingKey kWindowPanes{"Window", "Panes", "", 63};
inline constexpr SettingKey kWindowToolbar{"Window", "Toolbar", "1", 11};
inline constexpr SettingKey kWindowStatusBar{"Window", "StatusBar", "1", 11};
// The memory, in MiB, the results engine may keep of index pages (and of an index build's
// sort) in all, taken as pages are read: 0 to 4096.
inline constexpr SettingKey kEngineCacheMB{"Engine", "CacheMB", "256", 11};
// The folder of the file last chosen in the Open or New dialog, where they start while no
// project is open.
inline constexpr SettingKey kLastFolder{"Settings", "LastFolder", "", 1023};

// The project file (per project).
inline constexpr SettingKey kProjectVersion{"TRAWL", "Version", "1.1", 19};
inline constexpr SettingKey kProjectTitle{"TRAWL", "Title", "None", 79};
inline constexpr SettingKey kProjectDir{"TRAWL", "Dir", "None", 511};
inline constexpr SettingKey kProjectShell{"TRAWL", "Shell", "/bin/sh -c", 511};  // %c of run lines
inline constexpr SettingKey kNotifyRun{"W", "NotifyRun", "%b %1", 511};          // shows a written report

}  // namespace settings

}  // namespace platform
