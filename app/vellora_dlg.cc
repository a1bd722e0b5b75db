#include "app/vellora_dlg.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include "app/about_dlg.h"
#include "app/application_icon.h"
#include "app/folder_tree_view.h"
#include "app/main_window_template.h"
#include "app/report_texts.h"
#include "app/settings_file_messages.h"
#include "batch/folder_paths.h"
#include "batch/output_folders.h"
#include "batch/printable_text.h"
#include "batch/run_request.h"
#include "platform/application.h"
#include "platform/file_drops.h"
#include "platform/message_box.h"
#include "platform/template_controls.h"
#include "platform/template_screen_fit.h"
#include "platform/window_placement.h"
#include "platform/window_stop_signals.h"
#include "platform/window_thread.h"
#include "source/archive_name.h"

namespace {

constexpr int kProgressTimerId = 1;
constexpr int kProgressIntervalMs = 200;
// How long a second stop signal lets the pages in progress finish.
constexpr std::chrono::seconds kQuitGrace{2};
// Modal windows closed before the window itself; more would be a window
// that refuses to close.
constexpr int kMostModalWindows = 16;

inline constexpr const char kMoreOptionsItemText[] = "More options...";

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The rescan after "All image types" changed: the folders the user unticked
// stay unticked where they are still there.
void CopyCheckStates(const FolderItem& from, FolderItem& to) {
  to.SetChecked(from.IsChecked());
  for (FolderItem& child : to.Children()) {
    for (const FolderItem& before : from.Children()) {
      if (before.Name() == child.Name() && before.IsBookFile() == child.IsBookFile()) {
        CopyCheckStates(before, child);
        break;
      }
    }
  }
}

// Keeps the wait cursor up while the window is busy on its own thread.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Closes the menus and the modal windows open over `window`, the newest
// first, as their Esc would.
void CloseWindowsOver(QWidget* window) {
  for (int i = 0; i < kMostModalWindows; ++i) {
    QWidget* open = QApplication::activePopupWidget();
    if (!open) open = QApplication::activeModalWidget();
    if (!open || open == window) return;
    open->close();
  }
}

}  // namespace

CVelloraDlg::CVelloraDlg()
    : TemplateDialog(MainWindowTemplate(), nullptr),
      m_icon(ApplicationIcon()),
      m_optionsDlg(this, &m_settings),
      m_moreOptionsDlg(this, &m_settings),
      m_previewDlg(this, &m_settings),
      m_runObserver(this, *this) {
  NameApplication(kApplicationName);
  OnClicked(kAddDirectoryButtonId, [this] { OnAddDirectory(); });
  OnClicked(kConvertButtonId, [this] { OnConvert(); });
  OnClicked(kOptionsButtonId, [this] { OnOptions(); });
  m_optionsDlg.SetMoreOptionsHandler([this] { OnMoreOptions(); });
  m_optionsDlg.SetAppliedHandler([this] { m_previewDlg.SettingsChanged(); });
  m_moreOptionsDlg.SetAppliedHandler([this] { OnSettingsApplied(); });
}

// Only reached with a run still going when the window was never closed;
// BackgroundRun asks it to stop and joins it, and the run thread never
// waits for the window, so that cannot hang.
CVelloraDlg::~CVelloraDlg() = default;

void CVelloraDlg::CloseOnStopSignals() {
  m_stopSignals = std::make_unique<WindowStopSignals>([this](int count) { OnStopSignal(count); });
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
  // Enter on a focused button clicks it, but never this one: Space or a
  // click still does.
  ControlAs<QPushButton>(kIdOk)->setAutoDefault(false);

  // Desktops on Linux have no window menu a program may add to, so the
  // window's context menu is where users look: More options, and the About
  // box (also F1).
  auto* moreOptions = new QAction(Text(kMoreOptionsItemText), this);
  connect(moreOptions, &QAction::triggered, this, [this] { OnMoreOptions(); });
  addAction(moreOptions);
  auto* about = new QAction(Text(kAboutItemText), this);
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  connect(about, &QAction::triggered, this, [this] { OnAbout(); });
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // The tree's own menu adds the preview of the item under the pointer.
  m_folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_folderTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { OnTreeContextMenu(position); });

  // Anywhere on the window; the tree's own drag and drop is for its items,
  // so it is told to take these too rather than trusted to pass them on.
  for (QWidget* target : {static_cast<QWidget*>(this), m_folderTree->viewport()}) {
    AcceptPathDrops(
        target, [this](const std::string& path) { return TakesDroppedPath(path); },
        [this](const std::string& path) { AddSource(path); });
  }
}

