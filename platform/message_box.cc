#include "platform/message_box.h"

#include <QMessageBox>

#include "platform/application.h"

void ShowMessage(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(ApplicationName()),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  // Paths may hold anything, "<" included; never read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
