#include "app/vellora_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "app/about_dlg.h"
#include "app/application_icon.h"
#include "app/folder_tree_view.h"
#include "app/main_window_template.h"
#include "app/report_texts.h"
#include "batch/folder_paths.h"
#include "batch/output_folders.h"
#include "batch/pngcrush_command.h"
#include "platform/message_box.h"
#include "platform/processor_count.h"
#include "platform/program_location.h"
#include "platform/template_controls.h"
#include "platform/window_thread.h"

namespace {

constexpr int kProgressTimerId = 1;
constexpr int kProgressIntervalMs = 200;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Keeps the wait cursor up while the window is busy on its own thread.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CVelloraDlg::CVelloraDlg()
    : TemplateDialog(MainWindowTemplate(), nullptr),
      m_icon(ApplicationIcon()),
      m_optionsDlg(this, &m_settings),
      m_runObserver(this, *this) {
  OnClicked(kAddDirectoryButtonId, [this] { OnAddDirectory(); });
  OnClicked(kConvertButtonId, [this] { OnConvert(); });
  OnClicked(kOptionsButtonId, [this] { OnOptions(); });
}

CVelloraDlg::~CVelloraDlg() {
  // Only reached with a run still going when the window was never closed;
  // the run thread never waits for the window, so joining here cannot hang.
  if (m_run) m_run->RequestStop();
  if (m_runThread.joinable()) m_runThread.join();
}

void CVelloraDlg::DoDataExchange() {
  if (m_folderTree) return;
  m_folderTree = ControlAs<QTreeWidget>(kFolderTreeId);
  m_addDirectoryButton = ControlAs<QPushButton>(kAddDirectoryButtonId);
  m_convertButton = ControlAs<QPushButton>(kConvertButtonId);
  m_customOutputCheck = ControlAs<QCheckBox>(kCustomOutputCheckId);
  m_progressBar = ControlAs<ProgressControl>(kProgressBarId);
  m_processedLabel = ControlAs<QLabel>(kProcessedLabelId);
  m_statusLabel = ControlAs<QLabel>(kStatusLabelId);

  // Desktops on Linux have no window menu a program may add to, so the
  // About box is where users look for it: the window's context menu, and F1.
  auto* about = new QAction(Text(kAboutItemText), this);
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  connect(about, &QAction::triggered, this, [this] { OnAbout(); });
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool CVelloraDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  DoDataExchange();
  setWindowIcon(m_icon);
  m_imageCount = 0;
  m_settings.numberOfThreads = ProcessorCount();
  m_pngcrushPath = LocatePngcrush(ProgramFolder());
  m_optionsDlg.LoadSettingsFile("defaults.ini");
  return true;
}

void CVelloraDlg::OnAddDirectory() {
  FolderDialog dialog(m_folderPicker);
  dialog.SetTitle("Select Folder");
  if (dialog.DoModal(this) != kIdOk) return;

  m_addDirectoryButton->setEnabled(false);
  m_sourceFolder = dialog.GetPath();
  m_outputFolder = DefaultOutputFolder(m_sourceFolder);
  {
    WaitCursor busy;
    m_scan = ScanFolderTree(m_sourceFolder);
  }
  m_imageCount += m_scan.imageCount;
  ShowFolderTree(*m_folderTree, m_scan.root);
  if (auto report = ScanReportText(m_scan.skippedFolders)) {
    ShowMessage(this, *report, MessageIcon::Warning);
  }
}

void CVelloraDlg::OnConvert() {
  // Nothing to convert yet, or the last run is still winding down.
  if (m_sourceFolder.empty() || m_run) return;
  if (m_customOutputCheck->isChecked()) {
    FolderDialog dialog(m_folderPicker);
    dialog.SetTitle("Select output folder");
    if (dialog.DoModal(this) != kIdOk) return;
    m_outputFolder = dialog.GetPath();
  }
  if (auto refusal = CheckOutputRoot(m_sourceFolder, m_outputFolder, m_scan.root)) {
    ShowMessage(this, *refusal, MessageIcon::Warning);
    m_outputFolder = DefaultOutputFolder(m_sourceFolder);
    return;
  }
  StartRun();
}

void CVelloraDlg::StartRun() {
  // Looked for again: the user may have put it in place since the start.
  m_pngcrushPath = LocatePngcrush(ProgramFolder());
  // The run takes its own copy of the settings, so "Options" during the run
  // changes the next run only.
  RunRequest request{m_sourceFolder, m_outputFolder, m_pngcrushPath, m_settings, m_imageCount};
  m_run = std::make_unique<ConversionRun>(m_scan.root, std::move(request), m_runObserver);
  ConversionRun* run = m_run.get();
  m_runThread = std::thread([this, run] {
    std::string failure;
    try {
      run->RunConversion();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown error";
    }
    PostToWindowThread(this, [this, failure] { OnRunThreadEnded(failure); });
  });
}

void CVelloraDlg::OnRunThreadEnded(const std::string& failure) {
  if (m_runThread.joinable()) m_runThread.join();
  if (!failure.empty()) {
    ShowRunIdle();
    if (!m_closing) {
      ShowMessage(this, "The conversion stopped on an unexpected error: " + failure,
                  MessageIcon::Warning);
    }
  }
  m_run.reset();
  if (m_closingWait) m_closingWait->Finish();
}

void CVelloraDlg::OnOptions() { m_optionsDlg.DoModal(); }

void CVelloraDlg::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CVelloraDlg::OnOK() { Close(kIdOk); }

void CVelloraDlg::OnCancel() { Close(kIdCancel); }

void CVelloraDlg::Close(int result) {
  if (m_closing) return;  // already waiting for the run to stop
  StopRunAndWait();
  EndDialog(result);
}

void CVelloraDlg::StopRunAndWait() {
  if (!m_run) return;
  m_closing = true;
  m_run->RequestStop();
  m_statusLabel->setText(QStringLiteral("Stopping: finishing the pages in progress..."));
  WaitCursor busy;
  ServedWait wait;
  m_closingWait = &wait;
  wait.Wait();
  m_closingWait = nullptr;
}

void CVelloraDlg::OnTimer(int) {
  if (!m_run) return;
  const ProgressView view = m_run->Progress();
  m_progressBar->SetPos(view.barPosition);
  m_processedLabel->setText(Text(view.label));
}

void CVelloraDlg::OnProgressRange(int range) { m_progressBar->SetRange(0, range); }

void CVelloraDlg::OnMessage(const std::string& text) {
  if (!m_closing) ShowMessage(this, text, MessageIcon::Warning);
}

void CVelloraDlg::OnRunStarted() {
  m_convertButton->setEnabled(false);
  SetTimer(kProgressTimerId, kProgressIntervalMs);
}

void CVelloraDlg::OnStatusText(const std::string& text) {
  if (!m_closing) m_statusLabel->setText(Text(text));
}

void CVelloraDlg::OnProblem(const RunProblem&) {
  // Told all at once when the run is over.
}

void CVelloraDlg::OnRunFinished(const RunSummary& summary) {
  ShowRunIdle();
  if (m_closing) return;
  if (auto report = RunReportText(summary)) ShowMessage(this, *report, MessageIcon::Warning);
}

void CVelloraDlg::ShowRunIdle() {
  m_convertButton->setEnabled(true);
  KillTimer(kProgressTimerId);
  OnTimer(kProgressTimerId);
}
