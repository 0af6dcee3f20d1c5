// A FoxPro 2.x table (DBF, no memo) with its production compound index (CDX), driven
// through the current-record model of xBase engines: one current record, moved by top,
// bottom, skip, go and seek in the selected order (a tag's order, or record order when no
// tag is selected), read and assigned through field handles.
//
// Durability: changes are made in groups (BeginGroup ... CommitGroup); a change made
// outside one is a group of its own. A group's changes stay in memory (records, index
// pages) until its commit, or until it holds too much; before anything of it overwrites a
// block of the DBF or a page of the production index, the old image goes to the rollback
// journal NAME.TJR beside the table and the journal is synced (appends are undone by the
// record count and the files' sizes the journal also keeps). The commit writes the group,
// syncs both files and removes the journal: from then on the group stands. A process
// killed at any moment (or a write or sync that fails) loses at most the open group and
// never leaves a tag that disagrees with the table: a failure rolls the group back at
// once, and a journal left by a process that ended is rolled back by the next handle to
// lock the table, without asking anybody (RollbackMessage says so). Other xBase programs
// know nothing of the journal and read the files as the last commit left them. A pack and
// an index rebuild write their new file beside the old one and rename it over it; an open
// that has the table alone removes such files left by a process that ended. An index
// left by an older writer with its change mark set (or a pack that ended midway) is
// rebuilt by the next handle that has the table alone (RepairMessage says what was done);
// when that rebuild cannot be written, the table opens for reading only, saying so. A
// separate index file keeps the change mark, and is rebuilt the same way.
//
// Sharing: several processes (or several handles in one process) may work on one table.
// Each open handle holds a shared byte-range lock on a marker byte beyond the end of the
// DBF; a group holds an exclusive lock on a second such byte from its first change to its
// commit (an open, and reads, a shared one, so they never see half a group), re-reads the
// record count and whatever index pages another writer changed (a change counter in the
// index file's header tells) when it begins, and lets go at its commit: keep groups short,
// and never open one across a wait. A change re-reads its record under the lock, so the
// keys it replaces are those the index holds. HoldReading keeps the shared lock across
// calls. Tables are created, and opened, under a lock on their folder, so two processes
// never both create one and an open never finds one half made. Pack, Reindex and
// CreateIndex need the table to themselves (no other handle open), since they replace
// files another handle would go on changing: they wait a few seconds for the others to
// close it, while handles that open it meanwhile wait.
//
// Errors: every failure returns a Status naming the file and the cause, and is also
// passed to the error reporter (SetErrorReporter), which the program uses to show the
// engine's own message box. Damaged files never crash or loop: they give kCorruption
// (code kErrRead) or, when a file cannot be opened, code kErrOpen. A table whose files
// disagree as another program may leave them is refused and left as it is (Open).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/Status.h"

namespace xbase {

// Field and tag names: letters, digits and '_', at most this many characters.
constexpr size_t kMaxNameLength = 10;

// One field of the schema. Types: 'C' character, 'N' numeric, 'D' date, 'L' logical
// (also read: 'F' float; other types are read as raw text).
struct FieldDef {
  std::string name;  // at most 10 characters, stored upper case
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// One tag of a compound index.
struct TagDef {
  std::string name;        // at most 10 characters, stored upper case
  std::string expression;  // key expression, e.g. "SUBJECT + SEARCH + TITLE"
  std::string filter;      // FOR expression; empty for none
  bool unique = false;
  bool descending = false;
};

// Results of a seek, with the numbers of the engine contract.
enum class SeekResult : int {
  kFound = 0,  // positioned on the first record whose key begins with (or equals) the key
  kAfter = 2,  // not found: positioned on the first record whose key is greater
  kEof = 3,    // not found and no greater key: end of file
};

class Table;
class IndexFile;

// A tag handle: valid while its table (or separate index file) is open.
class Tag {
 public:
  virtual ~Tag() = default;
  virtual const std::string& Name() const = 0;
  virtual const std::string& Expression() const = 0;
  virtual const std::string& Filter() const = 0;
  virtual int KeyLength() const = 0;
  virtual bool IsUnique() const = 0;
  virtual bool IsDescending() const = 0;
};

// A field handle: valid while its table is open. Reads and writes the current record.
class Field {
 public:
  Field() = default;
  Field(Table* table, int index) : m_table(table), m_index(index) {}
  bool valid() const { return m_table != nullptr && m_index >= 0; }
  int index() const { return m_index; }
  const FieldDef& def() const;

  std::string Text() const;              // the value with trailing blanks removed
  std::string_view Raw() const;          // the bytes as stored, full width
  long Int() const;                      // numeric text as an integer (blanks or garbage: 0)
  char Char() const;                     // the first byte (a blank for an empty field)
  Status Assign(std::string_view text);  // cut at the width; numeric fields right-aligned
  Status AssignInt(long value);          // right-aligned decimal in the field width

