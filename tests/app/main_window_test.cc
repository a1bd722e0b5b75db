#include <algorithm>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "app/about_dlg.h"
#include "app/more_options_template.h"
#include "app/options_template.h"
#include "main_window_test_support.h"
#include "platform/application.h"
#include "batch/run_request.h"

namespace {

std::string Name(QTreeWidgetItem* item) { return item->text(0).toStdString(); }

}  // namespace

TEST_F(MainWindowTest, StartsFresh) {
  EXPECT_EQ(Window().windowTitle(), "Vellora v0.31");
  for (int id : {int{kIdOk}, int{kAddDirectoryButtonId}, int{kConvertButtonId}, int{kOptionsButtonId}}) {
    EXPECT_TRUE(Button(id)->isEnabled()) << id;
  }
  EXPECT_EQ(Label(kIdOk), "Exit");
  EXPECT_EQ(Label(kAddDirectoryButtonId), "Add directory");
  EXPECT_EQ(Label(kConvertButtonId), "Convert");
  EXPECT_EQ(Label(kOptionsButtonId), "Options");
  EXPECT_EQ(Label(kCustomOutputCheckId), "Custom output folder");
  EXPECT_FALSE(Window().IsChecked(kCustomOutputCheckId));
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(Label(kProcessedLabelId), "0/0");
  EXPECT_EQ(Label(kStatusLabelId), "");
  EXPECT_EQ(Bar()->Pos(), 0);
  EXPECT_FALSE(Button(kIdOk)->isDefault()) << "Enter must not end the program";
  EXPECT_FALSE(Button(kIdOk)->autoDefault());
  EXPECT_EQ(Window().focusWidget(), Button(kAddDirectoryButtonId)) << "where the work starts";

  QStringList labels;
  for (QLabel* label : Window().findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(
      "Instructions:\nAdd (only one) directory and program will find and process ALL "
      "subdirectories. \n To eliminate a folder from processing just uncheck it. \n\n To "
      "select a new folder please close and open the program for now :)"))
      << labels.join("|").toStdString();
  EXPECT_TRUE(labels.contains("Processed:"));

  EXPECT_EQ(Window().ImageCount(), 0);
  EXPECT_EQ(Window().Settings().numberOfThreads, DefaultThreadCount());
  EXPECT_EQ(ReadFile("defaults.ini"), "") << "created empty at start-up";
}

TEST_F(MainWindowTest, CancelledAddDirectoryChangesNothing) {
  AnswerFolderDialog(std::nullopt);
  Button(kAddDirectoryButtonId)->click();
  EXPECT_EQ(m_folderTitles, std::vector<std::string>{"Select Folder"});
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(Window().ImageCount(), 0);
  EXPECT_TRUE(Button(kAddDirectoryButtonId)->isEnabled()) << "the user may try again";
}

TEST_F(MainWindowTest, AddDirectoryShowsTheFolderTreeAllChecked) {
  const std::string series = m_scratch / "Series";
  for (const char* name : {"a.png", "b.JPG", "c.Png", "d.jpeg", "e.gif", "f.png.txt"}) {
    WritePage(series + "/" + name);
  }
  fs::create_directories(series + "/Vol1/Ch1");
  fs::create_directories(series + "/Vol1/Ch2");
  fs::create_directories(series + "/Vol2");
  fs::create_directories(series + "/x.png");

  AddDirectory(series);
  EXPECT_FALSE(Button(kAddDirectoryButtonId)->isEnabled()) << "one folder per program start";
  EXPECT_EQ(Window().SourceFolder(), series);
  EXPECT_EQ(Window().OutputFolder(), series + "_Processed");
  EXPECT_EQ(Window().ImageCount(), 3);

  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* root = Tree()->topLevelItem(0);
  EXPECT_EQ(Name(root), "Series");
  EXPECT_FALSE(root->isExpanded());
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(Name(root->child(0)), "Vol1");
  EXPECT_EQ(Name(root->child(1)), "Vol2");
  EXPECT_EQ(Name(root->child(2)), "x.png");
  ASSERT_EQ(root->child(0)->childCount(), 2);
  EXPECT_EQ(Name(root->child(0)->child(0)), "Ch1");
  EXPECT_EQ(Name(root->child(0)->child(1)), "Ch2");
  for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
    EXPECT_EQ((*it)->checkState(0), Qt::Checked) << Name(*it);
  }
}

