// A separate index file of one tag over an open table: built at creation, kept up to
// date with the table's changes while both are open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/CdxFile.h"
#include "xbase/Table.h"

namespace xbase {

class DbfTable;

class SeparateIndex : public IndexFile {
 public:
  // Over every record of table, or (records not null) over only those listed.
  static Status Build(DbfTable* table, const std::string& path, const TagDef& tag,
                      const std::vector<uint32_t>* records, std::unique_ptr<IndexFile>* out);
  static Status OpenExisting(DbfTable* table, const std::string& path, std::unique_ptr<IndexFile>* out);
  ~SeparateIndex() override;
  Tag* GetTag() override;
  std::vector<Tag*> Tags() override;
  const std::string& Path() const override { return m_path; }

  CdxFile* Index() { return m_cdx.get(); }
  // The table closes before the index: the index stops following it.
  void TableGone() { m_table = nullptr; }

 private:
  SeparateIndex() = default;
  DbfTable* m_table = nullptr;
  std::string m_path;
  std::unique_ptr<CdxFile> m_cdx;
};

}  // namespace xbase
