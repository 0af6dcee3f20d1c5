// The records that hold one code, walked through the tag over its field.
#include "results/CodeWalk.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "results/StoredText.h"
#include "xbase/Ascii.h"

namespace results {

xbase::Tag* TagOverField(ResultsTable& table, ResultField field) {
  ResultTag which;
  switch (field) {
    case kStat:
      which = kStatTag;
      break;
    case kViewed:
      which = kVwdTag;
      break;
    case kType:
      which = kTypeTag;
      break;
    default:
      return nullptr;
  }
  xbase::Tag* tag = table.TagOf(which);
  if (!tag || !tag->Filter().empty() || tag->IsDescending() || tag->KeyLength() != table.Width(field) ||
      !xbase::EqualsIgnoringCase(tag->Expression(), table.FieldOf(field).def().name))
    return nullptr;
  return tag;
}

CodeWalk::CodeWalk(ResultsTable& table, ResultField field, char code)
    : m_table(table),
      m_data(*table.Data()),
      m_tag(TagOverField(table, field)),
      m_field(field),
      m_code(code) {}

bool CodeWalk::Resume(xbase::Status* status) {
  *status = m_data.SelectTag(m_tag);
  if (!status->ok()) return false;
  if (!m_tag) {
    if (m_last >= m_data.RecCount()) return false;
    *status = m_data.Go(m_last + 1);
    return status->ok() && !m_data.Eof();
  }
  if (m_last != 0 && m_table.GoTo(m_last) && Holds()) {
    if (!Next(status)) return false;
  } else {
    // The first round, or a command run meanwhile took the record visited last out of the
    // code.
    xbase::SeekResult found;
    *status = m_data.Seek(std::string(1, m_code), &found);
    if (!status->ok() || found != xbase::SeekResult::kFound) return false;
  }
  // Past the records visited before (one set to the code again meanwhile among them).
  while (m_data.RecNo() <= m_last)
    if (!Next(status)) return false;
  return true;
}

bool CodeWalk::Pending(std::vector<uint32_t>* records, xbase::Status* status) {
  records->clear();
  *status = xbase::Status::Ok();
  if (!m_tag) return false;
  // The tag's key is the field: the code's entries lie from the code up to the next byte.
  const std::string from(1, m_code);
  *status = m_data.KeyRecords(m_tag, from, KeysAfter(from), records);
  if (!status->ok()) return false;
  // Past the records visited before (one set to the code again meanwhile among them).
  records->erase(std::remove_if(records->begin(), records->end(), [&](uint32_t r) { return r <= m_last; }),
                 records->end());
  return true;
}

bool CodeWalk::Holds() {
  return !m_data.Eof() && TrimmedView(m_table.FieldOf(m_field).Raw()) == std::string_view(&m_code, 1);
}

bool CodeWalk::Next(xbase::Status* status) {
  bool atEnd = false;
  *status = m_data.Skip(1, &atEnd);
  return status->ok() && !atEnd && (!m_tag || Holds());
}

}  // namespace results
