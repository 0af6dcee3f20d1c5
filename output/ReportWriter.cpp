// The report writer.
#include "output/ReportWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "output/HomePage.h"
#include "output/ReportLayout.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "results/FilterSettings.h"
#include "results/ResultsTable.h"
#include "results/StoredText.h"
#include "xbase/Table.h"

namespace {

constexpr platform::SettingKey kReportHref{"Settings", "HREF", kReportCreditLine, 1023};
constexpr size_t kWriteChunk = 64 * 1024;

// The output file, written in large pieces. The first failed write is shown once and the
// rest of the report is dropped.
class ReportFile {
 public:
  explicit ReportFile(std::string path) : m_path(std::move(path)) {}
  ~ReportFile() { Close(); }

  bool Open() {
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd >= 0) return true;
    platform::ShowMessage(m_path + "\n" + std::strerror(errno), "Couldn't open for WRITE");
    return false;
  }
  void Put(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kWriteChunk) Flush();
  }
  void Close() {
    if (m_fd < 0) return;
    Flush();
    if (::close(m_fd) != 0) Fail(errno);
    m_fd = -1;
  }
  // A write (or the close) failed.
  bool Failed() const { return m_failed; }

 private:
  void Flush() {
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
      ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Fail(n < 0 ? errno : EIO);
        break;
      }
      done += static_cast<size_t>(n);
    }
    m_buffer.clear();
  }
  void Fail(int error) {
    if (m_failed) return;
    m_failed = true;
    platform::ShowMessage("Couldn't write " + m_path + "\n" + std::strerror(error), "Error");
  }

  std::string m_path;
  int m_fd = -1;
  bool m_failed = false;
  std::string m_buffer;
};

