// The report writer.
#include "output/ReportWriter.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "output/HomePage.h"
#include "output/ReportLayout.h"
#include "output/WrittenTexts.h"
#include "platform/FileReplacement.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "results/FilterSettings.h"
#include "results/ResultsTable.h"
#include "results/StoredText.h"
#include "xbase/Table.h"

namespace {

constexpr platform::SettingKey kReportHref{"Settings", "HREF", kReportCreditLine, 1023};
// The temporary index of one write: a unique ~RP name in the program's private temporary
// directory (created exclusively, so no other file can be in its place), its .CDX file
// built by the engine, both removed when the object goes. The table's selected tag and
// current record are given back first.
class TemporaryIndex {
 public:
  // records: build over only those (null: every record).
  TemporaryIndex(xbase::Table* table, const std::string& sort, const std::string& filter,
                 const std::vector<uint32_t>* records)
      : m_table(table) {
    const std::string dir = platform::PrivateTempDir();
    if (!dir.empty()) {
      std::string name = dir + "/~RPXXXXXX";
      int fd = ::mkstemp(name.data());
      if (fd >= 0) {
        ::close(fd);
        m_reserved = name;
      }
    }
    m_base = m_reserved.empty() ? std::string("~TMPCDX") : m_reserved;
    m_previousTag = table->SelectedTag();
    m_previousRecord = table->RecNo();
    xbase::TagDef tag{"REP_TAG", sort, filter, false, false};
    const xbase::Status s = records
                                ? xbase::IndexFile::Create(table, m_base + ".CDX", tag, *records, &m_index)
                                : xbase::IndexFile::Create(table, m_base + ".CDX", tag, &m_index);
    m_built = s.ok();
  }
  ~TemporaryIndex() {
    if (m_index) {
      (void)m_table->SelectTag(m_previousTag);
      if (m_previousRecord >= 1 && m_previousRecord <= m_table->RecCount())
        (void)m_table->Go(m_previousRecord);
      m_index.reset();
    }
    // Under a name of our own a build that failed midway leaves nothing behind either.
    if (m_built || !m_reserved.empty()) ::unlink((m_base + ".CDX").c_str());
    if (!m_reserved.empty()) ::unlink(m_reserved.c_str());
  }
  xbase::Tag* Tag() const { return m_built ? m_index->GetTag() : nullptr; }

 private:
  xbase::Table* m_table;
  std::string m_reserved;  // the name held for the index, when one was had
  std::string m_base;
  xbase::Tag* m_previousTag = nullptr;
  uint32_t m_previousRecord = 0;
  std::unique_ptr<xbase::IndexFile> m_index;
  bool m_built = false;
};

// The report as it is written: pieces and escaped texts go into one buffer, handed to the
// file whole each time it holds a chunk (the file writes a piece that large as it is).
class ReportStream {
 public:
  explicit ReportStream(platform::FileReplacement& file) : m_file(file) { m_buffer.reserve(kChunk + 1024); }
  void Put(std::string_view bytes) {
    m_buffer.append(bytes);
    Spill();
  }
  void PutTitle(std::string_view title) {
    AppendReportTitle(m_buffer, title);
    Spill();
  }
  void PutAddress(std::string_view address) {
    AppendReportAddress(m_buffer, address);
    Spill();
  }
  // Hands what is left to the file.
  void Finish() {
    if (!m_buffer.empty()) m_file.Write(m_buffer);
    m_buffer.clear();
  }

 private:
  static constexpr size_t kChunk = platform::FileReplacement::kWriteChunk;
  void Spill() {
    if (m_buffer.size() < kChunk) return;
    m_file.Write(m_buffer);
    m_buffer.clear();
  }

  platform::FileReplacement& m_file;
  std::string m_buffer;
};

// The page as the walk writes it: the list depths and the last headings.
class PageWriter {
 public:
  PageWriter(ReportStream& out, const ReportGrouping& grouping) : m_out(out), m_grouping(grouping) {}

  void Headings(std::string_view subject, std::string_view status) {
    AdjustDepth();
    if (m_grouping.primarySubject) {
      if (subject != m_lastSubject) {
        m_lastSubject = subject;
        m_lastStatus.clear();
        SetDepth(0);
        SubjectHeading("H2", subject);
        SetDepth(1);
      }
      if (m_grouping.secondaryType && status != m_lastStatus) {
        m_lastStatus = status;
        SetDepth(1);
        StatusHeading("H3", status);
        SetDepth(2);
      }
    } else if (m_grouping.primaryType) {
      if (status != m_lastStatus) {
        m_lastStatus = status;
        SetDepth(0);
        m_lastSubject.clear();
        StatusHeading("H2", status);
        SetDepth(1);
      }
      if (m_grouping.secondarySubject && subject != m_lastSubject) {
        m_lastSubject = subject;
        SetDepth(1);
        SubjectHeading("H3", subject);
        SetDepth(2);
      }
    }
    AdjustDepth();
  }

