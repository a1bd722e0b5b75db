#include "app/vellora_app.h"

#include <exception>
#include <iostream>

#include "app/application_icon.h"
#include "app/vellora_dlg.h"

bool CVelloraApp::InitInstance() {
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vellora"));
  QApplication::setWindowIcon(ApplicationIcon());
  CVelloraDlg dialog;
  try {
    dialog.CloseOnStopSignals();
  } catch (const std::exception& error) {
    // Rare (no pipe to be had); the window works all the same, and a stop
    // signal ends the program as it would any other.
    std::cerr << "vellora: stop signals are not watched: " << error.what() << '\n';
  }
  dialog.DoModal();
  return false;
}
