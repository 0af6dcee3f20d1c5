// The commands that write the results and start other programs: the Write menu, the run
// preferences and the schedule (Edit), Launch (Action), the home page (Help), and a double
// click on a result.
#pragma once

class CIsDoc;

// Write > Selected Results and Write > All: the completion step after a Write command.
void WriteSelectedResults(CIsDoc& doc);
void WriteAllResults(CIsDoc& doc);
// Edit > Attended Preferences... and Edit > Unattended Preferences...
void EditAttendedPrefsCommand(CIsDoc& doc);
void EditUnattendedPrefsCommand(CIsDoc& doc);
// Edit > Schedule...: when the open project runs unattended.
void EditScheduleCommand(CIsDoc& doc);
// Action > Launch: the selected search's kept page (Searches pane) or the address of the
// result under the caret (Results pane) in the browser; nothing in the Subjects pane.
void LaunchInActivePane(CIsDoc& doc);
// The address of the result at a Results line in the browser (a double click, Enter).
void OpenResultLine(CIsDoc& doc, int position);
// Help > the maker's home page in the browser.
void OpenHomePage(CIsDoc& doc);
