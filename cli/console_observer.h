#ifndef VELLORA_CLI_CONSOLE_OBSERVER_H
#define VELLORA_CLI_CONSOLE_OBSERVER_H

#include <atomic>
#include <string>

#include "batch/run_observer.h"
#include "cli/console.h"

// Follows a run for the command line: messages and problems go to standard
// error as they come, status texts to the console.
class ConsoleObserver : public RunObserver {
 public:
  explicit ConsoleObserver(Console& console) : m_console(console) {}

  void OnProgressRange(int) override {}
  void OnMessage(const std::string& text) override { m_console.PrintError(text); }
  void OnRunStarted() override { m_started = true; }
  void OnStatusText(const std::string& text) override { m_console.ShowStatus(text); }
  void OnProblem(const RunProblem& problem) override;
  void OnRunFinished(const RunSummary&) override {}

  // Read by the thread that shows the progress.
  bool RunStarted() const { return m_started; }

 private:
  Console& m_console;
  std::atomic<bool> m_started{false};
};

// "page failed: PATH: REASON" and the like, with control characters of the
// path and the reason escaped (PrintableText).
std::string DescribeProblem(const RunProblem& problem);

#endif
