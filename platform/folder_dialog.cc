#include "platform/folder_dialog.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "platform/dialog_template.h"
#include "platform/template_screen_fit.h"

namespace {

// The free part of the screen the owner is on, else the main screen's.
QRect AvailableArea(QWidget* owner) {
  QScreen* screen = owner ? owner->window()->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* owner, const std::string& title,
                                              const QRect& available) {
  auto dialog = std::make_unique<QFileDialog>(owner, QString::fromStdString(title));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!available.isValid()) return dialog;
  // Its own size is made for a roomy screen; at a large scale on a small one
  // its Choose and Cancel would lie beyond the screen's edge.
  const QSize space = ClientSpace(available.size());
  dialog->setMinimumSize(dialog->minimumSize().boundedTo(space));
  const QSize size = dialog->sizeHint().boundedTo(space);
  dialog->resize(size);
  // Over its owner as a dialog goes, but wholly on the screen.
  QPoint topLeft = available.center() - QPoint(size.width() / 2, size.height() / 2);
  if (owner) {
    const QRect over = owner->window()->frameGeometry();
    topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
  }
  const int right = available.right() + 1 - size.width() - kFrameAllowanceWidth;
  const int bottom = available.bottom() + 1 - size.height() - kFrameAllowanceHeight;
  topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), right)));
  topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), bottom)));
  dialog->move(topLeft);
  return dialog;
}

FolderPicker SystemFolderPicker() {
  return [](QWidget* owner, const std::string& title) -> std::optional<std::string> {
    const std::unique_ptr<QFileDialog> dialog = MakeFolderDialog(owner, title, AvailableArea(owner));
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QString folder = dialog->selectedFiles().value(0);
    if (folder.isEmpty()) return std::nullopt;
    return QFile::encodeName(folder).toStdString();
  };
}

FolderDialog::FolderDialog(FolderPicker picker) : m_picker(std::move(picker)) {}

int FolderDialog::DoModal(QWidget* owner) {
  std::optional<std::string> chosen = m_picker ? m_picker(owner, m_title) : std::nullopt;
  if (!chosen || chosen->empty()) return kIdCancel;
  m_path = std::move(*chosen);
  return kIdOk;
}
