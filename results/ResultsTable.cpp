// Opening, creating, repairing and closing the project's results table.
#include "results/ResultsTable.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Utf8.h"
#include "results/ResultsSchema.h"
#include "results/StoredText.h"
#include "xbase/ErrorReport.h"

namespace results {

namespace {

// While set, engine failures are not shown: the table object shows one message of its
// own for a failure it recovers from.
bool g_quietEngine = false;
long g_engineErrors = 0;

class QuietEngine {
 public:
  QuietEngine() : m_was(g_quietEngine) { g_quietEngine = true; }
  ~QuietEngine() { g_quietEngine = m_was; }

 private:
  bool m_was;
};

void ShowNoOwner(const std::string& text, const std::string& caption) {
  platform::ShowMessage(text, caption, platform::Buttons::kOk, platform::Owner::kNone);
}

void ShowIndexRebuilt(const xbase::Table& table) {
  ShowNoOwner("The index of the results table " + table.DbfPath() +
                  " was missing or damaged and has been rebuilt.  No result was lost.",
              "Notice");
}

}  // namespace

void InitEngine() {
  xbase::SetErrorReporter([](const xbase::Status& status) {
    if (g_quietEngine) return;
    ++g_engineErrors;
    ShowNoOwner(status.message(), "xBase Error " + std::to_string(status.code()));
  });
}

long EngineErrorsReported() { return g_engineErrors; }

std::string ResultsTablePath(const std::string& dataDir, const std::string& projectPath) {
  std::string name = platform::FileNamePart(projectPath);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string shortName;
  for (char c : name)
    if (c != ' ') shortName += c;
  shortName = platform::CutUtf8(shortName, 8);
  return platform::JoinPath(dataDir, shortName);
}

ResultsTable::ResultsTable(const std::string& dataDir, const std::string& projectPath)
    : m_szPath(ResultsTablePath(dataDir, projectPath)) {
  std::optional<std::string> existing = platform::FindFileIgnoringCase(m_szPath + ".DBF");
  if (!existing) {
    xbase::Status status;
    {
      QuietEngine quiet;
      status = xbase::Table::Create(m_szPath, ResultsFields(), ResultsTags(), &m_pData);
    }
    if (!status.ok() || !m_pData) {
      m_pData.reset();
      // Another copy of the program, opening the same new project, made it first (the
      // engine creates under a lock of the folder): the table it made is opened.
      existing = platform::FindFileIgnoringCase(m_szPath + ".DBF");
      if (!existing) {
        (void)xbase::Reported(status);
        ShowNoOwner("Not A Valid Database", "Error #" + std::to_string(status.code()));
        return;
      }
    }
  }
  if (!m_pData) {
    // Open the file as it is spelled on disk.
    OpenExisting(existing->substr(0, existing->size() - 4));
    if (!m_pData) {
      ShowNoOwner("Not A Valid Database", "Error");
      return;
    }
  }
  std::string missing;
  if (!BindFields(&missing)) {
    ShowNoOwner("The results table " + m_pData->DbfPath() + " has no field " + missing +
                    ".  It is left as it is and not used.",
                "Error");
    m_pData.reset();
    ShowNoOwner("Not A Valid Database", "Error");
    return;
  }
  Bind();
}

void ResultsTable::OpenExisting(const std::string& base) {
  xbase::Status status;
  {
    QuietEngine quiet;
    status = xbase::Table::Open(base, &m_pData);
    if (!status.ok() && (status.code() == xbase::kErrOpen || status.code() == xbase::kErrRead)) {
      // The table may be sound and only its index missing or damaged: open the table
      // alone; Bind rebuilds the tags.
      if (!xbase::Table::OpenWithoutIndex(base, &m_pData).ok()) m_pData.reset();
    }
  }
  if (!m_pData) (void)xbase::Reported(status);
  if (!status.ok()) return;
  FindReadOnly();
  if (!m_szReadOnly.empty())
    ShowNoOwner(m_szReadOnly, "Warning");
  else if (!m_pData->RepairMessage().empty())
    // The engine rebuilt an index that a program ended in the middle of changing.
    ShowIndexRebuilt(*m_pData);
}

void ResultsTable::FindReadOnly() {
  const xbase::Status status = m_pData->Writable();
  if (status.ok()) return;
  m_szReadOnly = m_pData->RepairMessage().empty() ? status.message() : m_pData->RepairMessage();
}

ResultsTable::~ResultsTable() { Close(); }

bool ResultsTable::BindFields(std::string* missing) {
  const std::vector<xbase::FieldDef> schema = ResultsFields();
  for (int i = 0; i < kFieldCount; ++i) {
    m_fields[i] = m_pData->GetField(schema[i].name);
    if (!m_fields[i].valid()) {
      *missing = schema[i].name;
      return false;
    }
  }
  return true;
}

// Binds the seven tags, rebuilding the index first when one is missing or has another
// expression than the program's.
void ResultsTable::Bind() {
  const std::vector<xbase::TagDef> tags = ResultsTags();
  bool complete = true;
  for (const xbase::TagDef& def : tags) {
    xbase::Tag* tag = m_pData->FindTag(def.name);
    if (!tag || tag->Expression() != def.expression || !tag->Filter().empty() || tag->IsUnique() ||
        tag->IsDescending())
      complete = false;
  }
  if (!complete) RebuildIndex();
  for (int i = 0; i < kTagCount; ++i) {
    m_tags[i] = m_pData->FindTag(tags[i].name);
    if (!m_tags[i]) {
      // The index could not be rebuilt: the table is left as it is and not used.
      Close();
      ShowNoOwner("Not A Valid Database", "Error");
      return;
    }
  }
}

void ResultsTable::RebuildIndex() {
  std::vector<xbase::TagDef> tags = ResultsTags();
  // Tags of another program's own are kept beside the program's seven.
  for (xbase::Tag* tag : m_pData->Tags()) {
    const bool ours = std::any_of(tags.begin(), tags.begin() + kTagCount, [&](const xbase::TagDef& def) {
      return platform::EqualsIgnoringCase(tag->Name(), def.name);
    });
    if (!ours)
      tags.push_back({tag->Name(), tag->Expression(), tag->Filter(), tag->IsUnique(), tag->IsDescending()});
  }
  xbase::Status status;
  {
    QuietEngine quiet;
    status = m_pData->CreateIndex(tags);
  }
  if (status.ok()) {
    ShowIndexRebuilt(*m_pData);
  } else if (status.code() == xbase::kErrLocked) {
    // The other program still changes the index file a rebuild would replace.
    ShowNoOwner("The index of the results table " + m_pData->DbfPath() +
                    " is missing or damaged, and it cannot be rebuilt while another program uses the "
                    "table.  Close the other program and open the project again.",
                "Error");
  } else {
    (void)xbase::Reported(status);
  }
}

bool ResultsTable::GoTo(uint32_t recno) {
  if (!m_pData || recno == 0 || recno > m_pData->RecCount()) return false;
  return m_pData->Go(recno).ok() && !m_pData->Eof();
}

ResultsTable::Place ResultsTable::Mark() const {
  if (!m_pData) return {};
  return {m_pData->SelectedTag(), m_pData->RecNo(), m_packs};
}

bool ResultsTable::ReturnTo(const Place& place) {
  if (!m_pData || place.packs != m_packs) return false;
  if (m_pData->RecNo() == place.recno && m_pData->SelectedTag() == place.tag) return true;
  return place.recno >= 1 && place.recno <= m_pData->RecCount() && m_pData->SelectTag(place.tag).ok() &&
         m_pData->Go(place.recno).ok();
}

bool ResultsTable::HasSubject(const std::string& subject) {
  xbase::Tag* tag = m_tags[kAllTag];
  if (!m_pData || !tag) return m_pData != nullptr;
  xbase::SeekResult found;
  // The subject padded to its width: the key prefix of exactly this subject's records.
  return m_pData->SelectTag(tag).ok() && m_pData->Seek(PaddedText(subject, Width(kSubject)), &found).ok() &&
         found == xbase::SeekResult::kFound;
}

xbase::Status ResultsTable::Pack() {
  if (!m_pData) return xbase::Status::IoError(xbase::kErrOpen, "The results table is not open.");
  ++m_packs;
  return m_pData->Pack();
}

void ResultsTable::Close() {
  if (!m_pData) return;
  (void)m_pData->Close();
  m_pData.reset();
  for (xbase::Tag*& tag : m_tags) tag = nullptr;
  for (xbase::Field& field : m_fields) field = xbase::Field();
}

}  // namespace results
