#include "app/window_thread_observer.h"

#include "platform/window_thread.h"

WindowThreadObserver::WindowThreadObserver(QObject* window, RunObserver& windowSide)
    : m_window(window), m_windowSide(windowSide) {}

void WindowThreadObserver::OnProgressRange(int range) {
  Post([range](RunObserver& side) { side.OnProgressRange(range); });
}

void WindowThreadObserver::OnMessage(const std::string& text) {
  Post([text](RunObserver& side) { side.OnMessage(text); });
}

void WindowThreadObserver::OnRunStarted() {
  Post([](RunObserver& side) { side.OnRunStarted(); });
}

void WindowThreadObserver::OnStatusText(const std::string& text) {
  Post([text](RunObserver& side) { side.OnStatusText(text); });
}

void WindowThreadObserver::OnProblem(const RunProblem& problem) {
  Post([problem](RunObserver& side) { side.OnProblem(problem); });
}

void WindowThreadObserver::OnRunFinished(const RunSummary& summary) {
  Post([summary](RunObserver& side) { side.OnRunFinished(summary); });
}

void WindowThreadObserver::Post(std::function<void(RunObserver&)> call) {
  RunObserver& side = m_windowSide;
  PostToWindowThread(m_window, [&side, call = std::move(call)] { call(side); });
}
