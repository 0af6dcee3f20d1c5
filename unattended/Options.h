// The Options dialog: the four values every project and every running copy of the program
// share (the user's e-mail address, the browser, the HTTP proxy and its port), kept in the
// settings file, and the two of them that run lines read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/DialogBinder.h"

constexpr const char* kDialogOptions = "OPTIONS";
constexpr const char* kIdOptionsEMail = "1000";
constexpr const char* kIdOptionsProxyHost = "1001";
constexpr const char* kIdOptionsProxyPort = "1002";
constexpr const char* kIdOptionsBrowser = "1003";
constexpr const char* kIdOptionsBrowse = "3";  // "B&rowse...": choose the browser program
constexpr const char* kOptionsCaption = "Trawl Options";
// The most characters each edit takes; the Port edit takes ten.
constexpr size_t kOptionsEMailLimit = 254;
constexpr size_t kOptionsBrowserLimit = 511;
constexpr size_t kOptionsProxyHostLimit = 89;
constexpr size_t kOptionsPortLimit = 10;

struct OptionsValues {
  std::string email;
  std::string browser;
  std::string proxyHost;
  std::string proxyPort;  // as typed

  void Bind(platform::DialogBinder& b) {
    b.Text(kIdOptionsEMail, email);
    b.Text(kIdOptionsBrowser, browser);
    b.Text(kIdOptionsProxyHost, proxyHost);
    b.Text(kIdOptionsProxyPort, proxyPort);
  }
};

// The four values as the settings file holds them now (empty when missing).
OptionsValues ReadOptions();
// Writes the four values, in the order e-mail, browser, proxy host, proxy port, each cut to
// its limit in bytes (never inside a UTF-8 sequence). A write that fails is not reported.
void WriteOptions(const OptionsValues& values);

// Why OK may not store values, or "" when it may: a value that holds a line break (the
// settings file keeps one line per key), a port that is not blank and not a number from 1
// to 65535 (blanks around the digits are kept, and read past, as typed).
std::string OptionsProblem(const OptionsValues& values);

// "B&rowse...": an open-file dialog "Browse With" for a program; a chosen path becomes the
// browser (quoted when it holds a blank, so that it stays one program in a run line).
// False when the user cancelled: the browser stays as typed.
bool BrowseForBrowser(OptionsValues& values);

// Edit > Options...: the dialog over the stored values. OK tells the user what is wrong
// and keeps the dialog up (OptionsProblem), else writes the four values and ends;
// Cancel writes nothing. Returns the dialog's result.
int OptionsDialog();

// The browser command (the value of %b; empty: the desktop's opener) and the user's
// e-mail address (the value of %e), as the settings file holds them now.
std::string BrowserCommand();
std::string EMailAddress();