namespace {

// What the window shows after adding `series`, whose folder Locked it may
// not read: empty when it is as it should be, else what is wrong.
std::string AddAroundALockedFolder(CVelloraDlg& window, QTreeWidget* tree,
                                   const std::string& series,
                                   const std::function<void()>& addDirectory) {
  MessageCatcher messages;
  addDirectory();
  if (messages.Messages().size() != 1) {
    return "messages: " + std::to_string(messages.Messages().size());
  }
  if (messages.Texts()[0].find(series + "/Locked") == std::string::npos) {
    return "message: " + messages.Texts()[0];
  }
  if (window.ImageCount() != 1) return "count: " + std::to_string(window.ImageCount());
  QTreeWidgetItem* root = tree->topLevelItem(0);
  if (!root || root->childCount() != 1 || Name(root->child(0)) != "Open") return "tree not as expected";
  return {};
}

}  // namespace

TEST_F(MainWindowTest, FoldersThatCannotBeReadAreToldAndLeftOut) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/Locked/a.png");
  WritePage(series + "/Open/a.png");
  fs::permissions(series + "/Locked", fs::perms::none);
  const auto add = [&] {
    return AddAroundALockedFolder(Window(), Tree(), series, [&] { AddDirectory(series); });
  };
  if (geteuid() != 0) {
    EXPECT_EQ(add(), "");
    return;
  }
  // Permissions do not stop root: the window scans as nobody, in a child
  // that tells its findings through a pipe.
  fs::permissions(m_scratch.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    std::string found = "could not become nobody";
    if (setgid(65534) == 0 && setuid(65534) == 0) found = add();
    const ssize_t written = write(pipeFds[1], found.data(), found.size());
    _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string found;
  char buffer[256];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) found.append(buffer, got);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(found, "");
}

TEST_F(MainWindowTest, ConvertRunsTheCheckedFoldersAndShowsTheProgress) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/p1.png", true);
  WritePage(series + "/p2.png", true);
  for (int i = 0; i < 4; ++i) WritePage(series + "/Vol1/page" + std::to_string(i) + ".png", true);
  WritePage(series + "/Vol2/a.png");
  WritePage(series + "/Vol2/b.png");
  AddDirectory(series);
  Tree()->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);  // Vol2

  MessageCatcher messages;
  std::vector<std::string> shown;
  bool convertDisabledDuringRun = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shown.empty() || shown.back() != Label(kProcessedLabelId)) {
      shown.push_back(Label(kProcessedLabelId));
    }
    if (Window().RunActive() && !Button(kConvertButtonId)->isEnabled()) {
      convertDisabledDuringRun = true;
    }
  });
  watch.start(5);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  watch.stop();

  EXPECT_TRUE(convertDisabledDuringRun);
  EXPECT_TRUE(messages.Messages().empty()) << messages.Texts()[0];
  // Counts only go up, each read as done/total of the checked folders' pages
  // (the run counts its own total when it starts).
  int last = -1;
  for (const std::string& text : shown) {
    int done = -1;
    int total = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d/%d", &done, &total), 2) << text;
    if (text == "0/0") continue;  // before the first tick
    EXPECT_EQ(total, 6) << text;
    EXPECT_GE(done, last) << text;
    last = done;
  }
  EXPECT_EQ(Label(kProcessedLabelId), "6/6") << "Vol2's pages are not counted";
  EXPECT_EQ(Bar()->Pos(), 6);
  EXPECT_EQ(Bar()->RangeUpper(), 6);
  EXPECT_EQ(Label(kStatusLabelId), " ");
  EXPECT_TRUE(Button(kConvertButtonId)->isEnabled());
  EXPECT_FALSE(Window().TimerRunning(1));

  const std::string output = series + "_Processed";
  EXPECT_EQ(CountFiles(output + "/Series", ".png"), 2);
  EXPECT_EQ(CountFiles(output + "/Vol1", ".png"), 4);
  EXPECT_FALSE(fs::exists(output + "/Vol2"));
  const QImage page(QString::fromStdString(output + "/Vol1/000003.png"));
  EXPECT_EQ(page.height(), 800) << "fitted to the 600 x 800 screen";
  EXPECT_LE(page.width(), 600);
  EXPECT_TRUE(page.isGrayscale());
}

