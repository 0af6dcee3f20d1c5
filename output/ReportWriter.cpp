// The report writer.
#include "output/ReportWriter.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "output/HomePage.h"
#include "output/ReportLayout.h"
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
  PageWriter(platform::FileReplacement& file, const ReportGrouping& grouping)
      : m_file(file), m_grouping(grouping) {}

  void Headings(std::string_view subject, std::string_view status) {
    AdjustDepth();
    if (m_grouping.primarySubject) {
      if (subject != m_lastSubject) {
        m_lastSubject = subject;
        m_lastStatus.clear();
        SetDepth(0);
        Heading("H2", EscapeReportTitle(results::TrimmedView(subject)));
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
        Heading("H3", EscapeReportTitle(results::TrimmedView(subject)));
        SetDepth(2);
      }
    }
    AdjustDepth();
  }

  void Item(std::string_view title, std::string_view address) {
    const bool item = m_wanted > 0;
    if (item) m_file.Write("<LI>");
    m_file.Write("<A HREF=");
    m_file.Write(EscapeReportAddress(address));
    m_file.Write(">");
    m_file.Write(EscapeReportTitle(title));
    m_file.Write("</A>");
    m_file.Write(item ? "</LI>" : "<BR>");
    m_file.Write("\n");
  }

  void CloseLists() { SetDepth(0); }

 private:
  void SetDepth(int depth) {
    m_wanted = depth;
    AdjustDepth();
  }
  void AdjustDepth() {
    for (; m_written < m_wanted; ++m_written) m_file.Write("<UL>");
    for (; m_written > m_wanted; --m_written) m_file.Write("</UL>");
  }
  void Heading(const char* tag, std::string_view text) {
    m_file.Write("<");
    m_file.Write(tag);
    m_file.Write(">");
    m_file.Write(text);
    m_file.Write("</");
    m_file.Write(tag);
    m_file.Write(">");
  }

  platform::FileReplacement& m_file;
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
                  const results::FilterSettings& filter, bool html, platform::FileReplacement& file,
                  PageWriter& page) {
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
        file.Write(address);
        file.Write("\r\n");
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
  if (html) {
    const std::string title = EscapeReportTitle(request.title);
    file.Write("<HTML>\n<HEAD>\n<TITLE>");
    file.Write(title);
    file.Write("</TITLE>\n<H1><CENTER>");
    file.Write(title);
    file.Write("</CENTER></H1>\n</HEAD>\n<BODY>\n");
  }
  PageWriter page(file, grouping);
  WriteResults(request, grouping, filter, html, file, page);
  page.CloseLists();
  if (html) {
    file.Write("<HR>");
    file.Write(platform::ProfileSnapshot(request.projectPath).Get(kReportHref));
    file.Write("</BODY>\n</HTML>\n");
  }
  if (file.Commit()) return true;
  if (request.showFailures)
    platform::ShowMessage("Couldn't write " + request.outputPath + "\n" + file.Error(), "Error");
  if (error) *error = "Couldn't write " + request.outputPath + ": " + file.Error();
  return false;
}
