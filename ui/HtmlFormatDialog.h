// The Write HTML Format dialog's form: the sort, include and exclude boxes of a report's
// layout and the order buttons. Its rules live with its values (output/HtmlFormat.h).
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Write HTML Format", objectName "HTMLFORMAT", with the controls of
// output/HtmlFormat.h.
class HtmlFormatDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HtmlFormatDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "HTMLFORMAT": OK stores the controls into request and
// returns kAnswerOk; Cancel, Escape or closing it returns kAnswerCancel.
int RunHtmlFormatDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
