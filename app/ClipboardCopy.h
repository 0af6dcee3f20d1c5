// Edit > Copy: the addresses of the selected results on the clipboard.
#pragma once

#include <string>

class CIsDoc;

// The clipboard text for the selected lines of the Results pane: each line's result
// address (trailing blanks removed), in pane order, each followed by CR LF. A line whose
// record cannot be read adds nothing.
std::string SelectedResultUrls(CIsDoc& doc);

// Replaces the clipboard's text with SelectedResultUrls. With nothing selected the
// clipboard is left as it was. "Cannot open the Clipboard" when there is no clipboard,
// "Unable to set Clipboard data" when it refused the text (caption "Trawl", OK).
void CopyResultUrls(CIsDoc& doc);