 private:
  Table* m_table = nullptr;
  int m_index = -1;
};

using ErrorReporter = std::function<void(const Status&)>;

// Called with every failed Status an operation returns (nullptr: nobody is told).
void SetErrorReporter(ErrorReporter reporter);

class Table {
 public:
  // Opens basePath + ".DBF" (the extension's letter case ignored) and, when the table's
  // header says it has one, its production index basePath + ".CDX". On failure *out is
  // left empty. A table whose file holds whole records beyond its record count, or whose
  // header names no index while a same-named index is beside it, is refused with a message
  // saying so (RepairHeader repairs it).
  static Status Open(const std::string& basePath, std::unique_ptr<Table>* out);
  // Opens the table without its production index (to rebuild a missing or damaged one
  // with CreateIndex). A table with records beyond its count is refused, as by Open.
  static Status OpenWithoutIndex(const std::string& basePath, std::unique_ptr<Table>* out);
  // Brings the header of a table that another program left disagreeing with its files
  // into agreement, as Open never does by itself (it refuses such a table, to leave what
  // the other program wrote as it is): a record count below the whole records the file
  // holds is raised to take them in, and a header that names no index beside a
  // same-named index names it. Needs the table alone. *done gets one line per change
  // (empty when nothing was changed). For trawl-db reindex.
  static Status RepairHeader(const std::string& basePath, std::string* done);
  // Creates basePath + ".DBF" with the fields and, when tags is not empty, basePath +
  // ".CDX" with the tags (the table then carries the production-index flag). Fails when
  // the DBF already exists.
  static Status Create(const std::string& basePath, const std::vector<FieldDef>& fields,
                       const std::vector<TagDef>& tags, std::unique_ptr<Table>* out);

  virtual ~Table();  // writes a changed record and closes the files

  // Writes a changed current record (and its keys) and syncs both files.
  virtual Status Flush() = 0;
  // Flush, then close the files. The table is unusable afterwards.
  virtual Status Close() = 0;

  virtual const std::string& DbfPath() const = 0;
  virtual const std::string& CdxPath() const = 0;  // empty when there is no production index

  // Schema.
  virtual int FieldCount() const = 0;
  virtual const FieldDef& FieldInfo(int index) const = 0;
  // The field handle by name, ignoring letter case; an invalid handle when missing.
  Field GetField(std::string_view name);

  // Tags of the production index, in the directory's (name) order.
  virtual std::vector<Tag*> Tags() = 0;
  // The tag by name, ignoring letter case; nullptr when missing.
  virtual Tag* FindTag(std::string_view name) = 0;
  // (Re)creates the production index with these tags, built from the records at once.
  // Needs the table alone, as Reindex does. An index file beside a table whose header
  // names none is not replaced (kErrOpen): another program may have written it.
  virtual Status CreateIndex(const std::vector<TagDef>& tags) = 0;

  // The order of movement: a tag of the production index or of an open IndexFile over
  // this table, or nullptr for record-number order. Keeps the current record.
  virtual Status SelectTag(Tag* tag) = 0;
  virtual Tag* SelectedTag() const = 0;

  // Movement. Each writes a changed current record first. After a move past either end,
  // Eof() (or Bof()) is true and the record number is RecCount() + 1 (or the first).
  virtual Status Top() = 0;
  virtual Status Bottom() = 0;
  // Moves n records forward (negative: back) in the selected order; *atEnd is set when
  // the move ran past the last (or first) record.
  virtual Status Skip(long n, bool* atEnd) = 0;
  virtual Status Go(uint32_t recordNumber) = 0;
  // Seeks key in the selected tag: a key shorter than the tag's key length is a partial
  // (leading) key. A character key is compared byte by byte, blank padding included.
  virtual Status Seek(std::string_view key, SeekResult* result) = 0;
  // Seeks a numeric key (a tag over a numeric or date expression).
  virtual Status SeekNumber(double value, SeekResult* result) = 0;

  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual uint32_t RecNo() const = 0;
  virtual uint32_t RecCount() = 0;  // re-reads the header when another process appended
  virtual bool Deleted() const = 0;

  // Appending: AppendStart makes a blank new record buffer, field assignments fill it,
  // Append writes it at the end of the table and adds it to every tag, and makes it the
  // current record. Blank blanks the current buffer.
  virtual Status AppendStart() = 0;
  virtual Status Blank() = 0;
  virtual Status Append() = 0;

