#include "platform/message_box.h"

#include <QMessageBox>

#include "platform/application.h"

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void ShowMessage(QWidget* owner, const std::string& text, MessageIcon icon) {
  QMessageBox box(QtIcon(icon), QString::fromStdString(ApplicationName()),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  // Paths may hold anything, "<" included; never read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
