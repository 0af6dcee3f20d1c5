// A compound index file: 512-byte pages, a file header that is also the header of the
// tag directory (a small tree whose keys are tag names and whose "record numbers" are
// the offsets of the tag headers), the tags, the list of freed pages and a change
// counter other processes use to see that the file changed.
//
// File header (page 0, integers little-endian): 0 root of the directory, 4 head of the
// free-page list (0: none; a free page holds the next one's offset in its first four
// bytes), 8 change counter, 12 key length 10, 14 options 0xE0, 15 signature 1, 16 the
// change mark: "CHNG" from the start of a change until its last page is written, zero
// otherwise. Other writers leave 16 to 19 zero.
// See docs/cdx-format.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "xbase/CdxTag.h"
#include "xbase/PageCache.h"
#include "xbase/PosixFile.h"
#include "xbase/Status.h"
#include "xbase/Table.h"

namespace xbase {

class Journal;
class KeySorter;

// Gives every record of a table in record order, for building tags.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual Status Scan(const std::function<Status(uint32_t recno, std::string_view record)>& visit) = 0;
  // How many records Scan gives (to size the key buffers once).
  virtual uint32_t ScanCount() const = 0;
};

class CdxFile : private WriteGuard {
 public:
  // Opens path, reads its directory and every tag header. On failure *out is empty.
  static Status Open(const std::string& path, const std::vector<FieldDef>& fields,
                     std::unique_ptr<CdxFile>* out);
  // Creates path (must not exist) with the tags, built from the records of source.
  static Status Create(const std::string& path, const std::vector<FieldDef>& fields,
                       const std::vector<TagDef>& tags, RecordSource* source, std::unique_ptr<CdxFile>* out);
  // Checks a tag list before anything is written: names, expressions, key lengths.
  static Status CheckDefinitions(const std::vector<TagDef>& tags, const std::vector<FieldDef>& fields,
                                 const std::string& path);

  // Rewrites the whole file with these tags built from source. Tag objects whose names
  // stay are kept (their handles stay valid); the others are destroyed.
  Status Rebuild(const std::vector<TagDef>& tags, RecordSource* source);
  // The current tag definitions.
  std::vector<TagDef> Definitions() const;

  const std::string& Path() const { return m_path; }
  std::vector<CdxTag*> Tags();
  CdxTag* Find(std::string_view name);
  PosixFile& File() { return m_file; }

  // Before reading or changing, under the table's lock: re-reads what another process
  // changed (when its counter moved) and whether a change was left unfinished.
  Status Refresh();
  // Whether the last Refresh (or Load) found the mark of a change that nobody finished
  // (a process ended in the middle of it, or a write failed): the index may then lag the
  // table until it is rebuilt.
  bool Interrupted() const { return m_interrupted; }
  // Whether this handle built the file over listed records only (a subset index): a record
  // it lacks is no damage. Known to this handle alone; the file does not say.
  bool Partial() const { return m_partial; }
  void SetPartial() { m_partial = true; }
  Status InterruptedError() const;
  // Brackets one change (a group of them), after Refresh. Without a journal (a separate
  // index file): sets the change mark in the file header (fails when the index is
  // interrupted); EndChange(true) writes every changed page, then moves the counter on and
  // clears the mark; EndChange(false), or a write that fails, forgets the unwritten pages
  // and leaves the mark. With the table's journal (the production index): no mark; every
  // page and the header go through the journal before they are overwritten, and
  // EndChange(false) forgets the unwritten pages, to be read again once the journal has
  // been rolled back.
  Status BeginChange();
  Status EndChange(bool completed);
  // With a journal: saves the old images of the header and of every changed page, so that
  // one seal of the journal covers the whole commit.
  Status PrepareCommit();
  // The rollback journal that guards this file's writes (nullptr: none).
  void SetJournal(Journal* journal);
  // Forgets every cached page and reads the file again before it is next used (after a
  // rollback put back what the file held).
  void Discard();
  // Sets or clears the change mark at once, outside any change: a pack marks the old index
  // before the packed table takes its place, so that an index left behind by a process
  // that ended meanwhile is rebuilt.
  Status SetMark(bool on);
  Status Sync() { return m_file.Sync(); }
  // The change counter as this handle last read or wrote it.
  uint32_t Counter() const { return m_counter; }
  // The change under way changed the table's records: its end moves the counter on even
  // when no page of this file changed, so that other handles know their records are old.
  void NoteTableChange() { m_touched = true; }

  // Page access for the tags.
  Status ReadPage(uint32_t offset, uint8_t* out);
  // The cached page itself, valid until the next page call.
  Status PeekPage(uint32_t offset, const uint8_t** out) { return m_cache.Peek(offset, out); }
  Status WritePage(uint32_t offset, const uint8_t* in);
  // A page for a node: the head of the free-page list (refused, kCorruption, when the list
  // names a page that is not free), else a new one at the end of the file.
  Status AllocatePage(uint32_t* offset);
  Status FreePage(uint32_t offset);
  // Given the nodes of every tag (CdxTag::CheckStructure), checks the directory's tree and
  // that the free-page list names only free pages, none twice; adds the pages in use.
  Status CheckPages(std::unordered_set<uint32_t>* pages);
  // Whether offset can be a node of this file.
  bool ValidNode(uint32_t offset) const {
    return offset % kPageSize == 0 && offset >= kPageSize &&
           static_cast<uint64_t>(offset) + kPageSize <= m_fileEnd;
  }
  uint32_t PageCount() const { return static_cast<uint32_t>(m_fileEnd / kPageSize); }

 private:
  explicit CdxFile(const std::vector<FieldDef>& fields);
  Status Save(uint64_t offset, uint64_t size) override;
  Status Seal() override;
  // Gives the journal the page at offset as the file holds it, before its first change.
  Status SaveCached(uint32_t offset);
  Status Load();
  Status Build(const std::vector<TagDef>& tags, RecordSource* source, uint32_t counter);
  Status ReadDirectory(std::vector<std::pair<std::string, uint32_t>>* entries);
  void Retire();
  // Whether offset is a page of the file header or of a tag's header.
  bool IsHeaderPage(uint32_t offset) const;
  // The free page at offset and the next one (0: none), or kCorruption when offset names no
  // free page.
  Status ReadFreePage(uint32_t offset, uint32_t* next);
  Status BuildTree(int keyLength, char fill, KeySorter* keys, uint32_t* root);

  std::string m_path;
  std::vector<FieldDef> m_fields;
  PosixFile m_file;
  PageCache m_cache;
  Journal* m_journal = nullptr;
  uint64_t m_fileEnd = 0;
  uint32_t m_directoryRoot = 0;
  uint32_t m_freeHead = 0;
  uint32_t m_counter = 0;
  uint8_t m_keyFields[4] = {};          // header bytes 12 to 15 as read (key length, options, signature)
  bool m_interrupted = false;           // the change mark was found set
  bool m_partial = false;               // built over listed records only
  bool m_stale = false;                 // a change failed: read the file again before using it
  bool m_touched = false;               // the change under way wrote a page
  std::unique_ptr<CdxTag> m_directory;  // the directory as a tree (key length 10)
  std::vector<std::unique_ptr<CdxTag>> m_tags;     // directory order
  std::vector<std::unique_ptr<CdxTag>> m_retired;  // tags another rebuild removed
};

}  // namespace xbase
