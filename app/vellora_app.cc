#include "app/vellora_app.h"

#include "app/application_icon.h"
#include "app/vellora_dlg.h"

bool CVelloraApp::InitInstance() {
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vellora"));
  QApplication::setWindowIcon(ApplicationIcon());
  CVelloraDlg dialog;
  dialog.DoModal();
  return false;
}