// The temporary index of one write: a unique ~RP name in the program's private temporary
// directory (created exclusively, so no other file can be in its place), its .CDX file
// built by the engine, both removed when the object goes. The table's selected tag and
// current record are given back first.
class TemporaryIndex {
 public:
  TemporaryIndex(xbase::Table* table, const std::string& sort, const std::string& filter) : m_table(table) {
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
    if (xbase::IndexFile::Create(table, m_base + ".CDX", tag, &m_index).ok()) m_built = true;
  }
  ~TemporaryIndex() {
    if (m_index) {
      (void)m_table->SelectTag(m_previousTag);
      if (m_previousRecord >= 1 && m_previousRecord <= m_table->RecCount())
        (void)m_table->Go(m_previousRecord);
      m_index.reset();
    }
    if (m_built) ::unlink((m_base + ".CDX").c_str());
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

// The page as the walk writes it: the list depths and the last headings.
class PageWriter {
 public:
  PageWriter(ReportFile& file, const ReportGrouping& grouping) : m_file(file), m_grouping(grouping) {}

  void Headings(std::string_view subject, std::string_view status) {
    AdjustDepth();
    if (m_grouping.primarySubject) {
      if (subject != m_lastSubject) {
        m_lastSubject = subject;
        m_lastStatus.clear();
        SetDepth(0);
        Heading("H2", results::TrimmedView(subject));
        SetDepth(1);
      }
      if (m_grouping.secondaryType && status != m_lastStatus) {
        m_lastStatus = status;
        SetDepth(1);
        Heading("H3", StatusName(status.empty() ? ' ' : status[0]));
        SetDepth(2);
      }
    } else if (m_grouping.primaryType) {
      if (status != m_lastStatus) {
        m_lastStatus = status;
        SetDepth(0);
        m_lastSubject.clear();
        Heading("H2", StatusName(status.empty() ? ' ' : status[0]));
        SetDepth(1);
      }
      if (m_grouping.secondarySubject && subject != m_lastSubject) {
        m_lastSubject = subject;
        SetDepth(1);
        Heading("H3", results::TrimmedView(subject));
        SetDepth(2);
      }
    }
    AdjustDepth();
  }

  void Item(std::string_view title, std::string_view address) {
    const bool item = m_wanted > 0;
    if (item) m_file.Put("<LI>");
    m_file.Put("<A HREF=");
    m_file.Put(EscapeReportAddress(address));
    m_file.Put(">");
    m_file.Put(EscapeReportTitle(title));
    m_file.Put("</A>");
    m_file.Put(item ? "</LI>" : "<BR>");
    m_file.Put("\n");
  }

  void CloseLists() { SetDepth(0); }

 private:
  void SetDepth(int depth) {
    m_wanted = depth;
    AdjustDepth();
  }
  void AdjustDepth() {
    for (; m_written < m_wanted; ++m_written) m_file.Put("<UL>");
    for (; m_written > m_wanted; --m_written) m_file.Put("</UL>");
  }
  void Heading(const char* tag, std::string_view text) {
    m_file.Put("<");
    m_file.Put(tag);
    m_file.Put(">");
    m_file.Put(text);
    m_file.Put("</");
    m_file.Put(tag);
    m_file.Put(">");
  }

  ReportFile& m_file;
  const ReportGrouping& m_grouping;
  int m_wanted = 0;
  int m_written = 0;
  std::string m_lastSubject;  // as stored, trailing blanks included
  std::string m_lastStatus;
};

// Whether a text was written before in this report; the first time it is remembered.
class WrittenTexts {
 public:
  bool Seen(std::string_view text) { return !m_texts.emplace(text).second; }

 private:
  std::unordered_set<std::string> m_texts;
};

void WriteResults(const ReportRequest& request, const ReportGrouping& grouping,
                  const results::FilterSettings& filter, bool html, ReportFile& file, PageWriter& page) {
  results::ResultsTable* table = request.table;
  xbase::Table* data = table ? table->Data() : nullptr;
  if (!data) return;
  TemporaryIndex index(data, ReportSortExpression(grouping, filter), ReportFilterExpression(filter));
  xbase::Tag* tag = index.Tag();
  if (!tag || !data->SelectTag(tag).ok() || !data->Top().ok()) return;

  std::unique_ptr<WrittenTexts> titles, addresses;
  if (filter.exDupTitles) titles = std::make_unique<WrittenTexts>();
  if (filter.exDupUrls) addresses = std::make_unique<WrittenTexts>();
  const xbase::Field& subjectField = table->FieldOf(results::kSubject);
  const xbase::Field& statField = table->FieldOf(results::kStat);
  const xbase::Field& titleField = table->FieldOf(results::kTitle);
  const xbase::Field& urlField = table->FieldOf(results::kUrl);

  while (!data->Eof()) {
    bool taken = !request.selected || request.selected->count(std::to_string(data->RecNo())) != 0;
    const std::string_view title = results::TrimmedView(titleField.Raw());
    const std::string_view address = results::TrimmedView(urlField.Raw());
    if (taken && titles && titles->Seen(title)) taken = false;
    if (taken && addresses && addresses->Seen(address)) taken = false;
    if (taken) {
      if (html) {
        page.Headings(subjectField.Raw(), statField.Raw());
        page.Item(title, address);
      } else {
        file.Put(address);
        file.Put("\r\n");
      }
    }
    bool atEnd = false;
    if (!data->Skip(1, &atEnd).ok() || atEnd) break;
  }
}

char HexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }

}  // namespace

std::string EscapeReportTitle(std::string_view title) {
  std::string out;
  out.reserve(title.size());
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
  return out;
}

std::string EscapeReportAddress(std::string_view address) {
  std::string out;
  out.reserve(address.size());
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
  return out;
}

bool WriteReport(const ReportRequest& request) {
  const bool html = IsHtmlOutput(request.outputKind);
  const bool addressList = !html && (request.outputKind & kOutputUrlList) != 0;
  if (request.outputPath.empty() || (!html && !addressList)) return true;

  results::FilterSettings filter;
  results::LoadFilterSettings(request.projectPath, request.section, filter);
  ReportGrouping grouping;
  LoadReportGrouping(request.projectPath, request.section, grouping);

  ReportFile file(request.outputPath);
  if (!file.Open()) return false;
  if (html) {
    file.Put("<HTML>\n<HEAD>\n<TITLE>");
    file.Put(request.title);
    file.Put("</TITLE>\n<H1><CENTER>");
    file.Put(request.title);
    file.Put("</CENTER></H1>\n</HEAD>\n<BODY>\n");
  }
  PageWriter page(file, grouping);
  WriteResults(request, grouping, filter, html, file, page);
  page.CloseLists();
  if (html) {
    file.Put("<HR>");
    file.Put(platform::ProfileSnapshot(request.projectPath).Get(kReportHref));
    file.Put("</BODY>\n</HTML>\n");
  }
  file.Close();
  return !file.Failed();
}