TEST_F(MainWindowTest, ACrushingRunCountsEveryPageTwiceAndSaysWhatItDoes) {
  // A stand-in that only copies, found first on PATH: the window's side of
  // crushing is the point here, and a stand-in is quick whatever the load.
  const std::string tools = m_scratch / "tools";
  fs::create_directories(tools);
  {
    std::ofstream script(tools + "/pngcrush");
    script << "#!/bin/sh\n"
              "out=\n"
              "while [ $# -gt 0 ]; do\n"
              "  case $1 in -d) out=$2; shift ;; *) [ -n \"$out\" ] && cp \"$1\" \"$out/\" ;; esac\n"
              "  shift\n"
              "done\n";
  }
  fs::permissions(tools + "/pngcrush", fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(tools) + ":" + path);
  const std::string series = m_scratch / "Series";
  for (int i = 0; i < 3; ++i) WritePage(series + "/p" + std::to_string(i) + ".png");
  {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs("[output]\r\nusePngcrush=true\r\n", file);
    std::fclose(file);
  }
  OpenWindow();
  AddDirectory(series);
  MessageCatcher messages;
  std::vector<std::string> statuses;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (statuses.empty() || statuses.back() != Label(kStatusLabelId)) {
      statuses.push_back(Label(kStatusLabelId));
    }
  });
  watch.start(1);
  Convert();
  const bool ended = WaitForRunEnd();
  watch.stop();
  qputenv("PATH", path);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(messages.Messages().empty()) << messages.Texts()[0];
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Crushing 3 images, please wait!"),
            statuses.end());
  EXPECT_EQ(Label(kStatusLabelId), " ");
  EXPECT_EQ(Label(kProcessedLabelId), "3/3");
  EXPECT_EQ(Bar()->RangeUpper(), 6);
  EXPECT_EQ(Bar()->Pos(), 6);
  EXPECT_EQ(CountFiles(series + "_Processed/Series", ".png"), 3);
}

TEST_F(MainWindowTest, ConvertBeforeAnyFolderDoesNothing) {
  Window().SetCheck(kCustomOutputCheckId, true);
  MessageCatcher messages;
  Convert();
  EXPECT_TRUE(m_folderTitles.empty());
  EXPECT_FALSE(Window().RunActive());
  EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(MainWindowTest, RefusedOutputFoldersAreToldAndNothingRuns) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/p1.png");
  AddDirectory(series);
  Window().SetCheck(kCustomOutputCheckId, true);
  for (const std::string& chosen : {series, m_scratch.Path()}) {
    MessageCatcher messages;
    AnswerFolderDialog(chosen);
    Convert();
    EXPECT_EQ(m_folderTitles.back(), "Select output folder");
    ASSERT_EQ(messages.Messages().size(), 1u) << chosen;
    const SeenMessage& message = messages.Messages()[0];
    if (chosen == series) {
      EXPECT_EQ(message.text, "Don't convert into the source directory!");
    }
    EXPECT_EQ(message.caption, ApplicationName());
    EXPECT_EQ(message.buttons, QMessageBox::Ok);
    EXPECT_EQ(message.owner, &Window());
    EXPECT_FALSE(Window().RunActive()) << chosen;
    EXPECT_EQ(Window().OutputFolder(), series + "_Processed") << "back to the default";
  }
  EXPECT_EQ(CountFiles(m_scratch.Path(), ".png"), 0);
  EXPECT_EQ(CountFiles(series, ".png"), 1);
}

TEST_F(MainWindowTest, ACustomOutputFolderLastsUntilTheNextChoice) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/p1.png");
  AddDirectory(series);
  MessageCatcher messages;
  Window().SetCheck(kCustomOutputCheckId, true);
  AnswerFolderDialog(std::nullopt);
  Convert();
  EXPECT_FALSE(Window().RunActive()) << "cancelled: no run";
  EXPECT_EQ(Window().OutputFolder(), series + "_Processed");

  const std::string custom = m_scratch / "Kindle";
  AnswerFolderDialog(custom);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  Window().SetCheck(kCustomOutputCheckId, false);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Window().OutputFolder(), custom);
  EXPECT_EQ(CountFiles(custom + "/Series", ".png"), 1);
  EXPECT_FALSE(fs::exists(series + "_Processed"));
  EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(MainWindowTest, MissingPngcrushIsToldAndTheWindowStaysIdle) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/p1.png");
  {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs("[output]\r\nusePngcrush=true\r\n", file);
    std::fclose(file);
  }
  OpenWindow();  // reads the file at start-up
  ASSERT_TRUE(Window().Settings().usePngcrush);
  AddDirectory(series);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", m_scratch.Path().c_str());
  MessageCatcher messages;
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  qputenv("PATH", path);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Can not find pngcrush"), std::string::npos);
  EXPECT_TRUE(Button(kConvertButtonId)->isEnabled());
  EXPECT_FALSE(Window().TimerRunning(1));
  EXPECT_FALSE(fs::exists(series + "_Processed"));
}

