// The Add/Edit URL dialog: shows one result (subject, search, title, address, the three
// times, status, Monitor and Viewed) and hands back what the user left in the controls.
// The rules over the values (cut lengths, which status wins) belong to the logic.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Add/Edit URL", objectName "URLEDIT", with the controls of
// results/ResultEditFields.h: texts 1004 (subject), 1003 (search), 1009, 1010, 1015 (the
// times); edit boxes 1005 (title), 1006 (URL); radio buttons 1011 "&New", 1013
// "&Modified", 1012 "&Old", 1014 "&Rejected"; check boxes 1008 "Moni&tor", 1016
// "&Viewed"; buttons 1 "OK" (default), 2 "Cancel", 1025 "&Help".
class ResultEditDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResultEditDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "URLEDIT": shows the dialog modally. OK stores the
// controls into request and returns kAnswerOk; Cancel, Escape or closing the window
// returns kAnswerCancel and leaves request as it came.
int RunResultEditDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
