// The Add/Edit URL dialog: shows one result (subject, search, title, address, the three
// times, status, Monitor and Viewed) and hands back what the user left in the controls.
// The rules over the values (cut lengths, which status wins) belong to the logic.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {

// Caption "Add/Edit URL", objectName "URLEDIT". Every control is found by its id as
// objectName "id<number>": texts 1004 (subject), 1003 (search), 1009, 1010, 1015 (the
// times); edit boxes 1005 (title), 1006 (URL); radio buttons 1011 "&New", 1013
// "&Modified", 1012 "&Old", 1014 "&Rejected"; check boxes 1008 "Moni&tor", 1016
// "&Viewed"; buttons 1 "OK" (default), 2 "Cancel", 1025 "&Help".
class ResultEditDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResultEditDialog(QWidget* parent = nullptr);

  // Shows the request's values under the control ids of results/ResultDialogs.h. A radio
  // button or check box is checked when its value is "1"; a missing value reads as
  // empty text or unchecked. When no radio value is "1", none is checked.
  void Load(const platform::DialogRequest& request);
  // Writes the two edit texts (UTF-8) and "1" or "0" for every radio button and check
  // box back into the request's values; the read-only texts are left as they were.
  void Store(platform::DialogRequest& request) const;

 private:
  QLabel* m_subject;
  QLabel* m_search;
  QLineEdit* m_title;
  QLineEdit* m_url;
  QLabel* m_firstFound;
  QLabel* m_modified;
  QLabel* m_tagged;
  QRadioButton* m_new;
  QRadioButton* m_modifiedStatus;
  QRadioButton* m_old;
  QRadioButton* m_rejected;
  QCheckBox* m_monitor;
  QCheckBox* m_viewed;
};

// The dialog runner's entry for "URLEDIT": shows the dialog modally. OK stores the
// controls into request and returns kAnswerOk; Cancel, Escape or closing the window
// returns kAnswerCancel and leaves request as it came.
int RunResultEditDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