TEST_F(MainWindowTest, TheRunsProblemsAreToldInOneMessageAtTheEnd) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/good.png");
  fs::create_directories(series + "/Vol1");
  for (const char* broken : {"/bad1.png", "/Vol1/bad2.jpg"}) {
    std::FILE* file = std::fopen((series + broken).c_str(), "wb");
    std::fputs("not an image", file);
    std::fclose(file);
  }
  AddDirectory(series);
  MessageCatcher messages;
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(messages.Messages().size(), 1u);
  const std::string text = messages.Texts()[0];
  EXPECT_NE(text.find("1 of 3 pages converted"), std::string::npos) << text;
  EXPECT_NE(text.find("2 pages could not be converted"), std::string::npos) << text;
  EXPECT_NE(text.find(series + "/bad1.png"), std::string::npos) << text;
  EXPECT_NE(text.find(series + "/Vol1/bad2.jpg"), std::string::npos) << text;
  EXPECT_EQ(Label(kProcessedLabelId), "3/3") << "failed pages move the bar on too";
}

TEST_F(MainWindowTest, FolderNamesThatAreNotUtf8StillShowAndConvert) {
  const std::string series = m_scratch / "Series";
  const std::string odd = "Band\xff";
  WritePage(series + "/" + odd + "/p1.png");
  AddDirectory(series);
  QTreeWidgetItem* item = Tree()->topLevelItem(0)->child(0);
  EXPECT_EQ(item->text(0), QString::fromUtf8("Band\xef\xbf\xbd (invalid encoding)"));
  MessageCatcher messages;
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_TRUE(fs::exists(series + "_Processed/" + odd + "/000000.png"));
}

TEST_F(MainWindowTest, OptionsDuringARunChangeOnlyTheNextRun) {
  const std::string series = m_scratch / "Series";
  for (int i = 0; i < 12; ++i) WritePage(series + "/p" + std::to_string(i) + ".png", true);
  AddDirectory(series);
  bool openedDuringRun = false;
  ModalWatcher options([&](QWidget* window) {
    auto* dialog = dynamic_cast<OptionsDlg*>(window);
    if (!dialog) return false;
    openedDuringRun = Window().RunActive();
    dialog->SetControlText(kDeviceWidthEditId, "300");
    dialog->ControlAs<QPushButton>(kApplyButtonId)->click();
    dialog->ControlAs<QPushButton>(kIdCancel)->click();
    return true;
  });
  Convert();
  ASSERT_TRUE(Window().RunActive());
  Button(kOptionsButtonId)->click();
  ASSERT_TRUE(openedDuringRun);
  EXPECT_EQ(Window().Settings().deviceWidth, 300);
  ASSERT_TRUE(WaitForRunEnd());
  const QString last = QString::fromStdString(series + "_Processed/Series/000011.png");
  // The pages are narrower than the screen's shape, so they fill its height.
  EXPECT_EQ(QImage(last).height(), 800) << "the running run kept its settings";
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(QImage(last).width(), 300);
  EXPECT_LT(QImage(last).height(), 800);
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItAfterThePagesInFlight) {
  // Two workers whatever the machine: with one a core, a many-core machine
  // would have every page in flight by the time the window closes.
  WriteSettingsFile("[general]\r\nnumberOfThreads=2\r\n");
  OpenWindow();
  const std::string series = m_scratch / "Series";
  for (int i = 0; i < 40; ++i) WritePage(series + "/p" + std::to_string(i) + ".png", true);
  AddDirectory(series);
  MessageCatcher messages;
  Convert();
  ASSERT_TRUE(ServeUntil([&] { return Label(kProcessedLabelId) != "0/0"; }));
  Window().close();  // the close box
  EXPECT_FALSE(Window().isVisible());
  EXPECT_FALSE(Window().RunActive()) << "closed only once the run was over";
  EXPECT_EQ(Window().result(), kIdCancel);
  EXPECT_TRUE(messages.Messages().empty()) << "nothing to tell a window that is going away";
  ExpectStoppedWithNothingHalfDone(Label(kProcessedLabelId), 40, series + "_Processed");
  m_window.reset();
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
}

