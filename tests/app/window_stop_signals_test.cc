#include <csignal>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "main_window_test_support.h"
#include "platform/window_stop_signals.h"

namespace {

// The action the process has for `signalNumber` now.
void (*HandlerOf(int signalNumber))(int) {
  struct sigaction action {};
  sigaction(signalNumber, nullptr, &action);
  return action.sa_handler;
}

}  // namespace

TEST(WindowStopSignals, EachSignalReachesTheWindowThreadAndTheOldHandlersComeBack) {
  void (*const before)(int) = HandlerOf(SIGTERM);
  std::vector<int> counts;
  std::vector<std::thread::id> threads;
  {
    WindowStopSignals watching([&](int count) {
      counts.push_back(count);
      threads.push_back(std::this_thread::get_id());
    });
    EXPECT_THROW(StopSignalPipe{}, std::runtime_error) << "one handler per process";
    // Raised on another thread, as the system may deliver it to any.
    std::thread([] { kill(getpid(), SIGHUP); }).join();
    ASSERT_TRUE(ServeUntil([&] { return !counts.empty(); }, std::chrono::seconds(5)));
  }
  EXPECT_EQ(counts, std::vector<int>{1});
  EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(HandlerOf(SIGTERM), before);
  StopSignalPipe again;  // the first one is gone
}

TEST(WindowStopSignals, ASecondSignalEndsTheProcessEvenWhenNobodyListens) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The POSIX half alone: no event loop ever reads the pipe.
    StopSignalPipe watched;
    raise(SIGTERM);
    raise(SIGTERM);
    for (int i = 0; i < 100; ++i) sleep(1);
    _exit(0);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  waitpid(child, &status, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kStoppedExitStatus);
  EXPECT_LT(took, std::chrono::seconds(30));
}

TEST_F(MainWindowTest, ASigtermDuringARunClosesTheWindowAsItsCloseBoxWould) {
  WriteSettingsFile("[general]\r\nnumberOfThreads=2\r\n");
  OpenWindow();
  Window().CloseOnStopSignals();
  const std::string series = m_scratch / "Series";
  for (int i = 0; i < 40; ++i) WritePage(series + "/p" + std::to_string(i) + ".png", true);
  AddDirectory(series);
  MessageCatcher messages;
  Convert();
  ASSERT_TRUE(ServeUntil([&] { return Label(kProcessedLabelId) != "0/0"; }));

  // Sent while "Options" is open over the window: that closes too.
  bool optionsOpen = false;
  ModalWatcher watcher([&](QWidget* window) {
    if (!dynamic_cast<OptionsDlg*>(window)) return false;
    optionsOpen = true;
    kill(getpid(), SIGTERM);
    return true;
  });
  Button(kOptionsButtonId)->click();  // returns once the signal closed it
  EXPECT_TRUE(optionsOpen);
  EXPECT_FALSE(Window().OptionsDialog().isVisible());
  EXPECT_FALSE(Window().isVisible());
  EXPECT_FALSE(Window().RunActive()) << "closed only once the run was over";
  EXPECT_EQ(Window().result(), kIdCancel);
  EXPECT_TRUE(messages.Messages().empty());
  ExpectStoppedWithNothingHalfDone(Label(kProcessedLabelId), 40, series + "_Processed");
}
