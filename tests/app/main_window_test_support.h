#ifndef VELLORA_TESTS_APP_MAIN_WINDOW_TEST_SUPPORT_H
#define VELLORA_TESTS_APP_MAIN_WINDOW_TEST_SUPPORT_H

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/main_window_template.h"
#include "app/vellora_dlg.h"
#include "app_test_support.h"
#include "platform/template_controls.h"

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
