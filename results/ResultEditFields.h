// The values of the Add/Edit URL dialog (resource "URLEDIT", caption "Add/Edit URL") and the
// rules between them and a result: what is shown, how long an edited title and address may
// be, which status wins when the dialog leaves more than one checked.
//
// Controls by id: texts 1004 (subject), 1003 (search), 1009, 1010, 1015 (the three times,
// formatted) are shown read-only; edit boxes 1005 (title) and 1006 (URL); radio buttons
// 1011 New, 1013 Modified, 1012 Old, 1014 Rejected; check boxes 1008 Monitor and 1016
// Viewed; buttons 1 OK, 2 Cancel, 1025 "&Help".
#pragma once

#include <string>

#include "platform/DialogBinder.h"
#include "results/ResultRecord.h"

namespace results {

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

struct ResultEditFields {
  std::string subject, search, title, url;
  std::string firstFound, modified, tagged;  // "First Found: ...", "Last Modified: ...", "Last Tagged: ..."
  bool statusNew = false, statusModified = false, statusOld = false, statusRejected = false;
  bool monitor = false, viewed = false;

  void Bind(platform::DialogBinder& b) {
    b.Text(kIdSubjectText, subject);
    b.Text(kIdSearchText, search);
    b.Text(kIdTitleEdit, title);
    b.Text(kIdUrlEdit, url);
    b.Text(kIdFirstFoundText, firstFound);
    b.Text(kIdModifiedText, modified);
    b.Text(kIdTaggedText, tagged);
    b.Flag(kIdRadioNew, statusNew);
    b.Flag(kIdRadioModified, statusModified);
    b.Flag(kIdRadioOld, statusOld);
    b.Flag(kIdRadioRejected, statusRejected);
    b.Flag(kIdMonitorCheck, monitor);
    b.Flag(kIdViewedCheck, viewed);
  }
};

// What the dialog shows of record (the times in local time).
ResultEditFields FieldsOf(const ResultRecord& record);
// The edited values into record: the title cut to 79 bytes and the address to 254 (never
// inside a UTF-8 sequence); the first checked of New, Old, Modified, Rejected becomes the
// status (none checked keeps it); Monitor gives TYPE 'D' or 'N', Viewed 'Y' or 'N'.
void ApplyFields(const ResultEditFields& fields, ResultRecord& record);

}  // namespace results
