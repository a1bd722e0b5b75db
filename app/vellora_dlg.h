#ifndef VELLORA_APP_VELLORA_DLG_H
#define VELLORA_APP_VELLORA_DLG_H

#include <memory>
#include <optional>
#include <string>

#include <QIcon>
#include <QPointer>

#include "app/more_options_dlg.h"
#include "app/options_dlg.h"
#include "app/preview_dlg.h"
#include "app/window_thread_observer.h"
#include "batch/background_run.h"
#include "batch/scan_folder_tree.h"
#include "platform/folder_dialog.h"
#include "platform/folder_opener.h"
#include "platform/template_dialog.h"
#include "settings/conversion_settings.h"

class ProgressControl;
class QCheckBox;
class QLabel;
class QPoint;
class QPushButton;
class QTreeWidget;
class ServedWait;
class WindowStopSignals;

// The main window: the one window the user works in. It owns everything the
// program shares: the settings, the two options dialogs, the preview, the
// scanned folder tree, the folders chosen, and the conversion run while one
// goes on. "Add directory" (or a folder or comic archive dropped onto the
// window) scans a source once per program start, "Convert" runs the checked
// folders on a thread of its own while the window stays live, "Options" and
// "More options..." edit the settings for the next run, "Preview first page"
// on a tree item shows what they make of its first page, "Exit" closes.
//
// Closing during a run stops the run after the pages being converted and
// waits for it, serving it meanwhile; nothing of the run outlives the window.
// With CloseOnStopSignals, SIGTERM and SIGHUP close the window the same way,
// and a second one ends the program at once.
class CVelloraDlg : public TemplateDialog, private RunObserver {
 public:
  CVelloraDlg();
  ~CVelloraDlg() override;

  // How "Add directory" and a custom output folder are chosen; the system's
  // folder dialog unless replaced, as tests do.
  void SetFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }
  // How "Open folder" in the end message shows the books; the desktop's
  // file manager unless replaced, as tests do. An opener that fails is told.
  void SetFolderOpener(FolderOpener opener) { m_folderOpener = std::move(opener); }

  // Watches SIGTERM and SIGHUP for as long as the window lives (one window
  // of the process at a time).
  void CloseOnStopSignals();

  // What the window holds, for those who look on.
  const std::string& SourceFolder() const { return m_sourceFolder; }
  const std::string& OutputFolder() const { return m_outputFolder; }
  int ImageCount() const { return m_imageCount; }
  const ConversionSettings& Settings() const { return m_settings; }
  OptionsDlg& OptionsDialog() { return m_optionsDlg; }
  MoreOptionsDlg& MoreOptionsDialog() { return m_moreOptionsDlg; }
  PreviewDlg& PreviewDialog() { return m_previewDlg; }
  bool RunActive() const { return m_run != nullptr; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int timerId) override;

 private:
  void DoDataExchange();
  void OnAddDirectory();
  bool TakesDroppedPath(const std::string& path) const;
  void AddSource(const std::string& path);
  void OnConvert();
  void OnOptions();
  void OnMoreOptions();
  void OnSettingsApplied();
  void OnAbout();
  void OnTreeContextMenu(const QPoint& position);
  void StartRun();
  void OnRunThreadEnded(const std::string& failure);
  void StopRunAndWait();
  void Close(int result);
  void OnStopSignal(int count);
  [[noreturn]] void QuitAtOnce();

  // The run's calls, on the window's thread.
  void OnProgressRange(int range) override;
  void OnMessage(const std::string& text) override;
  void OnRunStarted() override;
  void OnStatusText(const std::string& text) override;
  void OnProblem(const RunProblem& problem) override;
  void OnRunFinished(const RunSummary& summary) override;
  void ShowRunIdle();
  // "All image types" changes what counts as a page: the tree and its count
  // are scanned anew, as soon as no run reads them.
  void RescanIfImageTypesChanged();
  // "Open folder": a desktop without a file manager is told so.
  void OpenFolder(const std::string& folder);

  QIcon m_icon;
  QTreeWidget* m_folderTree = nullptr;
  std::string m_sourceFolder;
  std::string m_outputFolder;
  QPushButton* m_addDirectoryButton = nullptr;
  QPushButton* m_convertButton = nullptr;
  QCheckBox* m_customOutputCheck = nullptr;
  ConversionSettings m_settings;
  OptionsDlg m_optionsDlg;
  MoreOptionsDlg m_moreOptionsDlg;
  PreviewDlg m_previewDlg;
  // The folders the tree control shows; its items point into it.
  FolderScan m_scan;
  // What the scan took for pages: every readable image type, or not.
  bool m_scanAllImageTypes = false;
  int m_imageCount = 0;
  ProgressControl* m_progressBar = nullptr;
  // Where the focus went when a run disabled Convert, which had it.
  QPointer<QWidget> m_focusLeftByConvert;
  QLabel* m_processedLabel = nullptr;
  QLabel* m_statusLabel = nullptr;

  FolderPicker m_folderPicker = SystemFolderPicker();
  FolderOpener m_folderOpener = SystemFolderOpener();
  // The last clean run's books line, shown without holding up the window.
  QPointer<QWidget> m_notice;
  WindowThreadObserver m_runObserver;
  // A run lives from "Convert" until its thread has ended.
  std::unique_ptr<BackgroundRun> m_run;
  bool m_closing = false;
  // A stop signal closes without a word; the user's own close may need one.
  bool m_quietClose = false;
  // How the run the window stopped on closing ended.
  std::optional<RunSummary> m_closingSummary;
  ServedWait* m_closingWait = nullptr;
  std::unique_ptr<WindowStopSignals> m_stopSignals;
};

#endif
