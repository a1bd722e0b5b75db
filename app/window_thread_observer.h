#ifndef VELLORA_APP_WINDOW_THREAD_OBSERVER_H
#define VELLORA_APP_WINDOW_THREAD_OBSERVER_H

#include <functional>

#include "batch/run_observer.h"

class QObject;

// Hands a run's calls, which come from the run thread, to `windowSide` on the
// window's thread, in the order they were made. The run thread never waits
// for the window. Calls still on their way when the window is destroyed are
// dropped.
class WindowThreadObserver : public RunObserver {
 public:
  WindowThreadObserver(QObject* window, RunObserver& windowSide);

  void OnProgressRange(int range) override;
  void OnMessage(const std::string& text) override;
  void OnRunStarted() override;
  void OnStatusText(const std::string& text) override;
  void OnProblem(const RunProblem& problem) override;
  void OnRunFinished(const RunSummary& summary) override;

 private:
  void Post(std::function<void(RunObserver&)> call);

  QObject* m_window;
  RunObserver& m_windowSide;
};

#endif
