// Printing a pane: its lines under a heading (the pane's name and the project's title),
// with page numbers, on a printer or into a PDF file.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace ui {

// Lays lines out on printer's pages: the heading and a rule at the top of every page,
// the lines below it (a line too wide for the page is cut at the margin), "Page N of M"
// at the foot. Returns the number of pages; 0 when the printer could not be started.
int PrintLines(QPrinter& printer, const QString& heading, const QStringList& lines);

// The standard print dialog over parent, then PrintLines on the chosen printer or file.
// With no printer installed the dialog offers a PDF file, pdfFile. False when the user
// cancelled or printing failed (then the user was told).
bool PrintWithDialog(QWidget* parent, const QString& heading, const QStringList& lines,
                     const QString& pdfFile);

}  // namespace ui