bool CVelloraDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  DoDataExchange();
  setWindowIcon(m_icon);
  m_imageCount = 0;
  m_settings.numberOfThreads = DefaultThreadCount();
  m_optionsDlg.LoadSettingsFile(kSettingsFileName);
  // Where the work starts, rather than the first control in tab order (Exit).
  m_addDirectoryButton->setFocus(Qt::TabFocusReason);
  return false;
}

void CVelloraDlg::OnAddDirectory() {
  FolderDialog dialog(m_folderPicker);
  dialog.SetTitle("Select Folder");
  if (dialog.DoModal(this) != kIdOk) return;
  AddSource(dialog.GetPath());
}

bool CVelloraDlg::TakesDroppedPath(const std::string& path) const {
  if (!m_addDirectoryButton->isEnabled()) return false;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  return IsBookFileName(FolderLeafName(path)) && std::filesystem::is_regular_file(path, error);
}

void CVelloraDlg::AddSource(const std::string& path) {
  // Everything that may fail comes first, so a failure leaves the window as
  // it was and "Add directory" can be tried again.
  std::string outputFolder = DefaultOutputFolder(path);
  FolderScan scan;
  {
    WaitCursor busy;
    scan = ScanFolderTree(path, m_settings.allImageTypes);
  }
  m_addDirectoryButton->setEnabled(false);
  m_sourceFolder = path;
  m_outputFolder = std::move(outputFolder);
  m_scan = std::move(scan);
  m_scanAllImageTypes = m_settings.allImageTypes;
  m_imageCount += m_scan.imageCount;
  ShowFolderTree(*m_folderTree, m_scan.root);
  if (auto report = ScanReportText(m_scan.skippedFolders)) ShowMessage(this, *report);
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
    ShowMessage(this, *refusal);
    m_outputFolder = DefaultOutputFolder(m_sourceFolder);
    return;
  }
  StartRun();
}

void CVelloraDlg::StartRun() {
  // The run takes its own copy of the settings, so "Options" during the run
  // changes the next run only.
  RunRequest request = MakeRunRequest(m_sourceFolder, m_outputFolder, m_settings, m_imageCount);
  request.prune = m_moreOptionsDlg.RemovesStaleBooks();
  m_run = std::make_unique<BackgroundRun>(
      m_scan.root, std::move(request), m_runObserver, [this](const std::string& failure) {
        // On the run thread, after the observer's last call.
        PostToWindowThread(this, [this, failure] { OnRunThreadEnded(failure); });
      });
}

void CVelloraDlg::OnRunThreadEnded(const std::string& failure) {
  if (!failure.empty()) ShowRunIdle();  // no OnRunFinished came
  if (m_run) m_run->Join();
  m_run.reset();
  RescanIfImageTypesChanged();
  // Before any message: a close waiting for the run must not wait for the
  // user to read it.
  if (m_closingWait) m_closingWait->Finish();
  if (!failure.empty() && !m_closing) {
    ShowMessage(this, "The conversion stopped on an unexpected error: " + failure);
  }
}

void CVelloraDlg::OnOptions() { m_optionsDlg.DoModal(); }

void CVelloraDlg::OnMoreOptions() {
  // From Settings, it must leave in sight the screen size a device sets
  // there; elsewhere it goes where dialogs go.
  m_moreOptionsDlg.Create();
  const QRect fields = m_optionsDlg.DeviceFieldsOnScreen();
  QScreen* screen = m_optionsDlg.isVisible() ? m_optionsDlg.screen() : nullptr;
  if (!fields.isEmpty() && screen) {
    const QSize size = m_moreOptionsDlg.size() + QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
    if (auto place = PlaceClearOf(size, fields, screen->availableGeometry())) {
      m_moreOptionsDlg.move(*place);
    }
  }
  m_moreOptionsDlg.DoModal();
}

void CVelloraDlg::OnSettingsApplied() {
  // A device chosen there sets the screen size "Settings" shows, maybe
  // open below; anything else typed there stays as typed.
  if (m_moreOptionsDlg.ChoseDevice()) m_optionsDlg.ShowDeviceFields();
  m_previewDlg.SettingsChanged();
  RescanIfImageTypesChanged();
}

void CVelloraDlg::RescanIfImageTypesChanged() {
  // A run reads the tree it was given: the rescan waits for its end.
  if (m_sourceFolder.empty() || m_run || m_closing ||
      m_settings.allImageTypes == m_scanAllImageTypes) {
    return;
  }
  FolderScan scan;
  {
    WaitCursor busy;
    scan = ScanFolderTree(m_sourceFolder, m_settings.allImageTypes);
  }
  CopyCheckStates(m_scan.root, scan.root);
  m_folderTree->clear();  // its items point into the old tree
  m_scan = std::move(scan);
  m_scanAllImageTypes = m_settings.allImageTypes;
  m_imageCount = m_scan.imageCount;
  m_processedLabel->setText(Text("0/" + std::to_string(m_imageCount)));
  ShowFolderTree(*m_folderTree, m_scan.root);
}