  void Item(std::string_view title, std::string_view address) {
    const bool item = m_wanted > 0;
    m_out.Put(item ? "<LI><A HREF=" : "<A HREF=");
    m_out.PutAddress(address);
    m_out.Put(">");
    m_out.PutTitle(title);
    m_out.Put(item ? "</A></LI>\n" : "</A><BR>\n");
  }

  void CloseLists() { SetDepth(0); }

 private:
  void SetDepth(int depth) {
    m_wanted = depth;
    AdjustDepth();
  }
  void AdjustDepth() {
    for (; m_written < m_wanted; ++m_written) m_out.Put("<UL>");
    for (; m_written > m_wanted; --m_written) m_out.Put("</UL>");
  }
  void Open(const char* tag) {
    m_out.Put("<");
    m_out.Put(tag);
    m_out.Put(">");
  }
  void Close(const char* tag) {
    m_out.Put("</");
    m_out.Put(tag);
    m_out.Put(">");
  }
  void SubjectHeading(const char* tag, std::string_view subject) {
    Open(tag);
    m_out.PutTitle(results::TrimmedView(subject));
    Close(tag);
  }
  void StatusHeading(const char* tag, std::string_view status) {
    Open(tag);
    m_out.Put(StatusName(status.empty() ? ' ' : status[0]));
    Close(tag);
  }

  ReportStream& m_out;
  const ReportGrouping& m_grouping;
  int m_wanted = 0;
  int m_written = 0;
  std::string m_lastSubject;  // as given (kept whole only when its padding is not all spaces)
  std::string m_lastStatus;
};

// The statuses a report can show, when it leaves any out, as ranges of STAT_TAG's keys
// between those left out ("" to the first, past it to the next, ..., past the last to the
// end); empty when every status is shown.
std::vector<std::pair<std::string, std::string>> ShownStatusRanges(const results::FilterSettings& filter) {
  std::string left;
  if (!filter.includeModified) left += 'M';
  if (!filter.includeNew) left += 'N';
  if (!filter.includeOld) left += 'O';
  if (!filter.includeRejects) left += 'R';
  std::vector<std::pair<std::string, std::string>> ranges;
  if (left.empty()) return ranges;
  std::string from;
  for (char status : left) {
    ranges.emplace_back(from, std::string(1, status));
    from = std::string(1, static_cast<char>(status + 1));
  }
  ranges.emplace_back(from, "");
  return ranges;
}

// How many records of the order are read and held at a time: their texts (a few hundred
// bytes each at most, under a hundred as a rule) stay some tens of MB, and the records of
// a part lie close enough in the table that most of its blocks hold several.
constexpr size_t kRecordsPerPart = size_t{1} << 18;

// How many lines ahead the written-text tables are told what will be looked up.
constexpr size_t kTextsAhead = 8;

// The texts of one part of the order, each line's four in one arena, kept by place. A
// subject is kept without its trailing blanks when they are all spaces (as the program
// pads it), else whole: subjects kept so compare equal exactly when they are equal as
// stored.
class PartTexts {
 public:
  struct Line {
    std::string_view subject, status, title, address;
  };
  void Clear(size_t count) {
    m_arena.clear();
    m_lines.assign(count, Stored());
  }
  void Keep(uint32_t place, const Line& line) {
    Stored& stored = m_lines[place];
    std::string_view subject = results::TrimmedView(line.subject);
    if (line.subject.find('\0', subject.size()) != std::string_view::npos) subject = line.subject;
    stored.at = static_cast<uint32_t>(m_arena.size());
    const std::string_view texts[] = {subject, line.status, line.title, line.address};
    for (int i = 0; i < 4; ++i) {
      stored.lengths[i] = static_cast<uint16_t>(texts[i].size());
      m_arena.append(texts[i]);
    }
  }
  Line At(size_t place) const {
    const Stored& stored = m_lines[place];
    std::string_view rest = std::string_view(m_arena).substr(stored.at);
    std::string_view texts[4];
    for (int i = 0; i < 4; ++i) {
      texts[i] = rest.substr(0, stored.lengths[i]);
      rest.remove_prefix(stored.lengths[i]);
    }
    return {texts[0], texts[1], texts[2], texts[3]};
  }

