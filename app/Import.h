// File > Import: the links of an HTML file on disk recorded as results of the selected
// subject under its search "Import".
#pragma once

class CIsDoc;

void ImportLinks(CIsDoc& doc);