// Enter clicks the focused button, but no Enter ends the program: not at
// start, not on Exit, not on a control that is no button, not after a run.
TEST_F(MainWindowTest, EnterClicksTheFocusedButtonAndNeverQuits) {
  QApplication::setActiveWindow(&Window());
  ASSERT_TRUE(ServeUntil([&] { return Window().isActiveWindow(); }));
  AnswerFolderDialog(std::nullopt);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the start's focus
  EXPECT_EQ(m_folderTitles, std::vector<std::string>{"Select Folder"});
  EXPECT_TRUE(Window().isVisible());
  for (QWidget* control : {static_cast<QWidget*>(Tree()), Window().Control(kCustomOutputCheckId),
                           static_cast<QWidget*>(Button(kIdOk))}) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter);
    EXPECT_TRUE(Window().isVisible()) << control->metaObject()->className();
  }

  const std::string series = m_scratch / "Series";
  WritePage(series + "/Vol 1/a.png");
  AddDirectory(series);
  Button(kConvertButtonId)->setFocus();
  QTest::keyClick(Button(kConvertButtonId), Qt::Key_Return);
  ASSERT_TRUE(Window().RunActive()) << "Enter on Convert converts";
  ASSERT_TRUE(WaitForRunEnd());
  // The books line's notice may hold the focus; the window's own is back on
  // Convert, not on the box Convert handed it to.
  EXPECT_EQ(Window().focusWidget(), Button(kConvertButtonId)) << "back where it was";
  QTest::keyClick(Window().focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(MainWindowTest, AboutBoxFromF1AndFromTheContextMenu) {
  std::vector<std::string> seen;
  ModalWatcher watcher([&](QWidget* window) {
    if (auto* menu = qobject_cast<QMenu*>(window)) {
      for (QAction* action : menu->actions()) {
        if (action->text() == "&About Vellora...") {
          menu->close();
          // From the window's own loop: this watcher is busy until it returns.
          QTimer::singleShot(0, action, &QAction::trigger);
          return true;
        }
      }
      return false;
    }
    auto* about = dynamic_cast<CAboutDlg*>(window);
    if (!about) return false;
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (label->pixmap().isNull()) {
        texts << label->text();
      } else {
        texts << "<icon>";
      }
    }
    seen.push_back(about->windowTitle().toStdString() + ": " + texts.join(", ").toStdString() +
                   ", " + about->ControlText(kIdOk));
    about->ControlAs<QPushButton>(kIdOk)->click();
    return true;
  });
  QApplication::setActiveWindow(&Window());
  ASSERT_TRUE(ServeUntil([&] { return Window().isActiveWindow(); }));
  QTest::keyClick(&Window(), Qt::Key_F1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "About Vellora: <icon>, Vellora, Version 1.0, OK");

  // A right click on the tree reaches the window's menu.
  QWidget* viewport = Tree()->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                          viewport->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(viewport, &click);
  ServeUntil([&] { return seen.size() == 2; }, std::chrono::seconds(5));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Window().isVisible()) << "closing the About box leaves the window as it was";
}

// The window reads the file by the rules --set keeps: values that would
// turn every page black or run outside any sense are told and left at their
// defaults, keys that are no setting are named with their lines.
TEST_F(MainWindowTest, SettingsFileValuesNoReaderTakesAreToldAtStartUpAndNotUsed) {
  WriteSettingsFile(
      "\xEF\xBB\xBF[output]\r\ndeviceWidth=700\r\n[general]\r\nnumberOfThreads=0\r\n"
      "[Color]\r\ntargetPixels=000000\r\n[ImageProcessing]\r\ntightness=-3\r\n"
      "Tightness=2\r\n");
  MessageCatcher messages;
  OpenWindow();
  ASSERT_EQ(messages.Messages().size(), 1u);
  const std::string text = messages.Texts()[0];
  for (const char* told : {"general.numberOfThreads: 0", "Color.targetPixels: 000000",
                           "ImageProcessing.tightness: -3",
                           "defaults.ini(9): \"ImageProcessing.Tightness\" is no setting"}) {
    EXPECT_NE(text.find(told), std::string::npos) << told << "\n" << text;
  }
  EXPECT_EQ(Window().Settings().deviceWidth, 700) << "the rest is taken, the mark too";
  EXPECT_EQ(Window().Settings().numberOfThreads, DefaultThreadCount());
  EXPECT_EQ(Window().Settings().targetPixels, ConversionSettings().targetPixels);
  EXPECT_EQ(Window().Settings().tightness, 0);
}

