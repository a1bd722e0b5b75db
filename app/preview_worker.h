#ifndef VELLORA_APP_PREVIEW_WORKER_H
#define VELLORA_APP_PREVIEW_WORKER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/page_preview.h"

// Makes previews on a thread of its own, so the window stays live while a
// large page is decoded and converted. Only the latest request counts: one
// that arrives while a page is in hand replaces any still waiting, and the
// one in hand is finished and delivered all the same, tagged with its
// number so the receiver can tell it is out of date.
class PreviewWorker {
 public:
  // `deliver(number, preview)` runs on the worker's thread; the window
  // posts it to its own.
  explicit PreviewWorker(std::function<void(std::uint64_t, PagePreview)> deliver);
  // Finishes the page in hand (if any), drops the waiting request, ends.
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  // The request's number: higher than every earlier one.
  std::uint64_t Request(PreviewRequest request);

 private:
  void Work();

  std::function<void(std::uint64_t, PagePreview)> m_deliver;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<PreviewRequest> m_waiting;
  std::uint64_t m_number = 0;
  bool m_ending = false;
  std::thread m_thread;  // last: it starts once everything above is made
};

#endif
