#ifndef VELLORA_TESTS_APP_MAIN_WINDOW_TEST_SUPPORT_H
#define VELLORA_TESTS_APP_MAIN_WINDOW_TEST_SUPPORT_H

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/main_window_template.h"
#include "app/vellora_dlg.h"
#include "app_test_support.h"
#include "platform/template_controls.h"

// A right click at `position` of `widget`, as the window system sends it.
inline void RightClick(QWidget* widget, const QPoint& position) {
  QContextMenuEvent click(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
  QApplication::sendEvent(widget, &click);
}

// For a ModalWatcher: picks the item called `text` from a popup menu with
// the keyboard, as a user would, from the menu's own event loop (the watcher
// is busy until it returns, and the item may open a window of its own).
// False for any other window.
inline bool ChooseMenuItem(QWidget* window, const QString& text) {
  auto* menu = qobject_cast<QMenu*>(window);
  if (!menu) return false;
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      QTimer::singleShot(0, menu, [menu, action] {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
      });
      return true;
    }
  }
  ADD_FAILURE() << "no menu item " << text.toStdString();
  menu->close();
  return true;
}

// After a run that the window stopped before its end: the "Processed"
// label says so, and `outputRoot` holds no half-done book nor the run's
// staging (no folder at all: the one book was in progress).
inline void ExpectStoppedWithNothingHalfDone(const std::string& processedLabel, int pages,
                                             const std::string& outputRoot) {
  int done = -1;
  int total = -1;
  ASSERT_EQ(std::sscanf(processedLabel.c_str(), "%d/%d", &done, &total), 2) << processedLabel;
  EXPECT_EQ(total, pages);
  EXPECT_LT(done, pages) << "stopped before the end";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(outputRoot, error)) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
}

// A main window shown in a scratch folder (where its defaults.ini lives),
// with the folder dialog answered by the test.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenWindow(); }

  // Before SetUp's window, for tests that prepare defaults.ini first.
  void OpenWindow() {
    m_window = std::make_unique<CVelloraDlg>();
    m_window->SetFolderPicker([this](QWidget*, const std::string& title) {
      m_folderTitles.push_back(title);
      std::optional<std::string> answer;
      if (!m_folderAnswers.empty()) {
        answer = m_folderAnswers.front();
        m_folderAnswers.pop_front();
      }
      return answer;
    });
    m_window->Create();
    m_window->show();
  }

  CVelloraDlg& Window() { return *m_window; }
  QPushButton* Button(int id) { return m_window->ControlAs<QPushButton>(id); }
  QTreeWidget* Tree() { return m_window->ControlAs<QTreeWidget>(kFolderTreeId); }
  std::string Label(int id) { return m_window->ControlText(id); }
  // The tree item called `name`, at any depth.
  QTreeWidgetItem* Item(const QString& name) {
    const auto found = Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  void WriteSettingsFile(const char* text) {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs(text, file);
    std::fclose(file);
  }
  ProgressControl* Bar() { return m_window->ControlAs<ProgressControl>(kProgressBarId); }

  void AnswerFolderDialog(std::optional<std::string> folder) {
    m_folderAnswers.push_back(std::move(folder));
  }
  void AddDirectory(const std::string& folder) {
    AnswerFolderDialog(folder);
    Button(kAddDirectoryButtonId)->click();
  }
  void Convert() { Button(kConvertButtonId)->click(); }
  bool WaitForRunEnd() {
    return ServeUntil([this] { return !m_window->RunActive(); });
  }

  ScratchFolder m_scratch;
  CurrentFolder m_inScratch{m_scratch.Path()};
  std::deque<std::optional<std::string>> m_folderAnswers;
  std::vector<std::string> m_folderTitles;
  std::unique_ptr<CVelloraDlg> m_window;
};

#endif
