// The application object: the command-line flags, fixed for the life of the process,
// and the start-up sequence that brings the program to its first wait for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CIsDoc;

class CIsApp {
 public:
  std::string m_szCmdFile;      // project file named on the command line, completed
  int16_t m_bUnattended = 0;    // /U
  int16_t m_bExitWhenDone = 0;  // /E
  bool m_bBatch = false;        // --batch: nobody at the screen
  bool m_bClosing = false;      // the main window has closed: nothing more is started

  // Posts a command to the main window, run once the message loop runs (the frame sets
  // it; unset, posted commands are dropped).
  std::function<void(int command)> m_postCommand;

  // Start-up after the frame and the panes exist: reads the command line, opens the named
  // project, handles the first run and the tip of the day and, with /U, begins the
  // unattended run. args excludes the program name.
  void StartUp(CIsDoc& doc, const std::vector<std::string>& args);

  // What the process tells whoever started it: 0 without /U, or when the unattended run
  // completed; 1 when a search, a monitored check, the results table or the output file
  // failed in it (its summary says so), or it never came to its end (the window closed
  // first, no page could be fetched); 2 when /U had no project open or its results table
  // could not be opened. A program of a run line that could not be started changes nothing.
  int ExitStatus() const;

 private:
  enum class Unattended { kNotAsked, kNoProject, kNotRun, kFailed, kRun };
  Unattended m_unattendedRun = Unattended::kNotAsked;
};

// The application object of this process.
CIsApp& TheApp();

// First-run handling: the first-run dialog on the first start (and "Install" stored), the
// tip of the day on the others (not when unattended).
void FirstRunCheck(CIsDoc& doc, bool unattended);

// The tip shown on a day: string 7001 plus the whole days since the first start, modulo 30.
int TipOfTheDayId(int64_t firstStart, int64_t now);
