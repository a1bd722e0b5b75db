#include "batch/background_run.h"

#include <exception>
#include <utility>

BackgroundRun::BackgroundRun(const FolderItem& tree, RunRequest request, RunObserver& observer,
                             std::function<void(const std::string& failure)> onEnded)
    : m_run(tree, std::move(request), observer) {
  m_thread = std::thread([this, onEnded = std::move(onEnded)] {
    std::string failure;
    try {
      m_summary = m_run.RunConversion();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown error";
    }
    m_finished = true;
    if (onEnded) onEnded(failure);
  });
}

BackgroundRun::~BackgroundRun() {
  if (m_thread.joinable()) {
    m_run.RequestStop();
    m_thread.join();
  }
}

std::optional<RunSummary> BackgroundRun::Join() {
  if (m_thread.joinable()) m_thread.join();
  return m_summary;
}
