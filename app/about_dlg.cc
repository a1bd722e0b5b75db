#include "app/about_dlg.h"

#include "app/application_icon.h"

namespace {

DialogTemplate AboutTemplate() {
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.caption = "About Vellora";
  dialog.width = 170;
  dialog.height = 62;
  dialog.controls = {
      {kNoControlId, K::Icon, kLargeIconResource, {14, 14, 21, 20}},
      {kNoControlId, K::Label, "Vellora, Version 1.0", {42, 14, 114, 8}},
      {kIdOk, K::DefaultPushButton, "OK", {113, 41, 50, 14}},
  };
  return dialog;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(AboutTemplate(), parent) {}
