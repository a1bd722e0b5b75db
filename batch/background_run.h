#ifndef VELLORA_BATCH_BACKGROUND_RUN_H
#define VELLORA_BATCH_BACKGROUND_RUN_H

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "batch/conversion_run.h"

// A conversion run on a thread of its own: how both front ends start one,
// follow it and wait for its end.
//
// `onEnded` runs on the run thread as its very last act, after the observer's
// last call, with the text of an unexpected exception or an empty text; the
// window posts it to its own thread, the command line needs none.
// The tree and the observer must outlive this object. Destroying it asks the
// run to stop and waits for the thread.
class BackgroundRun {
 public:
  BackgroundRun(const FolderItem& tree, RunRequest request, RunObserver& observer,
                std::function<void(const std::string& failure)> onEnded = {});
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // From any thread.
  void RequestStop() { m_run.RequestStop(); }
  ProgressView Progress() const { return m_run.Progress(); }
  bool Finished() const { return m_finished.load(); }

  // Waits for the run thread: the summary, or nothing when the run did not
  // start (its reason went to OnMessage) or ended on an unexpected error.
  std::optional<RunSummary> Join();

 private:
  ConversionRun m_run;
  std::optional<RunSummary> m_summary;
  std::atomic<bool> m_finished{false};
  std::thread m_thread;
};

#endif
