#include "platform/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/application.h"

namespace {

QMessageBox* MakeBox(QWidget* owner, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(ApplicationName()),
                              QString::fromStdString(text), QMessageBox::Ok, owner);
  // Paths may hold anything, "<" included; never read them as markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

void AddAction(QMessageBox& box, MessageAction action) {
  QPushButton* button =
      box.addButton(QString::fromStdString(action.text), QMessageBox::ActionRole);
  // With a second button the box finds no button of its own for Esc and the
  // close box, and ignores both.
  box.setEscapeButton(QMessageBox::Ok);
  QObject::connect(button, &QPushButton::clicked, &box, [run = std::move(action.run)] {
    if (run) run();
  });
}

}  // namespace

void ShowMessage(QWidget* owner, const std::string& text) {
  QMessageBox* box = MakeBox(owner, text);
  box->exec();
  delete box;
}

void ShowMessage(QWidget* owner, const std::string& text, MessageAction action) {
  QMessageBox* box = MakeBox(owner, text);
  AddAction(*box, std::move(action));
  box->setDefaultButton(QMessageBox::Ok);
  box->exec();
  delete box;
}

QWidget* ShowNotice(QWidget* owner, const std::string& text, MessageAction action) {
  QMessageBox* box = MakeBox(owner, text);
  AddAction(*box, std::move(action));
  box->setDefaultButton(QMessageBox::Ok);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  return box;
}
