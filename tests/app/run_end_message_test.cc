#include <fstream>

#include <QMessageBox>

#include "app/report_texts.h"
#include "main_window_test_support.h"

namespace {

class RunEndMessageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Window().SetFolderOpener([this](const std::string& folder) {
      m_opened.push_back(folder);
      return true;
    });
  }
  // The message box the window shows without holding it up, or nullptr.
  QMessageBox* Notice() {
    for (QMessageBox* box : Window().findChildren<QMessageBox*>()) {
      if (box->isVisible() && !box->isModal()) return box;
    }
    return nullptr;
  }
  static QAbstractButton* OpenFolderButton(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == kOpenFolderText) return button;
    }
    return nullptr;
  }

  std::vector<std::string> m_opened;
};

}  // namespace

// Where the books went, in every format, with and without problems; the
// button beside it opens that folder.
TEST_F(RunEndMessageTest, SaysHowManyBooksWentWhereWithAButtonToOpenTheFolder) {
  const struct {
    const char* format;
    bool brokenPage;
  } cases[] = {{"cbz", false}, {"epub", true}, {"folder", false}, {"cbz", true}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.brokenPage ? " with a broken page" : ""));
    const std::string series = m_scratch / ("Series" + std::to_string(run++));
    WritePage(series + "/Vol 1/a.png");
    WritePage(series + "/Vol 2/a.png");
    if (c.brokenPage) std::ofstream(series + "/Vol 2/b.png") << "not an image";
    WriteSettingsFile((std::string("[output]\r\nformat=") + c.format + "\r\n").c_str());
    OpenWindow();
    Window().SetFolderOpener([this](const std::string& folder) {
      m_opened.push_back(folder);
      return true;
    });
    m_opened.clear();
    AddDirectory(series);
    const std::string expected = "2 books written to " + series + "_Processed.";
    // A message that holds the window up is read, then left by its button.
    std::vector<std::string> modal;
    ModalWatcher watcher([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (!box) return false;
      modal.push_back(box->text().toStdString());
      QAbstractButton* open = OpenFolderButton(*box);
      QTimer::singleShot(0, box, [box, open] { (open ? open : box->button(QMessageBox::Ok))->click(); });
      return true;
    });
    Convert();
    ASSERT_TRUE(WaitForRunEnd());
    if (c.brokenPage) {
      ASSERT_EQ(modal.size(), 1u);
      const std::string& text = modal[0];
      EXPECT_NE(text.find("could not be converted"), std::string::npos) << text;
      ASSERT_GE(text.size(), expected.size()) << text;
      EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
      EXPECT_EQ(m_opened, std::vector<std::string>{series + "_Processed"});
      EXPECT_EQ(Notice(), nullptr);
    } else {
      EXPECT_TRUE(modal.empty()) << "a clean run holds nothing up";
      QMessageBox* notice = Notice();
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->text().toStdString(), expected);
      EXPECT_EQ(notice->windowTitle(), "Vellora");
      ASSERT_NE(OpenFolderButton(*notice), nullptr);
      OpenFolderButton(*notice)->click();
      EXPECT_EQ(m_opened, std::vector<std::string>{series + "_Processed"});
      ServeUntil([&] { return Notice() == nullptr; }, std::chrono::seconds(5));
      EXPECT_EQ(Notice(), nullptr) << "the button closes it";
    }
  }
}

// Closing while pngcrush works stops it; the pages it had not shrunk are
// in the books as converted, and the user is told, as the command line
// tells it.
TEST_F(RunEndMessageTest, ClosingWhileCrushingSaysWhichPagesWereKeptUnshrunk) {
  const std::string tools = m_scratch / "tools";
  fs::create_directories(tools);
  std::ofstream(tools + "/pngcrush") << "#!/bin/sh\nexec sleep 30\n";
  fs::permissions(tools + "/pngcrush", fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(tools) + ":" + path);
  const std::string series = m_scratch / "Series";
  for (int i = 0; i < 3; ++i) WritePage(series + "/p" + std::to_string(i) + ".png");
  WriteSettingsFile("[output]\r\nusePngcrush=true\r\n");
  OpenWindow();
  AddDirectory(series);
  MessageCatcher messages;
  Convert();
  const bool crushing = ServeUntil([&] { return Label(kStatusLabelId).rfind("Crushing", 0) == 0; });
  if (crushing) QTest::keyClick(&Window(), Qt::Key_Escape);
  qputenv("PATH", path);
  ASSERT_TRUE(crushing);
  EXPECT_FALSE(Window().isVisible());
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Pages crushed: 0 (3 kept unshrunk)"), std::string::npos)
      << messages.Texts()[0];
}

// The books line of a clean run: Esc and the close box close it as its OK
// does, and a later run's line takes its place rather than piling up.
TEST_F(RunEndMessageTest, OneNoticeAtATimeAndEscOrTheCloseBoxCloseIt) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/Vol 1/a.png");
  AddDirectory(series);
  for (const char* closing : {"", "Esc", "close box"}) {
    SCOPED_TRACE(closing);
    Convert();
    ASSERT_TRUE(WaitForRunEnd());
    const auto notices = [&] {
      int visible = 0;
      for (QMessageBox* box : Window().findChildren<QMessageBox*>()) visible += box->isVisible();
      return visible;
    };
    ASSERT_TRUE(ServeUntil([&] { return notices() == 1; })) << "one notice, the newest";
    if (std::string(closing) == "Esc") {
      QTest::keyClick(Notice(), Qt::Key_Escape);
    } else if (std::string(closing) == "close box") {
      Notice()->close();  // what the close box asks of it
    } else {
      continue;  // left open: the next run's replaces it
    }
    EXPECT_TRUE(ServeUntil([&] { return Notice() == nullptr; })) << closing;
  }
}

// "Open folder" on a desktop with no file manager says so.
TEST_F(RunEndMessageTest, OpenFolderWithoutAFileManagerSaysSo) {
  Window().SetFolderOpener([this](const std::string& folder) {
    m_opened.push_back(folder);
    return false;
  });
  const std::string series = m_scratch / "Series";
  WritePage(series + "/Vol 1/a.png");
  AddDirectory(series);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_TRUE(ServeUntil([&] { return Notice() != nullptr; }));
  MessageCatcher messages;
  OpenFolderButton(*Notice())->click();
  ASSERT_TRUE(ServeUntil([&] { return !messages.Messages().empty(); }));
  EXPECT_EQ(m_opened, std::vector<std::string>{series + "_Processed"});
  EXPECT_NE(messages.Texts()[0].find("No file manager could be started to show " + series +
                                     "_Processed"),
            std::string::npos)
      << messages.Texts()[0];
}