// A colour table typed as a colour picker writes it converts in those
// grays, not in black.
TEST_F(MainWindowTest, AColourTableOfHashColoursConvertsInItsGrays) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/Vol 1/a.png");
  AddDirectory(series);
  OptionsDlg& options = Window().OptionsDialog();
  options.Create();
  options.show();
  options.SetControlText(kColorTableEditId, "#000000, #808080, #FFFFFF");
  options.ControlAs<QAbstractButton>(kApplyButtonId)->click();
  options.hide();
  ASSERT_EQ(Window().Settings().targetPixels, (std::vector<int>{0, 128, 255}));
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  const QImage page(QString::fromStdString(series + "_Processed/Vol 1/000000.png"));
  ASSERT_FALSE(page.isNull());
  std::set<int> grays;
  const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < gray.height(); ++y) {
    for (int x = 0; x < gray.width(); ++x) grays.insert(gray.constScanLine(y)[x]);
  }
  EXPECT_EQ(grays, (std::set<int>{0, 128, 255}));
}

// "All image types" changes what counts as a page: the tree and its count
// follow at once, the folders the user unticked stay unticked, and the run
// counts up to the new total, not beyond it.
TEST_F(MainWindowTest, AllImageTypesRescansTheTreeKeepingWhatWasUnticked) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/Vol 1/a.png");
  WritePage(series + "/Vol 2/a.png");
  QImage bitmap(60, 80, QImage::Format_Grayscale8);
  bitmap.fill(100);
  for (const char* name : {"/Vol 1/b.bmp", "/Vol 1/c.bmp", "/Vol 1/d.bmp", "/Vol 2/b.bmp"}) {
    ASSERT_TRUE(bitmap.save(QString::fromStdString(series + name), "BMP"));
  }
  AddDirectory(series);
  ASSERT_EQ(Window().ImageCount(), 2);
  Item("Vol 2")->setCheckState(0, Qt::Unchecked);

  MoreOptionsDlg& more = Window().MoreOptionsDialog();
  more.Create();
  more.show();
  more.SetCheck(kAllImageTypesCheckId, true);
  more.ControlAs<QAbstractButton>(kMoreApplyButtonId)->click();
  more.hide();
  EXPECT_EQ(Window().ImageCount(), 6);
  EXPECT_EQ(Label(kProcessedLabelId), "0/6");
  ASSERT_NE(Item("Vol 2"), nullptr);
  EXPECT_EQ(Item("Vol 2")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(Item("Vol 1")->checkState(0), Qt::Checked);

  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  int done = -1;
  int total = -1;
  ASSERT_EQ(std::sscanf(Label(kProcessedLabelId).c_str(), "%d/%d", &done, &total), 2);
  EXPECT_LE(done, total) << Label(kProcessedLabelId);
  EXPECT_EQ(CountFiles(series + "_Processed/Vol 1", ".png"), 4);
  EXPECT_FALSE(fs::exists(series + "_Processed/Vol 2"));
}

TEST_F(MainWindowTest, AnUnreadableSettingsFileIsToldAtStartUpAndTheProgramGoesOn) {
  {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs("[output]\ndeviceWidth=700\n=800\n", file);
    std::fclose(file);
  }
  MessageCatcher messages;
  OpenWindow();
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("defaults.ini(3): key expected"), std::string::npos)
      << messages.Texts()[0];
  EXPECT_EQ(messages.Messages()[0].caption, ApplicationName());
  EXPECT_EQ(Window().Settings().deviceWidth, 600);
  EXPECT_EQ(Window().Settings().numberOfThreads, DefaultThreadCount());
  EXPECT_TRUE(Window().isVisible());
}