 private:
  // Character fields are at most 254 bytes, and a part's texts far under 4 GB.
  struct Stored {
    uint32_t at = 0;
    uint16_t lengths[4] = {};
  };
  std::string m_arena;
  std::vector<Stored> m_lines;
};

void WriteResults(const ReportRequest& request, const ReportGrouping& grouping,
                  const results::FilterSettings& filter, bool html, ReportStream& out, PageWriter& page) {
  results::ResultsTable* table = request.table;
  xbase::Table* data = table ? table->Data() : nullptr;
  if (!data) return;
  // Held for reading throughout: the records found, the index built over them and the walk
  // all see one state of the table, and no call of the walk takes a lock. A hold the engine
  // refuses, it reports itself; nothing more could be read then.
  results::ReadHold hold(*data);
  if (!hold.Held()) return;
  // With Old left out (most of a table that has seen many runs), the index orders only the
  // records of the statuses shown, found through STAT_TAG.
  std::vector<uint32_t> shown;
  bool subset = false;
  if (xbase::Tag* stat = table->TagOf(results::kStatTag); stat && !filter.includeOld) {
    subset = true;
    for (const auto& [from, to] : ShownStatusRanges(filter))
      subset = subset && data->KeyRecords(stat, from, to, &shown).ok();
  }
  TemporaryIndex index(data, ReportSortExpression(grouping, filter), ReportFilterExpression(filter),
                       subset ? &shown : nullptr);
  xbase::Tag* tag = index.Tag();
  // The order from the index's entries alone; the records are then read a part at a time
  // in record order, which reads each block of the table once, and written in this order.
  std::vector<uint32_t> order;
  if (!tag || !data->KeyRecords(tag, "", "", &order).ok()) return;

  std::unique_ptr<WrittenTexts> titles, addresses;
  if (filter.exDupTitles) titles = std::make_unique<WrittenTexts>(order.size());
  if (filter.exDupUrls) addresses = std::make_unique<WrittenTexts>(order.size());
  const xbase::Field& subjectField = table->FieldOf(results::kSubject);
  const xbase::Field& statField = table->FieldOf(results::kStat);
  const xbase::Field& titleField = table->FieldOf(results::kTitle);
  const xbase::Field& urlField = table->FieldOf(results::kUrl);

  PartTexts part;
  for (size_t first = 0; first < order.size(); first += kRecordsPerPart) {
    const size_t count = std::min(kRecordsPerPart, order.size() - first);
    part.Clear(count);
    std::vector<std::pair<uint32_t, uint32_t>> byRecord;  // record number, place in the order
    byRecord.reserve(count);
    for (size_t i = 0; i < count; ++i) byRecord.emplace_back(order[first + i], static_cast<uint32_t>(i));
    std::sort(byRecord.begin(), byRecord.end());
    for (const auto& [recno, place] : byRecord) {
      if (!data->Go(recno).ok()) return;
      part.Keep(place, {subjectField.Raw(), statField.Raw(), results::TrimmedView(titleField.Raw()),
                        results::TrimmedView(urlField.Raw())});
    }
    for (size_t i = 0; i < count; ++i) {
      if (i + kTextsAhead < count) {
        const PartTexts::Line ahead = part.At(i + kTextsAhead);
        if (titles) titles->Prefetch(ahead.title);
        if (addresses) addresses->Prefetch(ahead.address);
      }
      const uint32_t recno = order[first + i];
      const PartTexts::Line line = part.At(i);
      bool taken = !request.selected || request.selected->count(std::to_string(recno)) != 0;
      if (taken && titles && titles->Seen(line.title)) taken = false;
      if (taken && addresses && addresses->Seen(line.address)) taken = false;
      if (!taken) continue;
      if (html) {
        page.Headings(line.subject, line.status);
        page.Item(line.title, line.address);
      } else {
        out.Put(line.address);
        out.Put("\r\n");
      }
    }
  }
}

char HexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }

}  // namespace

void AppendReportTitle(std::string& out, std::string_view title) {
  for (char c : title) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void AppendReportAddress(std::string& out, std::string_view address) {
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || c == '<' || c == '>' || c == '"' || c == '\'') {
      out += '%';
      out += HexDigit(byte >> 4);
      out += HexDigit(byte);
    } else {
      out += c;
    }
  }
}

bool WriteReport(const ReportRequest& request, std::string* error) {
  const bool html = IsHtmlOutput(request.outputKind);
  const bool addressList = !html && (request.outputKind & kOutputUrlList) != 0;
  if (request.outputPath.empty() || (!html && !addressList)) return true;

  results::FilterSettings filter;
  results::LoadFilterSettings(request.projectPath, request.section, filter);
  ReportGrouping grouping;
  LoadReportGrouping(request.projectPath, request.section, grouping);

  platform::FileReplacement file(request.outputPath);
  if (!file.Open()) {
    if (request.showFailures)
      platform::ShowMessage(request.outputPath + "\n" + file.Error(), "Couldn't open for WRITE");
    if (error) *error = "Couldn't open for WRITE " + request.outputPath + ": " + file.Error();
    return false;
  }
  ReportStream out(file);
  if (html) {
    out.Put("<HTML>\n<HEAD>\n<TITLE>");
    out.PutTitle(request.title);
    out.Put("</TITLE>\n<H1><CENTER>");
    out.PutTitle(request.title);
    out.Put("</CENTER></H1>\n</HEAD>\n<BODY>\n");
  }
  PageWriter page(out, grouping);
  WriteResults(request, grouping, filter, html, out, page);
  page.CloseLists();
  if (html) {
    out.Put("<HR>");
    out.Put(platform::ProfileSnapshot(request.projectPath).Get(kReportHref));
    out.Put("</BODY>\n</HTML>\n");
  }
  out.Finish();
  if (file.Commit()) return true;
  if (request.showFailures)
    platform::ShowMessage("Couldn't write " + request.outputPath + "\n" + file.Error(), "Error");
  if (error) *error = "Couldn't write " + request.outputPath + ": " + file.Error();
  return false;
}
