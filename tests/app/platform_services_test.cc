#include <stdexcept>
#include <thread>

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "platform/application.h"
#include "platform/dialog_template.h"
#include "platform/folder_dialog.h"
#include "platform/guarded_call.h"
#include "platform/message_box.h"
#include "platform/window_thread.h"

TEST(ProgramName, IsTheProgramFilesNameWithoutItsExtension) {
  EXPECT_EQ(ProgramName("/usr/bin/vellora"), "vellora");
  EXPECT_EQ(ProgramName("C:/Tools/Vellora.exe"), "Vellora");
  EXPECT_EQ(ProgramName("./my.tool.bin"), "my.tool");
  NameApplicationAfterProgramFile();
  EXPECT_EQ(ApplicationName(), ProgramName(QCoreApplication::applicationFilePath().toStdString()));
  NameApplication("Named");
  EXPECT_EQ(ApplicationName(), "Named");
  NameApplicationAfterProgramFile();
}

TEST(ShowMessage, HasOnlyOkAndTheApplicationsNameAndBelongsToItsOwner) {
  QWidget owner;
  MessageCatcher catcher;
  ShowMessage(&owner, "Can not <b>convert</b>\nsecond line");
  ASSERT_EQ(catcher.Messages().size(), 1u);
  const SeenMessage& seen = catcher.Messages()[0];
  EXPECT_EQ(seen.caption, ApplicationName());
  EXPECT_EQ(seen.text, "Can not <b>convert</b>\nsecond line");
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.owner, &owner);
}

TEST(FolderDialog, GivesTheChosenFolderOnlyWhenTheUserConfirmedOne) {
  std::vector<std::string> titles;
  std::optional<std::string> answer = "/scans/Series";
  FolderDialog dialog([&](QWidget*, const std::string& title) {
    titles.push_back(title);
    return answer;
  });
  dialog.SetTitle("Select Folder");
  EXPECT_EQ(dialog.DoModal(), kIdOk);
  EXPECT_EQ(dialog.GetPath(), "/scans/Series");
  answer = std::nullopt;
  EXPECT_EQ(dialog.DoModal(), kIdCancel);
  answer = "";
  EXPECT_EQ(dialog.DoModal(), kIdCancel) << "no folder is no choice";
  EXPECT_EQ(titles, std::vector<std::string>(3, "Select Folder"));
}

TEST(PostToWindowThread, RunsCallsOnTheWindowsThreadInTheirOrder) {
  QLabel window;
  std::vector<int> calls;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      PostToWindowThread(&window, [&, i] {
        calls.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  EXPECT_TRUE(calls.empty()) << "nothing runs before the window's thread serves its events";
  ASSERT_TRUE(ServeUntil([&] { return calls.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)], i);
  EXPECT_EQ(threads, std::vector<std::thread::id>(50, std::this_thread::get_id()));
}

TEST(PostToWindowThread, DropsCallsForAWindowThatIsGone) {
  bool ran = false;
  {
    QLabel window;
    std::thread([&] { PostToWindowThread(&window, [&] { ran = true; }); }).join();
  }
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(ran);
}

TEST(ServedWait, ServesPostedCallsUntilFinished) {
  QLabel window;
  ServedWait wait;
  std::vector<int> served;
  std::thread run([&] {
    for (int i = 0; i < 3; ++i) PostToWindowThread(&window, [&, i] { served.push_back(i); });
    PostToWindowThread(&window, [&] { wait.Finish(); });
  });
  wait.Wait();
  run.join();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2}));

  ServedWait finishedFirst;
  finishedFirst.Finish();
  finishedFirst.Wait();  // returns at once
}

namespace {

// A widget whose click handler fails as a library can: with an exception.
class FailingWidget : public QWidget {
 public:
  int pressed = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    ++pressed;
    throw std::runtime_error("boost::filesystem::absolute: No such file or directory");
  }
};

}  // namespace

TEST(GuardedCalls, AnExceptionBecomesAMessageAndTheWindowGoesOn) {
  const std::string told =
      FailedActionText("boost::filesystem::absolute: No such file or directory");
  EXPECT_NE(told.find("boost::filesystem::absolute: No such file or directory"), std::string::npos);

  QLabel window;
  MessageCatcher catcher;
  EXPECT_TRUE(RunGuarded(&window, [] {}));
  EXPECT_FALSE(RunGuarded(&window, [] {
    throw std::runtime_error("boost::filesystem::absolute: No such file or directory");
  }));
  ASSERT_EQ(catcher.Messages().size(), 1u);
  EXPECT_EQ(catcher.Messages()[0].text, told);
  EXPECT_EQ(catcher.Messages()[0].owner, &window);

  // A call posted from another thread, and the calls after it.
  bool later = false;
  std::thread([&] {
    PostToWindowThread(&window, [] { throw std::logic_error("posted"); });
    PostToWindowThread(&window, [&] { later = true; });
  }).join();
  ASSERT_TRUE(ServeUntil([&] { return later; }));
  ASSERT_EQ(catcher.Messages().size(), 2u);
  EXPECT_EQ(catcher.Messages()[1].text, FailedActionText("posted"));

  // An event handler of any widget, through the application object.
  FailingWidget widget;
  widget.show();
  QTest::mouseClick(&widget, Qt::LeftButton);
  QTest::mouseClick(&widget, Qt::LeftButton);
  EXPECT_EQ(widget.pressed, 2) << "still taking clicks";
  ASSERT_EQ(catcher.Messages().size(), 4u);
  EXPECT_EQ(catcher.Messages()[3].text, told);
}
