#ifndef VELLORA_PLATFORM_FOLDER_DIALOG_H
#define VELLORA_PLATFORM_FOLDER_DIALOG_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QRect;
class QWidget;

// How a folder is chosen: given the owner window and the dialog's title,
// the chosen folder's full path, or nothing when the user cancelled. The
// system's folder dialog by default; a test hands in its own answer.
using FolderPicker =
    std::function<std::optional<std::string>(QWidget* owner, const std::string& title)>;

FolderPicker SystemFolderPicker();

// The system's folder dialog as SystemFolderPicker shows it, not yet shown:
// titled `title`, over `owner`, and no larger than `available` (the free
// part of the owner's screen) takes with its frame, placed wholly inside it.
// A desktop's own dialog, where the desktop gives one, sizes itself.
std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* owner, const std::string& title,
                                              const QRect& available);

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
