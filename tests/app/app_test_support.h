#ifndef VELLORA_TESTS_APP_APP_TEST_SUPPORT_H
#define VELLORA_TESTS_APP_APP_TEST_SUPPORT_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vellora-app-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Works in `folder` for as long as it lives: the window reads and writes
// defaults.ini in the current folder.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : m_previous(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(m_previous); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path m_previous;
};

// A portrait page with some ink on it, big enough to take the converter a
// moment when `slow`.
inline void WritePage(const std::string& path, bool slow = false) {
  fs::create_directories(fs::path(path).parent_path());
  QImage page(slow ? 1800 : 300, slow ? 2600 : 400, QImage::Format_Grayscale8);
  page.fill(240);
  for (int y = page.height() / 4; y < page.height() * 3 / 4; ++y) {
    for (int x = page.width() / 4; x < page.width() * 3 / 4; ++x) {
      page.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) % 256);
    }
  }
  // Through our own file: Qt's file names cannot hold bytes that are not UTF-8.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(page.save(&buffer, "PNG"));
  std::ofstream file(path, std::ios::binary);
  file.write(png.constData(), png.size());
  ASSERT_TRUE(file.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

inline int CountFiles(const std::string& folder, const std::string& extension) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == extension) ++count;
  }
  return count;
}

// Runs the event loop until `done` or the time is up; whether `done` came.
inline bool ServeUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Hands every window that opens modally (or as a popup menu) to `handle`
// while it lives, from the event loop that window runs. `handle` returns
// true when it has dealt with the window, typically by closing it; a window
// that is shown again later (a dialog the program keeps) is handed over
// again.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<bool(QWidget*)> handle) : m_handle(std::move(handle)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start(10);
  }
  ~ModalWatcher() {
    for (const QPointer<QWidget>& window : m_handled) {
      if (window) window->setProperty("handledByTest", false);
    }
  }

 private:
  void Look() {
    // A handled window that has closed may come back.
    for (auto it = m_handled.begin(); it != m_handled.end();) {
      if (*it && (*it)->isVisible()) {
        ++it;
        continue;
      }
      if (*it) (*it)->setProperty("handledByTest", false);
      it = m_handled.erase(it);
    }
    QWidget* window = QApplication::activePopupWidget();
    if (!window) window = QApplication::activeModalWidget();
    // Marked rather than remembered: the next box may reuse the address.
    if (!window || window->property("handledByTest").toBool()) return;
    if (m_handle(window)) {
      window->setProperty("handledByTest", true);
      m_handled.emplace_back(window);
    }
  }

  std::function<bool(QWidget*)> m_handle;
  std::vector<QPointer<QWidget>> m_handled;
  QTimer m_timer;
};

// What a message box showed.
struct SeenMessage {
  std::string caption;
  std::string text;
  QMessageBox::StandardButtons buttons;
  QWidget* owner;
};

// Reads and closes with OK every message box that opens while it lives;
// other modal windows go to `other`, when given.
class MessageCatcher {
 public:
  explicit MessageCatcher(std::function<bool(QWidget*)> other = nullptr)
      : m_watcher([this, other](QWidget* window) {
          if (auto* box = qobject_cast<QMessageBox*>(window)) {
            m_messages.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                                  box->standardButtons(), box->parentWidget()});
            box->button(QMessageBox::Ok)->click();
            return true;
          }
          return other ? other(window) : false;
        }) {}

  const std::vector<SeenMessage>& Messages() const { return m_messages; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const SeenMessage& message : m_messages) texts.push_back(message.text);
    return texts;
  }

 private:
  std::vector<SeenMessage> m_messages;
  ModalWatcher m_watcher;
};

#endif
