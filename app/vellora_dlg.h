#ifndef VELLORA_APP_VELLORA_DLG_H
#define VELLORA_APP_VELLORA_DLG_H

#include <memory>
#include <string>
#include <thread>

#include <QIcon>

#include "app/options_dlg.h"
#include "app/window_thread_observer.h"
#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
#include "engine/conversion_settings.h"
#include "platform/folder_dialog.h"
#include "platform/template_dialog.h"

class ProgressControl;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class ServedWait;

// The main window: the one window the user works in. It owns everything the
// program shares: the settings, the options dialog, the scanned folder tree,
// the folders chosen, and the conversion run while one goes on. "Add
// directory" scans a source folder (once per program start), "Convert" runs
// the checked folders on a thread of its own while the window stays live,
// "Options" edits the settings for the next run, "Exit" closes.
//
// Closing during a run stops the run after the pages being converted and
// waits for it, serving it meanwhile; nothing of the run outlives the window.
class CVelloraDlg : public TemplateDialog, private RunObserver {
 public:
  CVelloraDlg();
  ~CVelloraDlg() override;

  // How "Add directory" and a custom output folder are chosen; the system's
  // folder dialog unless replaced, as tests do.
  void SetFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }

  // What the window holds, for those who look on.
  const std::string& SourceFolder() const { return m_sourceFolder; }
  const std::string& OutputFolder() const { return m_outputFolder; }
  int ImageCount() const { return m_imageCount; }
  const ConversionSettings& Settings() const { return m_settings; }
  OptionsDlg& OptionsDialog() { return m_optionsDlg; }
  bool RunActive() const { return m_run != nullptr; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int timerId) override;

 private:
  void DoDataExchange();
  void OnAddDirectory();
  void OnConvert();
  void OnOptions();
  void OnAbout();
  void StartRun();
  void OnRunThreadEnded(const std::string& failure);
  void StopRunAndWait();
  void Close(int result);

  // The run's calls, on the window's thread.
  void OnProgressRange(int range) override;
  void OnMessage(const std::string& text) override;
  void OnRunStarted() override;
  void OnStatusText(const std::string& text) override;
  void OnProblem(const RunProblem& problem) override;
  void OnRunFinished(const RunSummary& summary) override;
  void ShowRunIdle();

  QIcon m_icon;
  QTreeWidget* m_folderTree = nullptr;
  std::string m_sourceFolder;
  std::string m_outputFolder;
  QPushButton* m_addDirectoryButton = nullptr;
  QPushButton* m_convertButton = nullptr;
  QCheckBox* m_customOutputCheck = nullptr;
  ConversionSettings m_settings;
  OptionsDlg m_optionsDlg;
  std::string m_pngcrushPath;
  // The folders the tree control shows; its items point into it.
  FolderScan m_scan;
  int m_imageCount = 0;
  ProgressControl* m_progressBar = nullptr;
  QLabel* m_processedLabel = nullptr;
  QLabel* m_statusLabel = nullptr;

  FolderPicker m_folderPicker = SystemFolderPicker();
  WindowThreadObserver m_runObserver;
  // A run and its thread live from "Convert" until the thread has ended.
  std::unique_ptr<ConversionRun> m_run;
  std::thread m_runThread;
  bool m_closing = false;
  ServedWait* m_closingWait = nullptr;
};

#endif
