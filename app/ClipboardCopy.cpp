// Copying the addresses of the selected results.
#include "app/ClipboardCopy.h"

#include <vector>

#include "app/CIsDoc.h"
#include "app/ResultsPane.h"
#include "platform/Interaction.h"
#include "results/Recording.h"
#include "results/ResultRecord.h"

namespace {

constexpr const char* kCaption = "Trawl";

}  // namespace

std::string SelectedResultUrls(CIsDoc& doc) {
  std::string text;
  if (!doc.m_pResults) return text;
  const std::vector<int> selected = doc.ResultsPane().List().GetSelItems();
  // Room for every address and its line end, at most 240 bytes each, in one allocation.
  text.reserve(selected.size() * 256);
  results::ResultRecord record;
  for (int line : selected) {
    const uint32_t recno = ResultNumberAt(doc, line);
    if (recno == 0 || results::LoadResult(recno, record, *doc.m_pResults) != 0) continue;
    std::string_view url = record.Url();
    while (!url.empty() && url.back() == ' ') url.remove_suffix(1);
    text += url;
    text += "\r\n";
  }
  return text;
}

void CopyResultUrls(CIsDoc& doc) {
  if (doc.ResultsPane().List().GetSelCount() <= 0) return;
  // Many lines take a moment (a quarter of a second for 10^5): the cursor says so.
  platform::CurrentInteraction().SetWaitCursor(true);
  const std::string text = SelectedResultUrls(doc);
  platform::CurrentInteraction().SetWaitCursor(false);
  switch (platform::CurrentInteraction().SetClipboardText(text)) {
    case platform::ClipboardResult::kSet:
      break;
    case platform::ClipboardResult::kCannotOpen:
      platform::ShowMessage("Cannot open the Clipboard", kCaption);
      break;
    case platform::ClipboardResult::kRefused:
      platform::ShowMessage("Unable to set Clipboard data", kCaption);
      break;
  }
}
