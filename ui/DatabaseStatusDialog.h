// The Database Status dialog: the counts of the results table by status, monitoring and
// viewing, each beside its label.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Database Status", objectName "DBSTATUS". The counts stand right-aligned in
// texts with the control ids of results/DatabaseCounts.h (101 Total Records, 112 New, 111
// Modified, 110 Old, 104 Rejects, 105 Valid, 106 Monitored, 109 Non-Monitored, 107
// Viewed, 108 Non-Viewed). Button 1 "Close" (default); Escape closes as well.
class DatabaseStatusDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DatabaseStatusDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "DBSTATUS": shows the counts of the request modally.
// Returns kAnswerOk for Close, kAnswerCancel for Escape or the window's close button.
int RunDatabaseStatusDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
