// The two dialogs of the results database, asked for by resource name through the
// platform's dialog runner, with the control ids their values are kept under. The Qt
// forms in ui/ register under these names and find each control by its id.
#pragma once

namespace results {

// Add/Edit URL: caption "Add/Edit URL". Values (control id -> text): the texts 1004
// (subject), 1003 (search), 1009, 1010, 1015 (the three times, already formatted) are
// shown read-only; the edit boxes 1005 (title) and 1006 (URL) are read back; the radio
// buttons 1011 New, 1013 Modified, 1012 Old, 1014 Rejected and the check boxes 1008
// Monitor and 1016 Viewed hold "1" when checked and "0" otherwise, and are read back.
// Ends with kAnswerOk (button 1) or kAnswerCancel (button 2); button 1025 "&Help".
constexpr const char* kDialogEditResult = "URLEDIT";
constexpr const char* kIdSubjectText = "1004";
constexpr const char* kIdSearchText = "1003";
constexpr const char* kIdTitleEdit = "1005";
constexpr const char* kIdUrlEdit = "1006";
constexpr const char* kIdFirstFoundText = "1009";
constexpr const char* kIdModifiedText = "1010";
constexpr const char* kIdTaggedText = "1015";
constexpr const char* kIdRadioNew = "1011";
constexpr const char* kIdRadioModified = "1013";
constexpr const char* kIdRadioOld = "1012";
constexpr const char* kIdRadioRejected = "1014";
constexpr const char* kIdMonitorCheck = "1008";
constexpr const char* kIdViewedCheck = "1016";
constexpr int kIdEditResultHelp = 1025;
constexpr int kHelpContextEditResult = 89;

// Database Status: caption "Database Status", one "Close" button (id 1). Values: the
// counts as decimal text under their right-aligned text controls.
constexpr const char* kDialogDatabaseStatus = "DBSTATUS";
constexpr const char* kIdTotalRecords = "101";       // "Total Records"
constexpr const char* kIdCountNew = "112";           // "New"
constexpr const char* kIdCountModified = "111";      // "Modified"
constexpr const char* kIdCountOld = "110";           // "Old"
constexpr const char* kIdCountRejects = "104";       // "Rejects"
constexpr const char* kIdCountValid = "105";         // "Valid"
constexpr const char* kIdCountMonitored = "106";     // "Monitored"
constexpr const char* kIdCountNonMonitored = "109";  // "Non-Monitored"
constexpr const char* kIdCountViewed = "107";        // "Viewed"
constexpr const char* kIdCountNonViewed = "108";     // "Non-Viewed"

}  // namespace results
