// The program's icon, from the program's resources.
#include "ui/ProgramIcon.h"

#include <QtGlobal>

// The resource file is compiled into this static library; a static library's resources
// are registered on first use, so the icon is found from any executable that links it.
static void InitTrawlResources() { Q_INIT_RESOURCE(trawl); }

namespace ui {

QIcon ProgramIcon() {
  static const QIcon icon = [] {
    InitTrawlResources();
    QIcon result;
    for (int size : {16, 32, 48}) {
      result.addFile(QStringLiteral(":/icons/trawl-%1.png").arg(size), QSize(size, size));
    }
    return result;
  }();
  return icon;
}

}  // namespace ui
