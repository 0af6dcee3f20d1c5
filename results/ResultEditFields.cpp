// Between a result and the values of its Add/Edit URL dialog.
#include "results/ResultEditFields.h"

#include "platform/Clock.h"
#include "platform/Utf8.h"

namespace results {

namespace {

// These limits apply to the record in memory. Saving cuts again to the field widths, so a 250-byte
// address passes here but is stored as 240 bytes.
constexpr size_t kMaxEditedTitle = 79;
constexpr size_t kMaxEditedUrl = 254;

}  // namespace

ResultEditFields FieldsOf(const ResultRecord& record) {
  ResultEditFields f;
  f.subject = record.Subject();
  f.search = record.Search();
  f.title = record.LinkTitle();
  f.url = record.Url();
  f.firstFound = "First Found: " + platform::FormatLocalDateTime(record.FirstFound());
  f.modified = "Last Modified: " + platform::FormatLocalDateTime(record.Modified());
  f.tagged = "Last Tagged: " + platform::FormatLocalDateTime(record.Tagged());
  // A status other than these four leaves every flag false, and ApplyFields then keeps it.
  f.statusNew = record.Status() == 'N';
  f.statusModified = record.Status() == 'M';
  f.statusOld = record.Status() == 'O';
  f.statusRejected = record.Status() == 'R';
  f.monitor = record.Type() == 'D';
  f.viewed = record.Viewed() == 'Y';
  return f;
}

// Subject, search, the three times, GATHER and the checksum are not taken from the dialog and keep
// their values in record. Old is tested before Modified, so if both are checked the status becomes
// 'O'.
void ApplyFields(const ResultEditFields& f, ResultRecord& record) {
  record.SetLinkTitle(platform::CutUtf8(f.title, kMaxEditedTitle));
  record.SetUrl(platform::CutUtf8(f.url, kMaxEditedUrl));
  if (f.statusNew)
    record.SetStatus('N');
  else if (f.statusOld)
    record.SetStatus('O');
  else if (f.statusModified)
    record.SetStatus('M');
  else if (f.statusRejected)
    record.SetStatus('R');
  record.SetType(f.monitor ? 'D' : 'N');
  record.SetViewed(f.viewed ? 'Y' : 'N');
}

}  // namespace results