void CVelloraDlg::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CVelloraDlg::OnTreeContextMenu(const QPoint& position) {
  QMenu menu(this);
  // The row under the pointer, wherever along it: a short name leaves most
  // of its row empty, and users click there too.
  QTreeWidgetItem* item = m_folderTree->itemAt(QPoint(0, position.y()));
  if (const FolderItem* book = FolderOfItem(item)) {
    QAction* preview = menu.addAction(Text(kPreviewItemText));
    const std::string path = ItemPath(item, m_sourceFolder);
    const bool bookFile = book->IsBookFile();
    const std::string title = item->text(0).toStdString();
    connect(preview, &QAction::triggered, this,
            [this, path, bookFile, title] { m_previewDlg.ShowBook(path, bookFile, title); });
    menu.addSeparator();
  }
  menu.addActions(actions());
  menu.exec(m_folderTree->viewport()->mapToGlobal(position));
}

void CVelloraDlg::OnOK() { Close(kIdOk); }

void CVelloraDlg::OnCancel() { Close(kIdCancel); }

void CVelloraDlg::Close(int result) {
  if (m_closing) return;  // already waiting for the run to stop
  StopRunAndWait();
  // Pages a stop left uncrushed are in the books all the same: said, or the
  // user takes the larger books for finished ones.
  if (m_closingSummary && !m_quietClose) {
    if (auto text = StoppedCrushingText(*m_closingSummary)) ShowMessage(this, *text);
  }
  m_closingSummary.reset();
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

void CVelloraDlg::OnStopSignal(int count) {
  if (count > 1) QuitAtOnce();
  // As the close box would, with whatever is open over the window closed
  // first: their loops could not end while the window waits for the run.
  CloseWindowsOver(this);
  m_quietClose = true;
  Close(kIdCancel);
}

void CVelloraDlg::QuitAtOnce() {
  if (m_run) {
    m_run->RequestStop();
    const auto end = std::chrono::steady_clock::now() + kQuitGrace;
    while (!m_run->Finished() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  _exit(kStoppedExitStatus);
}

void CVelloraDlg::OnTimer(int) {
  if (!m_run) return;
  const ProgressView view = m_run->Progress();
  m_progressBar->SetPos(view.barPosition);
  m_processedLabel->setText(Text(view.label));
}

void CVelloraDlg::OnProgressRange(int range) { m_progressBar->SetRange(0, range); }

void CVelloraDlg::OnMessage(const std::string& text) {
  if (!m_closing) ShowMessage(this, text);
}

void CVelloraDlg::OnRunStarted() {
  const bool convertFocused = focusWidget() == m_convertButton;
  m_convertButton->setEnabled(false);
  // Disabled, Convert hands the focus on to whatever follows it (the "Custom
  // output folder" box); after the run it goes back.
  m_focusLeftByConvert = convertFocused ? focusWidget() : nullptr;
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
  if (m_closing) {
    m_closingSummary = summary;  // told, if at all, once the run is over
    return;
  }
  if (m_notice) m_notice->close();
  const std::optional<std::string> books =
      BooksWrittenText(summary.foldersConverted, m_outputFolder);
  MessageAction openFolder{kOpenFolderText, [this, root = m_outputFolder] { OpenFolder(root); }};
  if (auto report = RunEndText(summary, m_scan.skippedFolders, false)) {
    if (books) {
      ShowMessage(this, *report + "\n\n" + *books, std::move(openFolder));
    } else {
      ShowMessage(this, *report);
    }
  } else if (books) {
    // A clean run holds nothing up: the window stays free for the next.
    m_notice = ShowNotice(this, *books, std::move(openFolder));
  }
}

void CVelloraDlg::OpenFolder(const std::string& folder) {
  if (m_folderOpener(folder)) return;
  // After the box that asked has gone, not over it.
  QTimer::singleShot(0, this, [this, folder] {
    ShowMessage(this, "No file manager could be started to show " + PrintableText(folder) +
                          ".\nThe books are in that folder.");
  });
}

void CVelloraDlg::ShowRunIdle() {
  m_convertButton->setEnabled(true);
  // Unless the user has put the focus somewhere since.
  if (m_focusLeftByConvert && focusWidget() == m_focusLeftByConvert) {
    m_convertButton->setFocus(Qt::OtherFocusReason);
  }
  m_focusLeftByConvert.clear();
  KillTimer(kProgressTimerId);
  OnTimer(kProgressTimerId);
}
