// The project's results table: DATADIR/SHORT.DBF with its production index SHORT.CDX of
// seven tags, opened (or created) when a project opens and closed when it closes. The
// object keeps the engine's table and its field and tag handles, and the flag that says
// the Results pane is being loaded from it.
//
// The object never fails: when the table can be neither opened nor created, Data() is
// null and every results operation does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xbase/Table.h"

namespace results {

// Installs the engine's own error box (every engine failure is shown once, caption
// "xBase Error"). Called once at program start, before any project opens.
void InitEngine();
// The engine failures shown since the program started (not those the table object
// recovers from quietly): a step during which the count grows had its results table fail.
long EngineErrorsReported();

// DATADIR/SHORT: SHORT is the project file's name after its last '/' and before its last
// '.', with every blank removed, cut to 8 characters.
std::string ResultsTablePath(const std::string& dataDir, const std::string& projectPath);

// Field and tag numbers, in schema and tag-table order.
enum ResultField {
  kDatetime,
  kModified,
  kTagged,
  kSubject,
  kSearch,
  kTitle,
  kUrl,
  kType,
  kGather,
  kStat,
  kViewed,
  kCrc,
  kFieldCount
};
enum ResultTag { kAllTag, kTitlTag, kUrlTag, kDateTag, kTypeTag, kStatTag, kVwdTag, kTagCount };

// The table's read lock held across the steps of a walk (xbase::Table::HoldReading) for as
// long as the object lives, or until Release; Take holds it again. A hold keeps the walk's
// steps from each taking and giving back the lock and re-reading the index headers, but
// refuses changes through the handle and keeps other programs from changing the table: it
// is let go before window messages run (a command run meanwhile may change the table) and
// before the walk changes anything, and taken again after. Inside a group no hold is
// taken (the group holds the table already, and a hold would refuse its changes). A failed
// hold is no error: the steps then lock each on their own.
class ReadHold {
 public:
  explicit ReadHold(xbase::Table& table) : m_table(table) { Take(); }
  ~ReadHold() { Release(); }
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;
  void Take() {
    if (!m_held && !m_table.InGroup()) m_held = m_table.HoldReading().ok();
  }
  void Release() {
    if (m_held) m_table.ReleaseReading();
    m_held = false;
  }
  // Whether the table is held for reading: by this hold, or by the group open on it.
  bool Held() const { return m_held || m_table.InGroup(); }

  // The hold let go for as long as the object lives (a dispatch of window messages, a
  // question, a fetch, a change), and taken again after.
  class Gap {
   public:
    explicit Gap(ReadHold& hold) : m_hold(hold) { m_hold.Release(); }
    ~Gap() { m_hold.Take(); }
    Gap(const Gap&) = delete;
    Gap& operator=(const Gap&) = delete;

   private:
    ReadHold& m_hold;
  };

 private:
  xbase::Table& m_table;
  bool m_held = false;
};

class ResultsTable {
 public:
  // Opens the existing table or creates a new one. An existing table whose index is
  // missing, damaged or lacks one of the seven tags is opened without it and the tags are
  // rebuilt (any further tags it held are kept), so no results table is lost because its
  // index broke. When another copy of the program creates the table at the same moment,
  // the one that loses opens what the other made. A table that can be read but not
  // changed (its files are read-only, or a repair it needs cannot be written) is opened
  // for reading, with a message saying why.
  ResultsTable(const std::string& dataDir, const std::string& projectPath);
  ~ResultsTable();
  ResultsTable(const ResultsTable&) = delete;
  ResultsTable& operator=(const ResultsTable&) = delete;

  // Writes a changed record, closes the table and its index. Data() is null afterwards.
  void Close();

  // The engine table (null when it was neither opened nor created, or after Close).
  xbase::Table* Data() const { return m_pData.get(); }
  bool IsLoading() const { return m_bLoading != 0; }
  // Why the open table takes no changes; empty when it does.
  const std::string& ReadOnlyReason() const { return m_szReadOnly; }

  // Moves to record recno; false when the table has no such record.
  bool GoTo(uint32_t recno);

  // A place in a walk over the table: its order, its record and how many packs the table
  // had seen when it was taken.
  struct Place {
    xbase::Tag* tag = nullptr;
    uint32_t recno = 0;
    uint64_t packs = 0;
  };
  // The current record in the selected order.
  Place Mark() const;
  // Back on the place after something else (a command run while window messages were
  // dispatched) may have moved the record pointer or changed the order. False when that
  // failed, and always after a pack since the place was taken: a pack renumbers the
  // records, so the number no longer names the same result.
  bool ReturnTo(const Place& place);
  // Whether the table was packed since place was taken: record numbers noted then name
  // other results now.
  bool PackedSince(const Place& place) const { return place.packs != m_packs; }

  // Whether any record (a deleted one too) is of subject (exact title): one seek in
  // ALL_TAG, which it leaves selected. True when the table has no such tag.
  bool HasSubject(const std::string& subject);

  // Removes the deleted records for good and rebuilds the index (xbase::Table::Pack),
  // counting the pack so that walks in progress find out. The engine's status.
  xbase::Status Pack();

  xbase::Field& FieldOf(ResultField field) { return m_fields[field]; }
  xbase::Tag* TagOf(ResultTag tag) const { return m_tags[tag]; }
  // The width of a character field as this table stores it (80, 80, 80, 240 in the
  // program's own tables; a table written by another program may differ).
  int Width(ResultField field) const { return m_fields[field].def().length; }

  std::string m_szPath;    // DATADIR/SHORT, without extension
  int16_t m_bLoading = 0;  // set while the Results pane loads (RefreshResults)

 private:
  void OpenExisting(const std::string& base);
  void FindReadOnly();
  void Bind();
  bool BindFields(std::string* missing);
  void RebuildIndex();

  std::unique_ptr<xbase::Table> m_pData;
  uint64_t m_packs = 0;      // packs made through this object
  std::string m_szReadOnly;  // why the table takes no changes; empty when it does
  xbase::Tag* m_tags[kTagCount] = {};
  xbase::Field m_fields[kFieldCount];
};

}  // namespace results