  // Marks the current record deleted (or live again); written at once.
  virtual Status Delete() = 0;
  virtual Status Recall() = 0;
  // Removes every deleted record, renumbers the rest, rebuilds every tag. Needs the table
  // alone: waits a few seconds for the other handles to close it (handles that open it
  // meanwhile wait), then gives kLocked (code kErrLocked) when one still has it open.
  virtual Status Pack() = 0;
  // Rebuilds every tag of the production index from the records. Needs the table alone,
  // as Pack does.
  virtual Status Reindex() = 0;

  // What this handle repaired by itself, empty when nothing: an index rebuilt because a
  // change to it was found unfinished (a process ended in the middle of it, or a write
  // failed). For the program to tell its user.
  virtual const std::string& RepairMessage() const = 0;
  // What this handle rolled back, empty when nothing: a group of changes another handle
  // left unfinished (its process ended), undone from the journal the next time the table
  // was locked. Routine after a crash, so the program need not ask anybody; for tools to
  // tell.
  virtual const std::string& RollbackMessage() const = 0;

  // Groups the changes of this handle until CommitGroup into one change of the table:
  // other handles see all of them or none, and a process killed (or a write that fails)
  // before the commit loses the group and nothing else. The group holds the table's write
  // lock from BeginGroup to CommitGroup, so keep it short and never open across a wait
  // (a network fetch, a question to the user). Groups nest: only the outermost commit
  // writes. A change that fails rolls the whole group back at once; the later changes of
  // the group and its commit then fail with that status (reported once). Not while this
  // handle holds the table for reading.
  virtual Status BeginGroup() = 0;
  // Ok when changes can be made through this handle; else why not (the file is read-only
  // here, or a repair of the index could not be written), with code kErrWrite.
  virtual Status Writable() const = 0;
  virtual Status CommitGroup() = 0;
  // Whether a group of this handle is open.
  virtual bool InGroup() const = 0;

  // Keeps other handles from changing the table until ReleaseReading, so that a walk of
  // several calls (Top, Skip ...) sees one state of the table and its indexes, and a walk
  // that yields more entries than the table has records can only come from damage. Holds
  // nest. A pending change is written first; further changes through this handle fail
  // with kErrUsage while it holds.
  virtual Status HoldReading() = 0;
  virtual void ReleaseReading() = 0;

  // Appends to *records the record numbers of tag's entries (a tag of this table or of an
  // IndexFile over it) whose keys lie from `from` (included) up to `to` (left out), each
  // compared with the key's leading bytes, as many as it has; an empty `to` runs to the
  // last entry. In stored order (key, then record number). No record is read, so finding
  // the records of one status through STAT_TAG costs the entries, not the table.
  virtual Status KeyRecords(Tag* tag, std::string_view from, std::string_view to,
                            std::vector<uint32_t>* records) = 0;

  // Verifies every tag against the table: every record (deleted or not) that passes the
  // tag's filter present exactly once, every key equal to its expression's value, keys in
  // order, the node structure sound, the list of free index pages naming only free pages.
  // The first disagreement comes back as kCorruption.
  virtual Status Check() = 0;

 protected:
  Table() = default;

 private:
  friend class Field;
  virtual const FieldDef& FieldDefAt(int index) const = 0;
  virtual std::string_view FieldBytes(int index) const = 0;
  virtual Status SetFieldBytes(int index, std::string_view bytes) = 0;
};

// A separate index file with one tag over an open table (the report writer's temporary
// index): built in one pass at creation, holding only records that pass the filter (and,
// built over listed records, only those). The build sees one state of the table: it holds
// the table for reading while it runs.
class IndexFile {
 public:
  // Creates path (the file must not exist) with one tag built over every record of table.
  static Status Create(Table* table, const std::string& path, const TagDef& tag,
                       std::unique_ptr<IndexFile>* out);
  // The same over only the listed records (in any order; one named twice counts once),
  // read in record order, a block at a time; the tag's filter still applies. A record
  // number of 0 or beyond the table is refused (kErrUsage) and nothing is created. While
  // open it follows the table's changes through this handle: a record it holds moves with
  // its key, a changed record that passes the filter joins it; Check verifies it as the
  // subset it is (each entry's key its record's, no record twice).
  static Status Create(Table* table, const std::string& path, const TagDef& tag,
                       const std::vector<uint32_t>& records, std::unique_ptr<IndexFile>* out);
  // Opens an existing compound index file over table (not its production index); its
  // tags can be selected and follow the table's changes while both are open.
  static Status Open(Table* table, const std::string& path, std::unique_ptr<IndexFile>* out);
  virtual ~IndexFile();
  virtual Tag* GetTag() = 0;  // the first (for a created file: the only) tag
  virtual std::vector<Tag*> Tags() = 0;
  virtual const std::string& Path() const = 0;
};

}  // namespace xbase
