#ifndef VELLORA_PLATFORM_FOLDER_DIALOG_H
#define VELLORA_PLATFORM_FOLDER_DIALOG_H

#include <functional>
#include <optional>
#include <string>

class QWidget;

// How a folder is chosen: given the owner window and the dialog's title,
// the chosen folder's full path, or nothing when the user cancelled. The
// system's folder dialog by default; a test hands in its own answer.
using FolderPicker =
    std::function<std::optional<std::string>(QWidget* owner, const std::string& title)>;

FolderPicker SystemFolderPicker();

// The folder-selection dialog: given a title, shown modally, then asked for
// the chosen folder. Paths are the file system's bytes.
class FolderDialog {
 public:
  explicit FolderDialog(FolderPicker picker = SystemFolderPicker());

  void SetTitle(std::string title) { m_title = std::move(title); }
  // kIdOk when the user confirmed a folder, kIdCancel otherwise.
  int DoModal(QWidget* owner = nullptr);
  // The chosen folder's full path, after kIdOk.
  const std::string& GetPath() const { return m_path; }

 private:
  FolderPicker m_picker;
  std::string m_title;
  std::string m_path;
};

#endif
