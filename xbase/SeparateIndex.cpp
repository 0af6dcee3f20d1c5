// Separate one-tag index files over a table.
#include "xbase/SeparateIndex.h"

#include <sys/stat.h>

#include <algorithm>

#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"

namespace xbase {

namespace {

// The listed records of a table, as the build reads them.
class ListedRecords : public RecordSource {
 public:
  // Both the table and the list are kept by address, not copied, so they must outlive the scan and
  // the list must not change during it.
  ListedRecords(DbfTable* table, const std::vector<uint32_t>& records) : m_table(table), m_records(records) {}
  Status Scan(const std::function<Status(uint32_t recno, std::string_view record)>& visit) override {
    return m_table->ScanRecords(m_records, visit);
  }
  uint32_t ScanCount() const override { return static_cast<uint32_t>(m_records.size()); }

 private:
  DbfTable* m_table;
  const std::vector<uint32_t>& m_records;
};

// Holds the table for reading while it lives.
class ReadingHold {
 public:
  // The result of HoldReading is kept because the destructor may release only a hold that was
  // really taken. Test status() before relying on it.
  explicit ReadingHold(DbfTable* table) : m_table(table), m_status(table->HoldReading()) {}
  ~ReadingHold() {
    if (m_status.ok()) m_table->ReleaseReading();
  }
  const Status& status() const { return m_status; }

 private:
  DbfTable* m_table;
  Status m_status;
};

}  // namespace

Status SeparateIndex::Build(DbfTable* table, const std::string& path, const TagDef& tag,
                            const std::vector<uint32_t>* records, std::unique_ptr<IndexFile>* out) {
  out->reset();
  // The build sees one state of the table, and a changed current record is written first
  // (its keys belong in the index too).
  ReadingHold hold(table);
  if (!hold.status().ok()) return hold.status();
  std::vector<uint32_t> listed;
  if (records) {
    // Sorting a copy leaves the caller's list alone and drops repeats: {7, 3, 7} becomes {3, 7}.
    listed = *records;
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    const uint32_t count = table->ScanCount();
    // After the sort the two ends bound the rest, so testing them covers the whole list. With 5
    // records, {3, 7} is refused naming 7. An empty list passes and gives an index built from no
    // records.
    if (!listed.empty() && (listed.front() == 0 || listed.back() > count))
      return Reported(Status::InvalidArgument(
          kErrUsage, path + ": record " + std::to_string(listed.front() == 0 ? 0 : listed.back()) +
                         " is not in " + table->DbfPath() + ", which holds " + std::to_string(count) +
                         " records"));
  }
  ListedRecords subset(table, listed);
  std::unique_ptr<SeparateIndex> index(new SeparateIndex());
  index->m_path = path;
  Status s = CdxFile::Create(path, table->Fields(), {tag},
                             records ? static_cast<RecordSource*>(&subset) : table, &index->m_cdx);
  if (!s.ok()) return Reported(s);
  // Depends on whether a list was given, not on its length: a list naming every record still makes
  // a partial index.
  if (records) index->m_cdx->SetPartial();
  // Set only once the file is built, so that an index dropped on failure does not detach from a
  // table it never joined. The reading hold lasts until the return, so other handles cannot change
  // the table between the build and Attach.
  index->m_table = table;
  table->Attach(index.get());
  *out = std::move(index);
  return Status::Ok();
}

Status SeparateIndex::OpenExisting(DbfTable* table, const std::string& path,
                                   std::unique_ptr<IndexFile>* out) {
  out->reset();
  std::unique_ptr<SeparateIndex> index(new SeparateIndex());
  index->m_path = path;
  Status s = CdxFile::Open(path, table->Fields(), &index->m_cdx);
  if (!s.ok()) return Reported(s);
  index->m_table = table;
  table->Attach(index.get());
  *out = std::move(index);
  return Status::Ok();
}

std::vector<Tag*> SeparateIndex::Tags() {
  std::vector<Tag*> r;
  if (m_cdx)
    for (CdxTag* t : m_cdx->Tags()) r.push_back(t);
  return r;
}

// m_table is null after TableGone or a failed creation. Otherwise the table must drop its pointer
// before this object and its m_cdx go away.
SeparateIndex::~SeparateIndex() {
  if (m_table) m_table->Detach(this);
}

Tag* SeparateIndex::GetTag() {
  if (!m_cdx) return nullptr;
  std::vector<CdxTag*> tags = m_cdx->Tags();
  return tags.empty() ? nullptr : tags.front();
}

}  // namespace xbase
