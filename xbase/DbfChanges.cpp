// Changes to the table's current record: field assignments, appends, deleting and
// recalling, and writing a changed record with its keys in every open index.
#include "xbase/DbfInternal.h"
#include "xbase/DbfTable.h"
#include "xbase/ErrorReport.h"
#include "xbase/SeparateIndex.h"

namespace xbase {

Status DbfTable::CheckMaintainable() {
  for (CdxFile* index : Indexes())
    for (CdxTag* tag : index->Tags())
      if (!tag->Evaluable())
        return Status::InvalidArgument(
            kErrExpression, index->Path() + ": tag " + tag->Name() + " cannot be kept up to date (" +
                                tag->WhyNotEvaluable() + "); the table is read-only here");
  return Status::Ok();
}

Status DbfTable::UpdateKeys(CdxTag* tag, const std::string& before, const std::string& after, uint32_t recno,
                            bool* disagree) {
  // A change to no byte the tag reads leaves its entry as it is (a subset index may lack
  // the record, and takes it again below).
  if (!tag->File()->Partial() && tag->SameInputs(before, after)) return Status::Ok();
  bool wasIn = tag->Passes(before, recno);
  bool isIn = tag->Passes(after, recno);
  std::string oldKey = wasIn ? tag->KeyOf(before, recno) : std::string();
  std::string newKey = isIn ? tag->KeyOf(after, recno) : std::string();
  // A subset index may lack the record: it takes the entry again whatever the key.
  if (wasIn && isIn && oldKey == newKey && !tag->File()->Partial()) return Status::Ok();
  Status s;
  if (wasIn) {
    bool missing = false;
    s = tag->Remove(oldKey, recno, &missing);
    if (!s.ok()) return s;
    if (missing && !tag->IsUnique() && !tag->File()->Partial()) *disagree = true;
    if (!missing && tag->IsUnique() && !tag->File()->Partial()) {
      s = RefillUnique(tag, oldKey, recno);
      if (!s.ok()) return s;
    }
  }
  if (isIn) s = tag->Insert(newKey, recno);
  return s;
}

Status DbfTable::RefillUnique(CdxTag* tag, const std::string& key, uint32_t without) {
  // Another record with the same key now takes the place of the one that left.
  uint32_t found = 0;
  Status s = Scan([&](uint32_t recno, std::string_view record) {
    if (found == 0 && recno != without && tag->Passes(record, recno) && tag->KeyOf(record, recno) == key)
      found = recno;
    return Status::Ok();
  });
  if (!s.ok() || found == 0) return s;
  return tag->Insert(key, found);
}

Status DbfTable::WriteChanged() {
  if (!m_changed || m_appending || m_eof) return Status::Ok();
  Status s = CheckMaintainable();
  if (!s.ok()) return s;
  s = BeginWrite();
  if (!s.ok()) return s;
  // The keys to replace are those of the record as the table has it now, under the lock:
  // another process may have changed it since this handle read it.
  std::string& stored = m_stored;
  s = ReadRecord(m_recno, &stored);
  if (s.ok()) s = PutRecord(m_recno, m_record);
  bool disagree = false;
  std::string where;
  for (CdxFile* index : Indexes()) {
    for (CdxTag* tag : index->Tags()) {
      if (!s.ok()) break;
      bool before = disagree;
      s = UpdateKeys(tag, stored, m_record, m_recno, &disagree);
      if (disagree && !before) where = index->Path() + ": tag " + tag->Name();
    }
  }
  if (s.ok()) m_changed = false;
  s = EndWrite(s);
  if (s.ok() && disagree)
    return Status::Corruption(where + " did not hold record " + std::to_string(m_recno) +
                              " as the table has it; reindex repairs the index");
  return s;
}

std::string_view DbfTable::FieldBytes(int index) const {
  if (index < 0 || index >= FieldCount() || m_record.size() != m_header.recordLength)
    return std::string_view();
  return std::string_view(m_record).substr(
      m_header.offsets[static_cast<size_t>(index)],
      static_cast<size_t>(m_header.fields[static_cast<size_t>(index)].length));
}

Status DbfTable::SetFieldBytes(int index, std::string_view bytes) {
  Status s = Usable();
  if (!s.ok()) return Reported(s);
  if (index < 0 || index >= FieldCount()) return Reported(Usage(m_dbfPath + ": no such field"));
  if (m_eof && !m_appending) return Reported(Usage(m_dbfPath + ": no current record to assign to"));
  if (!m_appending) {
    // A change that could never be written (or not while this handle holds the table for
    // reading) is refused before it touches the record.
    s = NotHolding();
    if (!s.ok()) return Reported(s);
    s = CheckMaintainable();
    if (!s.ok()) return Reported(s);
  }
  const FieldDef& f = m_header.fields[static_cast<size_t>(index)];
  std::string value(bytes.substr(0, static_cast<size_t>(f.length)));
  value.resize(static_cast<size_t>(f.length), ' ');
  KeepOnDisk();
  m_record.replace(m_header.offsets[static_cast<size_t>(index)], value.size(), value);
  if (!m_appending) m_changed = true;
  return Status::Ok();
}

Status DbfTable::AppendStart() {
  return Reported([&]() -> Status {
    Status s = WriteChanged();
    if (!s.ok()) return s;
    s = Usable();
    if (!s.ok()) return s;
    KeepOnDisk();
    m_record.assign(m_header.recordLength, ' ');
    m_appending = true;
    m_changed = false;
    return Status::Ok();
  }());
}

Status DbfTable::Blank() {
  Status s = Usable();
  if (!s.ok()) return Reported(s);
  if (m_eof && !m_appending) return Reported(Usage(m_dbfPath + ": no current record to blank"));
  char flag = m_record.empty() ? ' ' : m_record[0];
  KeepOnDisk();
  m_record.assign(m_header.recordLength, ' ');
  m_record[0] = flag;
  if (!m_appending) m_changed = true;
  return Status::Ok();
}

Status DbfTable::Append() {
  return Reported([&]() -> Status {
    Status s = Usable();
    if (!s.ok()) return s;
    if (!m_appending) return Usage(m_dbfPath + ": append without append start");
    s = CheckMaintainable();
    if (!s.ok()) return s;
    s = BeginWrite();
    if (!s.ok()) return s;
    uint32_t recno = m_header.recordCount + 1;
    if (recno == 0) {
      Status full = Usage(m_dbfPath + ": the table is full");
      if (m_autoGroup) (void)CloseGroup();
      return full;
    }
    // The record goes over the end-of-file mark, a new mark after it, then the count.
    s = PutRecord(recno, m_record);
    if (s.ok()) m_header.recordCount = recno;
    for (CdxFile* index : Indexes()) {
      for (CdxTag* tag : index->Tags()) {
        if (!s.ok()) break;
        if (tag->Passes(m_record, recno)) s = tag->Insert(tag->KeyOf(m_record, recno), recno);
      }
    }
    s = EndWrite(s);
    // A call made while the commit waited on its syncs (CommitSync.h) may have moved the
    // handle on: the appended record is then no longer the current one.
    if (m_appending && m_header.recordCount == recno) {
      m_recno = recno;
      m_appending = m_changed = false;
      m_eof = m_bof = false;
    }
    return s;
  }());
}

Status DbfTable::Delete() { return SetDeleteFlag(kDeletedFlag, "delete"); }

Status DbfTable::Recall() { return SetDeleteFlag(' ', "recall"); }

Status DbfTable::SetDeleteFlag(char flag, const char* what) {
  return Reported([&]() -> Status {
    Status s = Usable();
    if (!s.ok()) return s;
    if (m_eof || m_appending) return Usage(m_dbfPath + ": no current record to " + what);
    // Refused before the record is touched: a mark left pending would be written later,
    // over what others changed meanwhile.
    s = NotHolding();
    if (!s.ok()) return s;
    s = CheckMaintainable();
    if (!s.ok()) return s;
    KeepOnDisk();
    m_record[0] = flag;
    m_changed = true;
    return WriteChanged();
  }());
}

}  // namespace xbase
