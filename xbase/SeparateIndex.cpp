// Separate one-tag index files over a table.
#include "xbase/SeparateIndex.h"

#include <sys/stat.h>

#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"

namespace xbase {

// The table learns of the index only after the file is complete. On a failure before that, m_table
// is still null, so destroying the half-made object does not call Detach.
Status SeparateIndex::Build(DbfTable* table, const std::string& path, const TagDef& tag,
                            std::unique_ptr<IndexFile>* out) {
  out->reset();
  std::unique_ptr<SeparateIndex> index(new SeparateIndex());
  index->m_path = path;
  // Records changed but not yet written belong in the index too.
  Status s = table->Flush();
  if (!s.ok()) return s;
  s = CdxFile::Create(path, table->Fields(), {tag}, table, &index->m_cdx);
  if (!s.ok()) return Reported(s);
  index->m_table = table;
  table->Attach(index.get());
  *out = std::move(index);
  return Status::Ok();
}

// Differs from Build in that the table is not flushed and the file's own tags are taken as they
// are.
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
  // m_cdx is null until creating or opening has succeeded.
  if (m_cdx)
    for (CdxTag* t : m_cdx->Tags()) r.push_back(t);
  return r;
}

SeparateIndex::~SeparateIndex() {
  // Without this the table would keep a pointer to a destroyed index. After TableGone the pointer
  // is null and the table is not touched.
  if (m_table) m_table->Detach(this);
}

Tag* SeparateIndex::GetTag() {
  if (!m_cdx) return nullptr;
  std::vector<CdxTag*> tags = m_cdx->Tags();
  return tags.empty() ? nullptr : tags.front();
}

}  // namespace xbase
