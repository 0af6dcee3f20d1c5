// Printing a pane's lines.
#include "ui/PanePrinter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/Interaction.h"

namespace ui {

// Prints a list of text lines as numbered pages, from the print dialog down to the painted page.
// PrintWithDialog sets up a printer, lets the user change it in the dialog, and hands the same
// object to PrintLines. That function works out the whole page layout from font metrics before
// drawing, since the footer needs the total number of pages from page one. A return of 0 means
// painting never began, and becomes an error message for the user.
int PrintLines(QPrinter& printer, const QString& heading, const QStringList& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  QFont body(QStringLiteral("Sans Serif"), 10);
  QFont title = body;
  title.setBold(true);
  title.setPointSize(12);
  painter.setFont(body);
  // Measured for the printer, because the painter draws in the printer's units; screen metrics
  // would make the lines overlap at a high resolution.
  const QFontMetrics bodyMetrics(body, &printer);
  const QFontMetrics titleMetrics(title, &printer);
  const QRect page = painter.viewport();
  const int lineHeight = bodyMetrics.lineSpacing();
  const int top = titleMetrics.lineSpacing() + lineHeight;  // the heading, its rule and a gap
  const int bottom = page.height() - 2 * lineHeight;        // the page number below
  // At least one line per page, so a very short page can't cause a division by zero below.
  const int perPage = std::max(1, (bottom - top) / lineHeight);
  // Rounds up: with 60 lines per page, 121 lines give (121 + 59) / 60 = 3 pages. An empty list
  // still prints one page.
  const int pages = std::max<int>(1, static_cast<int>((lines.size() + perPage - 1) / perPage));

  for (int p = 0; p < pages; ++p) {
    // The painter already starts on the first page, so a new one is asked for only from the second
    // on.
    if (p > 0) printer.newPage();
    painter.setFont(title);
    painter.drawText(QRect(0, 0, page.width(), titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                     heading);
    const int rule = titleMetrics.lineSpacing() + lineHeight / 4;
    painter.drawLine(0, rule, page.width(), rule);
    painter.setFont(body);
    const int first = p * perPage;
    const int last = std::min<int>(static_cast<int>(lines.size()), first + perPage);
    int y = top;
    for (int i = first; i < last; ++i, y += lineHeight)
      painter.drawText(QRect(0, y, page.width(), lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignCenter,
                     QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
  }
  painter.end();
  return pages;
}

bool PrintWithDialog(QWidget* parent, const QString& heading, const QStringList& lines,
                     const QString& pdfFile) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(heading);
  // Set before the dialog is built on this printer, so the dialog starts from the file.
  if (QPrinterInfo::availablePrinters().isEmpty() && !pdfFile.isEmpty()) printer.setOutputFileName(pdfFile);
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  dialog.setWindowTitle(QStringLiteral("Print"));
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (PrintLines(printer, heading, lines) == 0) {
    platform::ShowMessage("The pane could not be printed: the printer did not start.", "Print Error");
    return false;
  }
  return true;
}

}  // namespace ui
