#include "platform/folder_dialog.h"

#include <QFile>
#include <QFileDialog>

#include "platform/dialog_template.h"

FolderPicker SystemFolderPicker() {
  return [](QWidget* owner, const std::string& title) -> std::optional<std::string> {
    const QString folder = QFileDialog::getExistingDirectory(
        owner, QString::fromStdString(title), QString(), QFileDialog::ShowDirsOnly);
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
