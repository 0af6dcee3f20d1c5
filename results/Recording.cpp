// Recording results: the identity rule, appending and refreshing records, and moving one
// record between the table and a ResultRecord, and the records that share one's address.
#include "results/Recording.h"

#include <algorithm>

#include "platform/Clock.h"
#include "project/CSubject.h"
#include "results/ChangeGroup.h"
#include "results/ResultsSchema.h"
#include "results/StoredText.h"

namespace results {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string CodeText(char c) { return std::string(1, c); }

// Assigns every field of the current record (or the record being appended).
void AssignAll(const ResultRecord& record, ResultsTable& table) {
  (void)table.FieldOf(kDatetime).AssignInt(static_cast<long>(record.FirstFound()));
  (void)table.FieldOf(kModified).AssignInt(static_cast<long>(record.Modified()));
  (void)table.FieldOf(kTagged).AssignInt(static_cast<long>(record.Tagged()));
  (void)table.FieldOf(kSubject).Assign(StoredText(record.Subject(), table.Width(kSubject)));
  (void)table.FieldOf(kSearch).Assign(StoredText(record.Search(), table.Width(kSearch)));
  (void)table.FieldOf(kTitle).Assign(StoredText(record.LinkTitle(), table.Width(kTitle)));
  (void)table.FieldOf(kUrl).Assign(StoredText(record.Url(), table.Width(kUrl)));
  (void)table.FieldOf(kType).Assign(CodeText(record.Type()));
  (void)table.FieldOf(kGather).Assign(CodeText(record.Gather()));
  (void)table.FieldOf(kStat).Assign(CodeText(record.Status()));
  (void)table.FieldOf(kViewed).Assign(CodeText(record.Viewed()));
  // The field holds the checksum's 32 bits as an unsigned number (at most ten digits).
  (void)table.FieldOf(kCrc).AssignInt(static_cast<long>(static_cast<uint32_t>(record.Crc())));
}

// Appends record, or refreshes TAGGED of the known record; true when it was appended. The
// lookup and the change it decides are one group, so that another program recording the
// same result meanwhile never makes it twice. *failed (when given) gets a failure of the
// table.
bool AppendOrRefresh(const ResultRecord& record, ResultsTable& table, xbase::Status* failed) {
  xbase::Table* data = table.Data();
  if (!data) return false;
  ChangeGroup group(table);
  bool appended = false;
  if (!group.Failed()) {
    if (FindResult(record, table) != 0) {
      // FindResult left the table on the known record.
      (void)group.Took(table.FieldOf(kTagged).AssignInt(static_cast<long>(platform::Now())));
    } else if (group.Took(data->AppendStart())) {
      // The append starts from a blank record.
      AssignAll(record, table);
      appended = group.Took(data->Append());
    }
  }
  if (!group.Commit()) {
    if (failed) *failed = group.Failure();
    return false;
  }
  return appended;
}

}  // namespace

uint32_t FindResult(const ResultRecord& record, ResultsTable& table) {
  xbase::Table* data = table.Data();
  if (!data) return 0;
  const std::string subject = StoredText(record.Subject(), table.Width(kSubject));
  const std::string search = StoredText(record.Search(), table.Width(kSearch));
  const std::string title = StoredText(record.LinkTitle(), table.Width(kTitle));
  const std::string url = StoredText(record.Url(), table.Width(kUrl));

  // The seek and the steps after it under one hold of the read lock (none is taken in a
  // group, which holds the table already).
  ReadHold hold(*data);
  if (!data->SelectTag(table.TagOf(kAllTag)).ok()) return 0;
  std::string key = PaddedText(subject, table.Width(kSubject));
  key += PaddedText(search, table.Width(kSearch));
  key += PaddedText(title, table.Width(kTitle));
  xbase::SeekResult found;
  if (!data->Seek(key, &found).ok() || found != xbase::SeekResult::kFound) return 0;
  for (;;) {
    if (table.FieldOf(kSubject).Text() != subject || table.FieldOf(kSearch).Text() != search ||
        table.FieldOf(kTitle).Text() != title)
      return 0;
    if (table.FieldOf(kUrl).Text() == url) return data->RecNo();
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) return 0;
  }
}

int RecordResult(const ResultRecord& record, ResultsTable& table) {
  xbase::Status failed;
  (void)AppendOrRefresh(record, table, &failed);
  return failed.ok() ? 0 : -1;
}

std::string TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool RecordFoundLink(ResultsTable& table, CSearch& search, const std::string& title, const std::string& url,
                     bool rejected, xbase::Status* failed) {
  ResultRecord record;
  record.m_pSearch = &search;
  record.SetLinkTitle(TrimBlanks(title));
  record.SetUrl(TrimBlanks(url));
  if (rejected) record.SetStatus('R');
  return AppendOrRefresh(record, table, failed) && !rejected;
}

std::vector<uint32_t> RecordsWithItsAddress(ResultsTable& table) {
  xbase::Table* data = table.Data();
  const uint32_t current = data->RecNo();
  const std::string subject(table.FieldOf(kSubject).Raw());
  const std::string url(table.FieldOf(kUrl).Raw());
  const std::string_view urlKey = std::string_view(url).substr(0, kUrlKeyBytes);
  ReadHold hold(*data);
  xbase::SeekResult found;
  if (!table.TagOf(kUrlTag) || !data->SelectTag(table.TagOf(kUrlTag)).ok() ||
      !data->Seek(subject + std::string(urlKey), &found).ok() || found != xbase::SeekResult::kFound)
    return {current};
  std::vector<uint32_t> records;
  while (!data->Eof() && table.FieldOf(kSubject).Raw() == subject &&
         table.FieldOf(kUrl).Raw().substr(0, kUrlKeyBytes) == urlKey) {
    if (!data->Deleted() && table.FieldOf(kUrl).Raw() == url) records.push_back(data->RecNo());
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
  if (std::find(records.begin(), records.end(), current) == records.end()) records.push_back(current);
  return records;
}

int LoadResult(uint32_t recno, ResultRecord& record, ResultsTable& table) {
  // Clearing m_pSearch matters: while it is set, Subject() and Search() ignore the texts loaded
  // below. The reset comes before GoTo, so a failed load also leaves an empty record.
  record = ResultRecord();
  if (!table.GoTo(recno)) return -1;
  record.SetFirstFound(table.FieldOf(kDatetime).Int());
  record.SetModified(table.FieldOf(kModified).Int());
  record.SetTagged(table.FieldOf(kTagged).Int());
  record.m_szSubject = table.FieldOf(kSubject).Text();
  record.m_szSearch = table.FieldOf(kSearch).Text();
  record.m_szLinkTitle = table.FieldOf(kTitle).Text();
  record.m_szUrl = table.FieldOf(kUrl).Text();
  record.SetType(table.FieldOf(kType).Char());
  record.SetStatus(table.FieldOf(kStat).Char());
  record.SetGather(table.FieldOf(kGather).Char());
  record.SetViewed(table.FieldOf(kViewed).Char());
  // The cast turns the stored unsigned number back into the signed checksum: 4294967295 becomes
  // -1.
  record.SetCrc(static_cast<int32_t>(table.FieldOf(kCrc).Int()));
  return 0;
}

int SaveResult(uint32_t recno, const ResultRecord& record, ResultsTable& table) {
  if (!table.GoTo(recno)) return -1;
  ChangeGroup group(table);
  AssignAll(record, table);
  return group.Commit() ? 0 : -1;
}

}  // namespace results
