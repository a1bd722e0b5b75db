#ifndef VELLORA_APP_ABOUT_DLG_H
#define VELLORA_APP_ABOUT_DLG_H

#include "platform/template_dialog.h"

// The About box: the icon, the program's name and version, and "OK".
class CAboutDlg : public TemplateDialog {
 public:
  explicit CAboutDlg(QWidget* parent);
};

// The text of the window's item that opens the About box.
inline constexpr const char kAboutItemText[] = "&About Vellora...";

#endif
